/*
 * Makes damaged copies of a PNG, JPEG or TGA file, each fixed by the original bytes, a seed and an
 * index. The constructor splits a PNG or JPEG into blocks; Mutant then seeds a generator of its
 * own and hands it to a TMutation, which picks one kind of damage, applies it to a copy and puts
 * what it did into words. Block offsets describe the original, so code that uses them must run
 * before bytes are inserted or removed. The order of random draws is part of the result: adding,
 * dropping or moving one changes the mutants made for the same seed and index.
 */
#include "image_mutator.h"

#include "fixture_bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace {

using TBytes = std::vector<uint8_t>;
using TBlock = TImageMutator::TBlock;

// Draws from the engine alone, whose output the C++ standard fixes: the distributions may differ
// between versions, and the corpus must not.
class TRandom {
public:
  explicit TRandom(uint64_t seed) : Engine(seed) {}

  // Gives 0 to n - 1. For n = 0 it returns 0 without drawing, so Pick needs a list with at least
  // one item.
  uint64_t Below(uint64_t n) { return n ? Engine() % n : 0; }
  // Costs one draw whatever the answer; Percent(25) holds for the draws 0 to 24.
  bool Percent(unsigned percent) { return Below(100) < percent; }
  uint8_t Byte() { return uint8_t(Engine()); }
  template <class T> T Pick(const std::vector<T> &items) { return items[Below(items.size())]; }

private:
  std::mt19937_64 Engine;
};

// Each step can be undone, so different inputs give different outputs, and neighbouring mutant
// indices still end up with unrelated engine seeds.
uint64_t SplitMix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// The casts come before the shifts because a byte promotes to int, where 0x80 or more shifted left
// by 24 would not fit. The caller makes sure that at + 3 lies within b.
uint32_t Be32(const TBytes &b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

uint32_t Be16(const TBytes &b, size_t at) {
  return uint32_t(b[at]) << 8 | b[at + 1];
}

// The type's four bytes are its ASCII letters, first letter on top: 0x49484452 gives IHDR.
std::string PngTypeName(uint32_t type) {
  return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

// The names serve only the descriptions; a marker not listed, such as 0xe1, becomes "marker 0xe1".
std::string JpegMarkerName(uint32_t marker) {
  static const struct {
    uint32_t Marker;
    const char *Name;
  } Names[] = {{0xc0, "SOF0"}, {0xc2, "SOF2"}, {0xc4, "DHT"}, {0xdb, "DQT"},
               {0xda, "SOS"},  {0xdd, "DRI"},  {0xe0, "APP0"}};
  for (const auto &entry : Names)
    if (entry.Marker == marker)
      return entry.Name;
  return "marker " + Hex(marker);
}

std::string BlockName(TImageFormat format, const TBlock &block) {
  return format == TImageFormat::Png ? PngTypeName(block.Type) : JpegMarkerName(block.Type);
}

// 0xc0 to 0xcf are frame headers apart from three codes in that range: Huffman tables (0xc4), a
// reserved one (0xc8) and arithmetic coding conditions (0xcc).
bool IsJpegFrameHeader(uint32_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Expects a well-formed PNG, since a chunk's size is taken from its length field as it stands.
std::vector<TBlock> PngChunks(const TBytes &png) {
  std::vector<TBlock> chunks;
  // The 8-byte signature comes first. A chunk takes 12 bytes besides its data: length, type and
  // CRC, 4 each. An IHDR with 13 bytes of data at offset 8 has size 25, so the next chunk starts
  // at 33.
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t size = 12 + size_t(Be32(png, at));
    chunks.push_back({at, size, Be32(png, at + 4)});
    if (chunks.back().Type == 0x49454e44) // IEND
      break;
    at += size;
  }
  return chunks;
}

// The marker segments from the first after SOI up to and including the scan header.
std::vector<TBlock> JpegSegments(const TBytes &jpeg) {
  std::vector<TBlock> segments;
  for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xff;) {
    // The length field counts its own two bytes but not the two of the marker: a length of 16
    // makes a segment of 18 bytes.
    const size_t size = 2 + size_t(Be16(jpeg, at + 2));
    segments.push_back({at, size, jpeg[at + 1]});
    // Entropy-coded data follows the scan header and carries no length, so the walk cannot go on
    // past it.
    if (jpeg[at + 1] == 0xda)
      break;
    at += size;
  }
  return segments;
}

// A header field and the values it is set to: the limits of its width and the values at which
// sizes computed from it overflow or stop making sense.
struct TField {
  std::string Name;
  size_t Offset;
  int Width; // bytes: 1, 2 or 4
  bool BigEndian;
  std::vector<uint32_t> Values;
};

void Store(TBytes &bytes, const TField &field, uint32_t value) {
  for (int i = 0; i < field.Width; ++i) {
    // For 0x1234 in two bytes the shifts are 8 then 0 when big-endian, storing 0x12 0x34, and 0
    // then 8 when little-endian, storing 0x34 0x12. Higher bits that do not fit the width are
    // dropped.
    const int shift = 8 * (field.BigEndian ? field.Width - 1 - i : i);
    bytes[field.Offset + size_t(i)] = uint8_t(value >> shift);
  }
}

// 0x7fffffff and 0x80000000 lie on either side of the signed 32-bit limit, and two sides of 65536
// multiply to 2^32, which is 0 in 32 bits.
const std::vector<uint32_t> Sides32 = {0,     1,          16385,      65535,
                                       65536, 0x7fffffff, 0x80000000, 0xffffffff};
const std::vector<uint32_t> Sides16 = {0, 1, 16385, 32768, 65535};

// Lengths around a block's true one and at the limits of its field.
std::vector<uint32_t> LengthValues(uint32_t length, uint32_t max) {
  // A length of 0, as IEND has, makes length - 1 wrap to 0xffffffff. With max 0xffff, max / 2 + 1
  // is 0x8000, the first value with the top bit set.
  return {0, 1, 2, 3, length - 1, length + 1, max / 2 + 1, max};
}

// Needs a list whose first chunk is IHDR, because the header fields are placed by their fixed
// offsets in its data.
std::vector<TField> PngFields(const std::vector<TBlock> &chunks) {
  const size_t ihdr = chunks.front().Offset + 8;
  std::vector<TField> fields = {
      {"IHDR width", ihdr, 4, true, Sides32},
      {"IHDR height", ihdr + 4, 4, true, Sides32},
      {"IHDR bit depth", ihdr + 8, 1, true, {0, 1, 3, 16, 32, 255}},
      {"IHDR colour type", ihdr + 9, 1, true, {0, 1, 3, 4, 5, 7, 255}},
      {"IHDR compression", ihdr + 10, 1, true, {1, 255}},
      {"IHDR filter", ihdr + 11, 1, true, {1, 255}},
      {"IHDR interlace", ihdr + 12, 1, true, {1, 2, 255}},
  };
  // Size - 12 is the data length again, as the length field holds it.
  for (const TBlock &chunk : chunks)
    fields.push_back({PngTypeName(chunk.Type) + " length", chunk.Offset, 4, true,
                      LengthValues(uint32_t(chunk.Size - 12), 0xffffffffu)});
  return fields;
}

std::vector<TField> JpegFields(const std::vector<TBlock> &segments) {
  std::vector<TField> fields;
  for (const TBlock &s : segments) {
    const std::string name = JpegMarkerName(s.Type);
    fields.push_back(
        {name + " length", s.Offset + 2, 2, true, LengthValues(uint32_t(s.Size - 2), 0xffff)});
    // The data starts after the two marker bytes and the two length bytes.
    const size_t data = s.Offset + 4;
    if (IsJpegFrameHeader(s.Type)) {
      fields.push_back({name + " precision", data, 1, true, {0, 1, 12, 16, 255}});
      fields.push_back({name + " height", data + 1, 2, true, Sides16});
      fields.push_back({name + " width", data + 3, 2, true, Sides16});
      fields.push_back({name + " components", data + 5, 1, true, {0, 1, 2, 4, 255}});
      // Three bytes per component from data + 6; the test is on the last of them. A segment of 19
      // bytes gives c = 0, 1 and 2, as 12 + 3 * 2 = 18 is still inside and 21 is not.
      for (size_t c = 0; data + 8 + 3 * c < s.Offset + s.Size; ++c) {
        const std::string component = name + " component " + std::to_string(c);
        fields.push_back({component + " id", data + 6 + 3 * c, 1, true, {0, 4, 255}});
        fields.push_back(
            {component + " sampling", data + 7 + 3 * c, 1, true, {0x00, 0x0f, 0xf0, 0xff, 0x44}});
        fields.push_back({component + " table", data + 8 + 3 * c, 1, true, {3, 4, 255}});
      }
    } else if (s.Type == 0xdb) {
      // High four bits are the precision, low four the table number: 0x04 names a table past the
      // last one, 3, and 0x10 claims 16-bit entries. Only the segment's first table is changed.
      fields.push_back({name + " precision and table", data, 1, true, {0x04, 0x10, 0xff}});
    } else if (s.Type == 0xc4) {
      fields.push_back({name + " class and table", data, 1, true, {0x02, 0x14, 0x20, 0xff}});
      // Sixteen bytes count the codes of each length. 255 is more than short lengths can hold:
      // there are only two codes of one bit.
      for (size_t i = 0; i < 16; ++i)
        fields.push_back(
            {name + " codes of length " + std::to_string(i + 1), data + 1 + i, 1, true, {0, 255}});
    } else if (s.Type == 0xda) {
      fields.push_back({name + " components", data, 1, true, {0, 2, 4, 255}});
      // Two bytes per component, then three closing bytes, which the bound keeps out. A segment of
      // 14 bytes has three components: 6 + 2 * 2 = 10 is below 11, and 12 is not.
      for (size_t c = 0; data + 2 + 2 * c < s.Offset + s.Size - 3; ++c) {
        const std::string component = name + " component " + std::to_string(c);
        fields.push_back({component + " selector", data + 1 + 2 * c, 1, true, {0, 5, 255}});
        fields.push_back({component + " tables", data + 2 + 2 * c, 1, true, {0x0f, 0x44, 0xff}});
      }
      const size_t end = s.Offset + s.Size;
      fields.push_back({name + " spectral start", end - 3, 1, true, {1, 63, 255}});
      fields.push_back({name + " spectral end", end - 2, 1, true, {0, 64, 255}});
      fields.push_back({name + " approximation", end - 1, 1, true, {0x11, 0xff}});
    } else if (s.Type == 0xdd) {
      fields.push_back({name + " interval", data, 2, true, {0, 1, 65535}});
    }
  }
  return fields;
}

// The footer is the last 26 bytes and ends in the 17 characters compared here and a zero byte,
// which is left out. The size test comes first, so that the iterators stay within the file and the
// footer cannot overlap the 18-byte header.
bool HasTgaFooter(const TBytes &tga) {
  static const std::string Signature = "TRUEVISION-XFILE.";
  return tga.size() >= 18 + 26 &&
         std::equal(Signature.begin(), Signature.end(), tga.end() - 18, tga.end() - 1);
}

// TGA numbers are little-endian, and the header fields have fixed offsets, so no block list is
// needed; tga must hold the whole 18-byte header.
std::vector<TField> TgaFields(const TBytes &tga) {
  std::vector<TField> fields = {
      {"TGA id length", 0, 1, false, {1, 255}},
      {"TGA colour map type", 1, 1, false, {1, 2, 255}},
      {"TGA image type", 2, 1, false, {0, 1, 3, 9, 10, 11, 32, 33, 255}},
      {"TGA colour map first entry", 3, 2, false, {1, 0xffff}},
      {"TGA colour map length", 5, 2, false, {1, 256, 0xffff}},
      {"TGA colour map entry bits", 7, 1, false, {0, 1, 15, 24, 32, 255}},
      {"TGA x origin", 8, 2, false, {0x8000, 0xffff}},
      {"TGA y origin", 10, 2, false, {0x8000, 0xffff}},
      {"TGA width", 12, 2, false, Sides16},
      {"TGA height", 14, 2, false, Sides16},
      {"TGA bits per pixel", 16, 1, false, {0, 1, 8, 15, 16, 32, 255}},
      {"TGA descriptor", 17, 1, false, {0x0f, 0x20, 0x30, 0xc0, 0xff}},
  };
  if (HasTgaFooter(tga)) {
    const uint32_t size = uint32_t(tga.size());
    // The footer opens with two 4-byte file offsets. size - 1 points at the last byte of the file
    // and size just past it.
    fields.push_back({"TGA footer extension offset",
                      tga.size() - 26,
                      4,
                      false,
                      {1, size - 1, size, 0x7fffffff, 0xffffffff}});
    fields.push_back({"TGA footer developer offset",
                      tga.size() - 22,
                      4,
                      false,
                      {1, size - 1, size, 0x7fffffff, 0xffffffff}});
  }
  return fields;
}

// Rewrites each chunk's CRC as its bytes now are, for the chunks that still lie within the file at
// their original places, so that the decoder goes past its CRC check into the data itself.
void RepairPngCrcs(TBytes &png, const std::vector<TBlock> &chunks) {
  for (const TBlock &chunk : chunks) {
    if (chunk.Offset + chunk.Size > png.size())
      continue;
    // The CRC covers type and data but not the length field. For an IHDR of 25 bytes that is 17
    // bytes from Offset + 4, with the result stored at Offset + 21.
    PutBe32(png, chunk.Offset + chunk.Size - 4,
            Crc32(png.data() + chunk.Offset + 4, chunk.Size - 8));
  }
}

// Mutations start near the front half of the time: that is where the headers are.
size_t AnyOffset(TRandom &random, size_t size) {
  return random.Percent(50) ? random.Below(std::min<size_t>(size, 1024)) : random.Below(size);
}

// Damages one copy of the original. Make moves the result out, so an object serves for one mutant;
// the blocks and the generator are held by reference and must outlive it.
class TMutation {
public:
  TMutation(const TBytes &original, TImageFormat format, const std::vector<TBlock> &blocks,
            TRandom &random)
      : Format(format), Blocks(blocks), Random(random), Result{original, {}} {}

  TMutant Make() {
    // One draw shares out the kinds: 25% flips, 15% truncations, 15% insertions, 30% header fields
    // and 15% structure.
    const uint64_t kind = Random.Below(100);
    if (kind < 25)
      FlipBytes();
    else if (kind < 40)
      Truncate();
    else if (kind < 55)
      InsertGarbage();
    else if (kind < 85)
      SetExtremeFields();
    else
      ChangeStructure();
    return std::move(Result);
  }

private:
  void Describe(const std::string &what) {
    Result.What += (Result.What.empty() ? "" : ", ") + what;
  }

  void FlipBytes() {
    const int count = 1 + int(Random.Below(8));
    std::string offsets;
    for (int i = 0; i < count; ++i) {
      const size_t at = AnyOffset(Random, Result.Bytes.size());
      // The XOR value is 1 to 255, never 0, so each flip changes its byte, though a second flip at
      // the same offset can undo the first.
      Result.Bytes[at] ^= uint8_t(1 + Random.Below(255));
      offsets += (i ? " " : "") + Hex(at);
    }
    Describe("flip " + std::to_string(count) + " bytes at " + offsets);
    // The other half keep their stale CRCs, so that the decoder's handling of a mismatch is tried
    // too.
    if (Format == TImageFormat::Png && Random.Percent(50))
      RepairCrcs();
  }

  void Truncate() {
    const size_t size = Result.Bytes.size();
    // keep is below size, so at least one byte goes, and it may be 0, which leaves an empty file.
    // The 40% branch cuts within the first 256 bytes.
    const size_t keep =
        Random.Percent(40) ? Random.Below(std::min<size_t>(size, 256)) : Random.Below(size);
    Result.Bytes.resize(keep);
    Describe("truncate to " + std::to_string(keep) + " of " + std::to_string(size) + " bytes");
  }

  void InsertGarbage() {
    // The + 1 lets the offset equal the size, which appends the garbage at the end.
    const size_t at = AnyOffset(Random, Result.Bytes.size() + 1);
    const size_t count = 1 + Random.Below(Random.Percent(50) ? 16 : 1024);
    TBytes garbage(count);
    if (Random.Percent(30)) {
      // The random byte is drawn while the list is built, before Pick draws, and so uses up a draw
      // even when 0x00 or 0xff is chosen.
      const uint8_t fill = Random.Pick<uint8_t>({0x00, 0xff, Random.Byte()});
      std::fill(garbage.begin(), garbage.end(), fill);
      Describe("insert " + std::to_string(count) + " bytes of " + Hex(fill) + " at " + Hex(at));
    } else {
      for (uint8_t &b : garbage)
        b = Random.Byte();
      Describe("insert " + std::to_string(count) + " random bytes at " + Hex(at));
    }
    Result.Bytes.insert(Result.Bytes.begin() + std::ptrdiff_t(at), garbage.begin(), garbage.end());
  }

  std::vector<TField> Fields() const {
    switch (Format) {
    case TImageFormat::Png:
      return PngFields(Blocks);
    case TImageFormat::Jpeg:
      return JpegFields(Blocks);
    case TImageFormat::Tga:
      break;
    }
    return TgaFields(Result.Bytes);
  }

  // One field, or a quarter of the time two (a width of 1 with a huge height, say).
  void SetExtremeFields() {
    // Listed once, before anything is stored, so the second field's offset still follows the
    // original layout even if the first change hit a length. Both picks may be the same field; the
    // later value then stands.
    const std::vector<TField> fields = Fields();
    const int count = Random.Percent(25) ? 2 : 1;
    for (int i = 0; i < count; ++i) {
      const TField &field = Random.Pick(fields);
      const uint32_t value = Random.Pick(field.Values);
      Store(Result.Bytes, field, value);
      Describe(field.Name + " = " + Hex(value));
    }
    // Storing a value keeps the file's size, so the CRCs are still at their original places, even
    // under a changed length field.
    if (Format == TImageFormat::Png && Random.Percent(85))
      RepairCrcs();
  }

  void RepairCrcs() {
    RepairPngCrcs(Result.Bytes, Blocks);
    Describe("CRCs repaired");
  }

  void ChangeStructure() {
    switch (Format) {
    case TImageFormat::Png:
      // The draw only allows the data fill, which ChangeBlocks then picks one time in four. JPEG
      // passes false because the fill relies on the PNG chunk layout and its CRC.
      return ChangeBlocks(Random.Percent(50));
    case TImageFormat::Jpeg:
      if (Random.Percent(50))
        return ChangeBlocks(false);
      return DamageJpegScan();
    case TImageFormat::Tga:
      break;
    }
    DamageTgaPixels();
  }

  // Removes, doubles or swaps whole chunks or segments; for PNG, may instead fill one chunk's data
  // with random bytes under a correct CRC.
  void ChangeBlocks(bool mayFillData) {
    const size_t index = Random.Below(Blocks.size());
    const TBlock &block = Blocks[index];
    // Inserting or erasing invalidates these iterators, so each branch changes the size of the
    // bytes at most once and uses neither afterwards.
    const auto begin = Result.Bytes.begin() + std::ptrdiff_t(block.Offset);
    const auto end = begin + std::ptrdiff_t(block.Size);
    const std::string name = BlockName(Format, block);
    const bool hasNext = index + 1 < Blocks.size();
    const uint64_t change = Random.Below(mayFillData ? 4 : 3);
    if (change == 0) {
      Result.Bytes.erase(begin, end);
      Describe("remove " + name + " at " + Hex(block.Offset));
    } else if (change == 1 || (change == 2 && !hasNext)) {
      // The copy is needed because a vector must not be given a range of its own elements to
      // insert.
      const TBytes copy(begin, end);
      Result.Bytes.insert(end, copy.begin(), copy.end());
      Describe("double " + name + " at " + Hex(block.Offset));
    } else if (change == 2) {
      const TBlock &next = Blocks[index + 1];
      // Builds the next block followed by this one and writes both back over the same stretch.
      // With sizes 25 and 16 the second block moves to Offset and the first to Offset + 16;
      // whatever follows stays in place.
      TBytes swapped(begin + std::ptrdiff_t(block.Size),
                     begin + std::ptrdiff_t(block.Size + next.Size));
      swapped.insert(swapped.end(), begin, end);
      std::copy(swapped.begin(), swapped.end(), begin);
      Describe("swap " + name + " with the " + BlockName(Format, next) + " after it");
    } else {
      const size_t dataSize = block.Size - 12;
      for (size_t i = 0; i < dataSize; ++i)
        Result.Bytes[block.Offset + 8 + i] = Random.Byte();
      Describe("random data in " + name + " at " + Hex(block.Offset));
      RepairCrcs();
    }
  }

  // The entropy-coded data after the scan header: a stretch of random bytes, or a stray marker.
  void DamageJpegScan() {
    // Relies on the last block being the scan header, where JpegSegments stops.
    const size_t start = Blocks.back().Offset + Blocks.back().Size;
    const size_t end = Result.Bytes.size() - 2; // before EOI
    const size_t at = start + Random.Below(end - start);
    if (Random.Percent(50)) {
      // Clamped to end, so the closing marker survives and the decoder meets the damage inside the
      // scan.
      const size_t count = std::min<size_t>(1 + Random.Below(4096), end - at);
      for (size_t i = 0; i < count; ++i)
        Result.Bytes[at + i] = Random.Byte();
      Describe(std::to_string(count) + " random bytes in the scan at " + Hex(at));
    } else {
      // End and start of image, Huffman table, scan header, first restart marker, or a random
      // code. Inserting moves the rest of the scan back by two bytes.
      const uint8_t marker = Random.Pick<uint8_t>({0xd9, 0xd8, 0xc4, 0xda, 0xd0, Random.Byte()});
      Result.Bytes.insert(Result.Bytes.begin() + std::ptrdiff_t(at), {0xff, marker});
      Describe("marker " + Hex(marker) + " in the scan at " + Hex(at));
    }
  }

  // Random pixel data: uncompressed it still decodes; read as run-length packets it overruns.
  void DamageTgaPixels() {
    // Byte 0 is the length of the id field that follows the 18-byte header; it is skipped, so the
    // header and id stay intact.
    const size_t start = 18 + Result.Bytes[0];
    const size_t count = std::min<size_t>(1 + Random.Below(65536), Result.Bytes.size() - start);
    for (size_t i = 0; i < count; ++i)
      Result.Bytes[start + i] = Random.Byte();
    Describe(std::to_string(count) + " random pixel bytes");
    if (Random.Percent(50)) {
      // 9, 10 and 11 are the run-length forms of colour-mapped, true-colour and grey images.
      Result.Bytes[2] = Random.Pick<uint8_t>({9, 10, 11});
      Describe("image type " + std::to_string(Result.Bytes[2]) + " (run-length)");
    }
  }

  TImageFormat Format;
  const std::vector<TBlock> &Blocks;
  // Shared with the caller, so a further attempt goes on with the sequence where this one stopped.
  TRandom &Random;
  TMutant Result;
};

} // namespace

TImageFormat FormatOfImage(const std::string &fileName) {
  // Takes what follows the last dot, case and all. Without a dot, rfind gives npos, which + 1
  // wraps to 0, so the whole name is compared.
  const std::string extension = fileName.substr(fileName.rfind('.') + 1);
  if (extension == "png")
    return TImageFormat::Png;
  if (extension == "jpg" || extension == "jpeg")
    return TImageFormat::Jpeg;
  if (extension == "tga")
    return TImageFormat::Tga;
  throw std::invalid_argument("no image format for " + fileName);
}

TImageMutator::TImageMutator(std::vector<uint8_t> original, TImageFormat format, uint64_t seed)
    : Original(std::move(original)), Format(format), Seed(seed) {
  // Reads the member, as the parameter has been moved from by now. For TGA the block list stays
  // empty.
  if (Format == TImageFormat::Png)
    Blocks = PngChunks(Original);
  else if (Format == TImageFormat::Jpeg)
    Blocks = JpegSegments(Original);
}

// Changes nothing in the object and keeps the generator local, so threads can share one mutator,
// and an index gives the same mutant again whatever was made before it.
TMutant TImageMutator::Mutant(uint64_t index) const {
  TRandom random(SplitMix(Seed ^ SplitMix(index)));
  // Damage can cancel out, for instance a field set to the value it already had. The generator
  // lives outside the loop, because seeding it again would repeat the same unchanged result for
  // ever.
  for (;;) {
    TMutant mutant = TMutation(Original, Format, Blocks, random).Make();
    if (mutant.Bytes != Original)
      return mutant;
  }
}
