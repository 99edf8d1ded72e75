#include "format_checks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

// libpng inflates every compressed text chunk of a file, up to 8 MB each, and keeps the text; a
// few hundred take DevIL tens of seconds and gigabytes. Real files carry a handful.
constexpr int MaxCompressedTexts = 16;

// libpng's own default limit for the data of one chunk, which DevIL does not set: DevIL's libpng
// reads a longer text, palette suggestion, eXIf or private chunk whole into memory, however long
// (an sPLT of 420 MB took 1.8 GiB). Encoders write such chunks of kilobytes; only the image data
// may be longer.
constexpr uint32_t MaxChunkBytes = 8'000'000;

// libpng hands every chunk before the image data to its handler, DevIL's and the check's, about
// 300 ns a chunk together (16 million tIME chunks took DevIL 4 s, the check as long again).
// Encoders write a few dozen.
constexpr uint64_t MaxChunksBeforeImage = 65536;

// An iTXt chunk opens with a keyword of up to 79 bytes and its terminating zero, then the
// compression flag: whether it is compressed shows within its first TextHeadBytes.
constexpr size_t KeywordBytes = 80;
constexpr size_t TextHeadBytes = KeywordBytes + 1;

// Deflate makes at most 1032 bytes of one.
constexpr uint64_t MaxDeflateRatio = 1032;

bool IsType(const uint8_t *type, const char *name) {
  return std::memcmp(type, name, 4) == 0;
}

bool IsCompressedText(const uint8_t *type, const uint8_t *data, size_t length) {
  if (IsType(type, "zTXt"))
    return true;
  if (!IsType(type, "iTXt") || length == 0)
    return false;
  const auto *end =
      static_cast<const uint8_t *>(std::memchr(data, 0, std::min(length, KeywordBytes)));
  return end && end + 1 < data + length && end[1] != 0;
}

struct TPngHeader {
  png_uint_32 Width = 0, Height = 0;
  int BitDepth = 0, ColourType = 0;
  bool Transparency = false;
  bool SuggestedPalette = false; // a PLTE in an RGB or RGBA image
  bool Interlaced = false;
  bool IndicesChecked = false;        // the rows were decoded to check a palette image's indices
  bool Ended = false;                 // IEND follows the image data
  uint64_t FirstIdat = 0;             // the offset of the first IDAT chunk
  uint64_t ChunksBefore = 0;          // the chunks from IHDR up to the first IDAT
  uint64_t AncillaryBytes = 0;        // the data of the ancillary chunks before the first IDAT
  uint64_t SuggestedPaletteBytes = 0; // sPLT's, among them
  uint64_t ExifBytes = 0;             // eXIf's, among them
  uint64_t ChunksAfter = 0;           // the chunks from the first IDAT on
  uint64_t ImageDataBytes = 0;        // the data of the IDATs
  int CompressedTexts = 0;
  int CompressedTextsBefore = 0; // among them, before the first IDAT: DevIL's libpng inflates these
  uint64_t InflatedTextBytes = 0; // what those may inflate to, each within the limit
};

struct TPngInput {
  TReader *File;
  uint64_t Offset;
};

void PngReadProc(png_structp png, png_bytep out, size_t n) {
  auto *input = static_cast<TPngInput *>(png_get_io_ptr(png));
  if (!input->File->Read(input->Offset, out, n))
    png_error(png, "file cut short");
  input->Offset += n;
}

void PngErrorProc(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void PngWarningProc(png_structp, png_const_charp) {}

// libpng's limits, so that no chunk makes the check allocate more than DevIL's libpng would. The
// chunks the check has no use for are skipped unread, in small pieces: libpng would read the
// texts, palette suggestions, pCAL, sCAL, eXIf and private chunks whole, and inflate an iCCP's
// profile whole.
void LimitPngAllocations(png_structp png, int maxTextureSize) {
  png_set_user_limits(png, png_uint_32(maxTextureSize), png_uint_32(maxTextureSize));
  png_set_chunk_malloc_max(png, MaxChunkBytes);
  static const png_byte ChunksSkipped[] = "tEXt\0zTXt\0iTXt\0sPLT\0pCAL\0sCAL\0eXIf\0iCCP";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ChunksSkipped, 8);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0); // private chunks
}

// What DevIL's libpng keeps of a chunk before the image data: the data of an ancillary one
// (lowercase first letter).
void CountChunkBeforeImage(const uint8_t *type, uint32_t length, TPngHeader &header) {
  if (!(type[0] & 0x20))
    return;
  header.AncillaryBytes += length;
  if (IsType(type, "sPLT"))
    header.SuggestedPaletteBytes += length;
  if (IsType(type, "eXIf"))
    header.ExifBytes += length;
}

// Every chunk from the signature on, wholly within the file and, but for the image data, within
// MaxChunkBytes; at most MaxChunksBeforeImage before the image data. DevIL hangs on a file cut
// inside an ancillary chunk, but decodes one that ends after a whole chunk without IEND. Walked
// through the reader's window, a chunk is never read whole. Counts the chunks before the first
// IDAT and from it on, and the compressed texts.
bool PngChunksFit(TReader &file, TPngHeader &header) {
  bool image = false;
  for (uint64_t offset = 8; offset < file.FileSize();) {
    const uint8_t *head = file.Span(offset, 8);
    if (!head)
      return false;
    const uint32_t length = Be32(head);
    uint8_t type[4];
    std::memcpy(type, head + 4, 4);
    const bool idat = IsType(type, "IDAT");
    if (length > (idat ? 0x7fffffffu : MaxChunkBytes) || offset + 12 + length > file.FileSize())
      return false;
    if (IsType(type, "IEND"))
      return header.Ended = image;
    if (idat && !image) {
      image = true;
      header.FirstIdat = offset;
    }
    header.ImageDataBytes += idat ? length : 0;
    if (image)
      ++header.ChunksAfter;
    else if (++header.ChunksBefore > MaxChunksBeforeImage)
      return false;
    else
      CountChunkBeforeImage(type, length, header);
    if (type[0] == 'z' || type[0] == 'i') { // zTXt, iTXt: the head of the text
      const size_t start = std::min<size_t>(length, TextHeadBytes);
      const uint8_t *text = file.Span(offset + 8, start);
      if (!text)
        return false;
      const bool compressed = IsCompressedText(type, text, start);
      header.CompressedTexts += compressed;
      header.CompressedTextsBefore += compressed && !image;
      if (compressed && !image)
        header.InflatedTextBytes +=
            std::min<uint64_t>(uint64_t(length) * MaxDeflateRatio, MaxChunkBytes);
    }
    offset += 12 + uint64_t(length);
  }
  return image;
}

// The number of entries of the palette image's PLTE.
int PaletteEntries(png_structp png, png_infop info) {
  png_colorp palette = nullptr;
  int entries = 0;
  png_get_PLTE(png, info, &palette, &entries);
  return entries;
}

// True when every index of the palette image's rows is below entries. Decodes the rows with
// libpng, one at a time.
bool IndicesWithin(png_structp png, png_infop info, int entries, std::vector<png_byte> &row) {
  png_set_packing(png); // an index a byte
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Filled with index 0, which every PLTE holds, so that the pixels a pass leaves alone pass.
  row.assign(png_get_rowbytes(png, info), 0);
  const png_uint_32 height = png_get_image_height(png, info);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, row.data(), nullptr);
      for (const png_byte index : row)
        if (index >= entries)
          return false;
    }
  return true;
}

// libpng reads the signature and every chunk before the image data, checking their order, lengths,
// CRCs and IHDR's fields, as DevIL's decoder will, after the walk over every chunk. For a
// palette image whose PLTE has fewer entries than its indices can name the rows are decoded too:
// DevIL's palette conversion looks an index past PLTE up past the palette.
bool ReadPngHeader(TReader &file, int maxTextureSize, TPngHeader &header) {
  if (!PngChunksFit(file, header))
    return false;
  TPngInput input = {&file, 0};
  std::vector<png_byte> row; // before setjmp, so that a jump back leaves it intact
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorProc, PngWarningProc);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  LimitPngAllocations(png, maxTextureSize);
  png_set_read_fn(png, &input, PngReadProc);
  png_read_info(png, info);
  header.Width = png_get_image_width(png, info);
  header.Height = png_get_image_height(png, info);
  header.BitDepth = png_get_bit_depth(png, info);
  header.ColourType = png_get_color_type(png, info);
  header.Transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  header.SuggestedPalette =
      header.ColourType != PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_PLTE);
  header.Interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  bool fit = true;
  if (header.ColourType == PNG_COLOR_TYPE_PALETTE) {
    const int entries = PaletteEntries(png, info);
    header.IndicesChecked = entries < (1 << header.BitDepth);
    fit = !header.IndicesChecked || IndicesWithin(png, info, entries, row);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return fit;
}

// The bytes of the rows as stored, each with its filter type byte: over the seven passes of an
// interlaced image.
uint64_t StoredRowBytes(const TPngHeader &h) {
  static const unsigned Channels[] = {1, 0, 3, 1, 2, 0, 4}; // by colour type
  const uint64_t bitsPerPixel = uint64_t(Channels[h.ColourType]) * unsigned(h.BitDepth);
  auto passBytes = [&](uint64_t x0, uint64_t y0, uint64_t dx, uint64_t dy) -> uint64_t {
    const uint64_t width = h.Width > x0 ? (h.Width - x0 + dx - 1) / dx : 0;
    const uint64_t height = h.Height > y0 ? (h.Height - y0 + dy - 1) / dy : 0;
    return width ? height * (1 + (width * bitsPerPixel + 7) / 8) : 0;
  };
  if (!h.Interlaced)
    return passBytes(0, 0, 1, 1);
  return passBytes(0, 0, 8, 8) + passBytes(4, 0, 8, 8) + passBytes(0, 4, 4, 8) +
         passBytes(2, 0, 4, 4) + passBytes(0, 2, 2, 4) + passBytes(1, 0, 2, 2) +
         passBytes(0, 1, 1, 2);
}

// The compressed stream of the IDAT chunks from the first on, inflated as libpng will for DevIL:
// to the stream's end, whatever the rows need. It must hold the rows' bytes and no more: a few
// megabytes of IDAT can inflate to gigabytes, which libpng inflates whole, for minutes. In a file
// without IEND it must also end within the IDATs: at the file's end DevIL's reader hands libpng
// nothing and raises no error, so libpng would parse memory it never wrote.
bool ImageDataFits(TReader &file, const TPngHeader &h, uint64_t &inflated, uint64_t &deflated) {
  const uint64_t expected = StoredRowBytes(h);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    return false;
  std::vector<uint8_t> out(TReader::WindowSize); // inflated and dropped
  inflated = 0;
  int status = Z_OK;
  for (uint64_t chunk = h.FirstIdat; status == Z_OK;) {
    const uint8_t *head = file.Span(chunk, 8);
    if (!head || std::memcmp(head + 4, "IDAT", 4) != 0)
      break;
    // The walk over the chunks found each wholly within the file.
    const uint64_t end = chunk + 8 + Be32(head);
    for (uint64_t offset = chunk + 8; offset < end && status == Z_OK;) {
      size_t n = 0;
      stream.next_in = const_cast<uint8_t *>(file.SpanFrom(offset, n));
      if (!stream.next_in) {
        status = Z_ERRNO; // the file shrank
        break;
      }
      stream.avail_in = uInt(std::min<uint64_t>(n, end - offset));
      offset += stream.avail_in;
      while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0)) {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        inflated += out.size() - stream.avail_out;
        if (status == Z_BUF_ERROR) // no progress without more input
          status = Z_OK;
        if (inflated > expected)
          status = Z_DATA_ERROR;
      }
    }
    chunk = end + 4;
  }
  deflated = stream.total_in;
  inflateEnd(&stream);
  if (h.Ended) // image data that ends early makes libpng fail, with the error line: no harm
    return inflated <= expected && (status == Z_OK || status == Z_STREAM_END);
  return inflated == expected && status == Z_STREAM_END;
}

// PNG: DevIL keeps a palette image as indices, a byte each, which ILUT turns into RGB, or RGBA
// with tRNS; other images as their samples, 16 bits as 16 bits, tRNS as an alpha channel.
TLoadShape PngShape(const TPngHeader &h) {
  TLoadShape shape;
  shape.Decoder = TLoadShape::Png;
  shape.Interlaced = h.Interlaced;
  shape.Chunks = h.ChunksAfter;
  shape.ChunksBeforeImage = h.ChunksBefore;
  shape.BytesBeforeImage = h.FirstIdat;
  shape.AncillaryBytes = h.AncillaryBytes;
  shape.SuggestedPaletteBytes = h.SuggestedPaletteBytes;
  shape.ExifBytes = h.ExifBytes;
  shape.InflatedTexts = uint64_t(h.CompressedTextsBefore);
  shape.InflatedTextBytes = h.InflatedTextBytes;
  shape.CheckedBytes = h.IndicesChecked ? uint64_t(h.Width) * h.Height : 0;
  const bool colour = h.ColourType & PNG_COLOR_MASK_COLOR;
  const bool alpha = (h.ColourType & PNG_COLOR_MASK_ALPHA) || h.Transparency;
  const unsigned channels = (colour ? 3 : 1) + alpha;
  shape.TextureBytes = colour ? 4 : channels;
  if (h.ColourType == PNG_COLOR_TYPE_PALETTE) {
    shape.ImageBytes = 1;
    shape.ConvertedBytes = channels;
  } else {
    shape.ImageBytes = channels * (h.BitDepth == 16 ? 2 : 1);
  }
  return shape;
}

} // namespace

bool PngLooksLoadable(TReader &file, int maxTextureSize, const TImageCost &room, TImageCost &cost) {
  TPngHeader h;
  // DevIL turns tRNS into alpha only in an image without PLTE: an RGB image with a suggested
  // palette and tRNS would lose its transparency, in both DevIL versions.
  if (!ReadPngHeader(file, maxTextureSize, h) || h.CompressedTexts > MaxCompressedTexts ||
      (h.SuggestedPalette && h.Transparency))
    return false;
  // The size and the cost without the image data first, before the check spends time inflating
  // it; then the cost with that time.
  TLoadShape shape = PngShape(h);
  uint64_t deflated = 0;
  if (!SizeFits(h.Width, h.Height, shape, maxTextureSize, cost) ||
      cost.PeakBytes > room.PeakBytes || cost.Nanoseconds > room.Nanoseconds ||
      !ImageDataFits(file, h, shape.InflatedBytes, deflated))
    return false;
  shape.ImageDataAfterStream = h.ImageDataBytes - deflated;
  return SizeFits(h.Width, h.Height, shape, maxTextureSize, cost);
}
