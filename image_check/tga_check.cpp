#include "format_checks.h"

#include <algorithm>

namespace {

// TGA: the 18-byte header, an ID, a colour map and the pixels, by hand, as no library here reads
// TGA. What DevIL decodes correctly:
// - colour-mapped (types 1 and 9): 8-bit indices into a map of 24- or 32-bit entries that starts
//   at entry 0 (DevIL misreads 15- and 16-bit entries and ignores the first entry's number) and
//   holds every index (DevIL looks an index beyond it up in memory it never set);
// - true-colour (types 2 and 10) of 15, 16, 24 or 32 bits, 15 and 16 without an alpha bit (DevIL
//   drops it, showing transparent pixels opaque), and 8-bit grey (types 3 and 11; DevIL reads
//   16-bit grey+alpha as stripes), with no colour map (DevIL reads one as the first pixels);
// - data for every pixel, uncompressed or as run-length packets (DevIL reports a file cut short
//   as loaded, with pixels it never read).
// DevIL keeps 3 bytes a pixel for 15 and 16 bits, and colour-mapped pixels as indices, which ILUT
// turns into copies of the map's entries.
// DevIL keeps the header's fields in its own types; those of them it computes with are checked in
// those types. The colour map's length is a signed 16-bit field: from 32768 on it is negative, and
// the palette's size computed from it wraps to about 4 GiB. (The first entry's number, also
// signed, must be 0; the origin, signed too, is never used; width and height are unsigned 16-bit
// fields, as read here.)
class TTgaImage {
public:
  bool Check(TReader &file, int maxTextureSize, TImageCost &cost) {
    const uint8_t *h = file.Span(0, 18);
    if (!h)
      return false;
    const unsigned idLength = h[0], mapType = h[1], type = h[2], firstEntry = Le16(h + 3);
    const unsigned mapLength = Le16(h + 5), entryBits = h[7], bits = h[16], alphaBits = h[17] & 15;
    if (int16_t(mapLength) < 0)
      return false;
    MapLength = mapLength;
    ColourMapped = type == 1 || type == 9;
    PixelBytes = (bits + 7) / 8;
    const bool trueColour = type == 2 || type == 10, grey = type == 3 || type == 11;
    const uint64_t mapBytes = mapType == 1 ? uint64_t(mapLength) * ((entryBits + 7) / 8) : 0;
    TLoadShape shape;
    shape.Decoder = type >= 9 ? TLoadShape::TgaRle : TLoadShape::Tga;
    shape.ImageBytes = PixelBytes;
    shape.TextureBytes = grey ? 1 : 4;
    if (ColourMapped) {
      if (mapType != 1 || bits != 8 || firstEntry != 0 || mapLength == 0 ||
          (entryBits != 24 && entryBits != 32))
        return false;
      shape.ConvertedBytes = entryBits / 8;
    } else if (trueColour) {
      if (mapType > 1 || mapBytes > 0 || (bits != 15 && bits != 16 && bits != 24 && bits != 32) ||
          (bits <= 16 && alphaBits > 0))
        return false;
      shape.Widened = bits <= 16;
      shape.ImageBytes = shape.Widened ? 3 : PixelBytes;
    } else if (!grey || mapType > 1 || mapBytes > 0 || bits != 8) {
      return false;
    }
    const uint64_t width = Le16(h + 12), height = Le16(h + 14);
    if (!SizeFits(width, height, shape, maxTextureSize, cost))
      return false;
    const uint64_t data = 18 + idLength + mapBytes;
    if (type < 9)
      return PixelsFit(file, data, cost.Pixels);
    if (!PacketsFit(file, data, cost.Pixels, shape.Packets))
      return false;
    cost = CostOfLoad(width, height, shape);
    return true;
  }

private:
  bool IndicesFit(const uint8_t *pixels, size_t n) const {
    if (!ColourMapped || MapLength >= 256)
      return true;
    for (size_t i = 0; i < n; ++i)
      if (pixels[i] >= MapLength)
        return false;
    return true;
  }

  bool PixelsFit(TReader &file, uint64_t offset, uint64_t pixels) const {
    const uint64_t end = offset + pixels * PixelBytes;
    if (end > file.FileSize())
      return false;
    if (!ColourMapped)
      return true;
    for (size_t n = 0; offset < end; offset += n) {
      const uint8_t *bytes = file.SpanFrom(offset, n);
      n = size_t(std::min<uint64_t>(n, end - offset));
      if (!bytes || !IndicesFit(bytes, n))
        return false;
    }
    return true;
  }

  // Packet by packet, each as it lies in the reader's window; DevIL stops at the last pixel even
  // when the last packet runs past it. Counts the packets.
  bool PacketsFit(TReader &file, uint64_t offset, uint64_t pixels, uint64_t &packets) const {
    for (uint64_t done = 0; done < pixels;) {
      size_t n = 0;
      const uint8_t *bytes = file.SpanFrom(offset, n);
      if (!bytes)
        return false;
      size_t at = 0, size = 0;
      while (done < pixels) {
        const bool run = bytes[at] & 0x80;
        const unsigned count = (bytes[at] & 0x7f) + 1u;
        size = 1 + (run ? 1 : count) * PixelBytes;
        if (size > n - at)
          break;
        if (!IndicesFit(bytes + at + 1, size - 1))
          return false;
        at += size;
        done += count;
        ++packets;
        if (at == n)
          break;
      }
      // A packet across the window's end: the window moves to its start.
      if (at == 0 && !file.Span(offset, size))
        return false;
      offset += at;
    }
    return true;
  }

  unsigned MapLength = 0, PixelBytes = 0;
  bool ColourMapped = false;
};

} // namespace

bool TgaLooksLoadable(TReader &file, int maxTextureSize, TImageCost &cost) {
  return TTgaImage().Check(file, maxTextureSize, cost);
}
