#include "fuzz_harness.h"
#include "load_cost.h"
#include "mutation.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace {

constexpr size_t SignatureSize = 8;
constexpr size_t ChunkOverhead = 12;     // length, type and CRC
constexpr size_t MaxImageData = 1 << 20; // inflated image data the mutator works on

uint32_t Be32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBe32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

void AppendBe32(std::vector<uint8_t> &bytes, uint32_t v) {
  bytes.resize(bytes.size() + 4);
  PutBe32(bytes.data() + bytes.size() - 4, v);
}

// The offsets of the whole chunks after the signature, following the lengths as they are, up to
// the first chunk that does not fit.
std::vector<size_t> ChunkOffsets(const uint8_t *data, size_t size) {
  std::vector<size_t> offsets;
  for (size_t offset = SignatureSize; offset + ChunkOverhead <= size;) {
    const uint32_t length = Be32(data + offset);
    if (length > size - offset - ChunkOverhead)
      break;
    offsets.push_back(offset);
    offset += ChunkOverhead + size_t(length);
  }
  return offsets;
}

// Gives every whole chunk the CRC of its type and data, as a file written by an encoder has: a
// mutated chunk with a stale CRC would meet libpng's CRC check and go no further.
void FixChunkCrcs(uint8_t *data, size_t size) {
  for (const size_t offset : ChunkOffsets(data, size)) {
    const uint32_t length = Be32(data + offset);
    PutBe32(data + offset + 8 + length, uint32_t(crc32(0, data + offset + 4, 4 + length)));
  }
}

struct TChunk {
  std::string Type;
  std::vector<uint8_t> Data;
};

// A file as its first eight bytes (the signature, if it is one), its whole chunks and what
// follows the last of them.
struct TPng {
  std::vector<uint8_t> Signature;
  std::vector<TChunk> Chunks;
  std::vector<uint8_t> Tail;
};

TPng Parse(const uint8_t *data, size_t size) {
  TPng png;
  png.Signature.assign(data, data + std::min(size, SignatureSize));
  size_t end = png.Signature.size();
  for (const size_t offset : ChunkOffsets(data, size)) {
    const uint8_t *start = data + offset + 8;
    png.Chunks.push_back({std::string(start - 4, start), {start, start + Be32(data + offset)}});
    end = offset + ChunkOverhead + png.Chunks.back().Data.size();
  }
  png.Tail.assign(data + end, data + size);
  return png;
}

// The file with a right CRC for every chunk.
std::vector<uint8_t> Serialise(const TPng &png) {
  std::vector<uint8_t> bytes = png.Signature;
  for (const TChunk &chunk : png.Chunks) {
    AppendBe32(bytes, uint32_t(chunk.Data.size()));
    const size_t start = bytes.size();
    bytes.insert(bytes.end(), chunk.Type.begin(), chunk.Type.end());
    bytes.insert(bytes.end(), chunk.Data.begin(), chunk.Data.end());
    AppendBe32(bytes, uint32_t(crc32(0, bytes.data() + start, uInt(bytes.size() - start))));
  }
  bytes.insert(bytes.end(), png.Tail.begin(), png.Tail.end());
  return bytes;
}

TChunk *FindChunk(TPng &png, const std::string &type) {
  for (TChunk &chunk : png.Chunks)
    if (chunk.Type == type)
      return &chunk;
  return nullptr;
}

// The bytes of the image data the IHDR describes once inflated: a filter byte and the packed
// samples of each row, of each of the seven passes when interlaced. 0 for an IHDR that is not one.
uint64_t ImageDataSize(const TChunk &ihdr) {
  if (ihdr.Data.size() != 13)
    return 0;
  const uint64_t width = Be32(ihdr.Data.data()), height = Be32(ihdr.Data.data() + 4);
  const unsigned channels[] = {1, 0, 3, 1, 2, 0, 4};
  const unsigned colourType = ihdr.Data[9];
  if (colourType > 6)
    return 0;
  const uint64_t bitsPerPixel = uint64_t(channels[colourType]) * ihdr.Data[8];
  auto rows = [&](uint64_t w, uint64_t h) {
    return w == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8);
  };
  if (ihdr.Data[12] == 0)
    return rows(width, height);
  // Each pass's first column and row, and its steps.
  const unsigned passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  uint64_t size = 0;
  for (const auto &pass : passes)
    size +=
        rows((width + pass[2] - pass[0] - 1) / pass[2], (height + pass[3] - pass[1] - 1) / pass[3]);
  return size;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t> &deflated) {
  std::vector<uint8_t> inflated(MaxImageData);
  z_stream stream = {};
  stream.next_in = const_cast<Bytef *>(deflated.data());
  stream.avail_in = uInt(deflated.size());
  stream.next_out = inflated.data();
  stream.avail_out = uInt(inflated.size());
  if (inflateInit(&stream) == Z_OK) {
    inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
  }
  inflated.resize(stream.total_out);
  return inflated;
}

// The image data inflated, rewritten (mutated, fitted to the size the IHDR asks for, or cut short)
// and deflated again, into one to three IDATs where the first was, the others dropped.
void RecodeImageData(TPng &png, TChoices &choose) {
  std::vector<uint8_t> deflated;
  for (const TChunk &chunk : png.Chunks)
    if (chunk.Type == "IDAT")
      deflated.insert(deflated.end(), chunk.Data.begin(), chunk.Data.end());
  std::vector<uint8_t> raw = Inflate(deflated);
  const TChunk *ihdr = FindChunk(png, "IHDR");
  const uint64_t wanted = ihdr ? std::min<uint64_t>(ImageDataSize(*ihdr), MaxImageData) : 0;
  switch (choose.Below(3)) {
  case 0:
    MutateBytes(raw, 64);
    break;
  case 1: // every row's filter byte stays a legal one only by chance
    raw.resize(wanted, uint8_t(choose.Below(5)));
    break;
  default:
    raw.resize(std::min<uint64_t>(raw.size(), choose.Below(wanted + 1)));
  }
  uLongf size = compressBound(uLong(raw.size()));
  deflated.assign(size, 0);
  if (compress2(deflated.data(), &size, raw.data(), uLong(raw.size()), choose.Pick({0, 1, 6, 9})) !=
      Z_OK)
    return;
  deflated.resize(size);
  const auto first = std::find_if(png.Chunks.begin(), png.Chunks.end(),
                                  [](const TChunk &chunk) { return chunk.Type == "IDAT"; });
  const size_t at = size_t(first - png.Chunks.begin());
  png.Chunks.erase(std::remove_if(png.Chunks.begin(), png.Chunks.end(),
                                  [](const TChunk &chunk) { return chunk.Type == "IDAT"; }),
                   png.Chunks.end());
  const size_t parts = 1 + choose.Below(3), step = deflated.size() / parts + 1;
  for (size_t part = parts; part-- > 0;) {
    const size_t from = std::min(deflated.size(), part * step);
    const size_t to = std::min(deflated.size(), from + step);
    png.Chunks.insert(png.Chunks.begin() + std::min(at, png.Chunks.size()),
                      {"IDAT", {deflated.begin() + from, deflated.begin() + to}});
  }
}

// An IHDR field set to a legal or an edge value: width, height, bit depth, colour type,
// compression, filter method, interlace.
void SetHeaderField(TPng &png, TChoices &choose) {
  TChunk *ihdr = FindChunk(png, "IHDR");
  if (!ihdr || ihdr->Data.size() != 13)
    return;
  uint8_t *field = ihdr->Data.data();
  switch (choose.Below(5)) {
  case 0:
  case 1:
    PutBe32(field + 4 * choose.Below(2),
            choose.Pick<uint32_t>({1, 2, 3, 7, 8, 9, 15, 16, 17, 255, 256, 1000, 4096, 8192, 16384,
                                   16385, 65536, 0x7fffffff, 0x80000000}));
    break;
  case 2:
    field[8] = choose.Pick<uint8_t>({1, 2, 4, 8, 16});
    break;
  case 3:
    field[9] = choose.Pick<uint8_t>({0, 2, 3, 4, 6});
    break;
  default:
    field[10 + choose.Below(3)] = uint8_t(choose.Below(2));
  }
}

// A chunk of a type libpng knows, or a private one, with data from another chunk or of a size
// such chunks have.
TChunk NewChunk(const TPng &png, TChoices &choose) {
  static const char *const types[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "sBIT",
                                      "cHRM", "sRGB", "iCCP", "bKGD", "hIST", "pHYs", "sPLT",
                                      "tIME", "tEXt", "zTXt", "iTXt", "prIv"};
  TChunk chunk{types[choose.Below(std::size(types))], {}};
  if (!png.Chunks.empty() && choose.OneIn(2)) {
    chunk.Data = png.Chunks[choose.Below(png.Chunks.size())].Data;
    return chunk;
  }
  chunk.Data.resize(choose.Pick<size_t>({0, 1, 2, 3, 4, 6, 9, 13, 32, 48, 255, 256, 768}));
  for (uint8_t &byte : chunk.Data)
    byte = uint8_t(choose.Below(256));
  return chunk;
}

// One change at the level of chunks: one's data mutated, one deleted, duplicated, moved or
// inserted, an IHDR field set, the image data re-coded or split into many IDATs; in the cost
// mode also a long run of copies of one chunk, or one chunk's data grown in bulk.
void MutateChunks(TPng &png, TChoices &choose, size_t room) {
  auto &chunks = png.Chunks;
  const size_t pick = choose.Below(chunks.size());
  switch (chunks.empty() ? 5 : choose.Below(MeasuringCosts() ? 10 : 8)) {
  case 0:
    MutateBytes(chunks[pick].Data, std::min<size_t>(room, 4096));
    break;
  case 1:
    chunks.erase(chunks.begin() + pick);
    break;
  case 2:
    chunks.insert(chunks.begin() + pick, chunks[pick]);
    break;
  case 3: { // the order of chunks
    TChunk moved = chunks[pick];
    chunks.erase(chunks.begin() + pick);
    chunks.insert(chunks.begin() + choose.Below(chunks.size() + 1), std::move(moved));
    break;
  }
  case 4:
    SetHeaderField(png, choose);
    break;
  case 5:
    chunks.insert(chunks.begin() + choose.Below(chunks.size() + 1), NewChunk(png, choose));
    break;
  case 6:
    RecodeImageData(png, choose);
    break;
  case 8: {
    const TChunk copied = chunks[pick];
    const size_t copies = BulkBytes(choose, room) / (ChunkOverhead + copied.Data.size());
    chunks.insert(chunks.begin() + pick, copies, copied);
    break;
  }
  case 9: {
    std::vector<uint8_t> &data = chunks[pick].Data;
    const std::vector<uint8_t> bulk = BulkFill(choose, BulkBytes(choose, room), data);
    data.insert(data.end(), bulk.begin(), bulk.end());
    break;
  }
  default: { // IDATs split into pieces of 0 to 1000 bytes
    std::vector<TChunk> split;
    const size_t piece = choose.Pick<size_t>({0, 1, 7, 1000});
    for (TChunk &chunk : chunks) {
      if (chunk.Type != "IDAT" || piece == 0 || chunk.Data.size() <= piece) {
        split.push_back(std::move(chunk));
        if (piece == 0 && split.back().Type == "IDAT")
          split.push_back({"IDAT", {}});
        continue;
      }
      for (size_t from = 0; from < chunk.Data.size(); from += piece)
        split.push_back({"IDAT",
                         {chunk.Data.begin() + from,
                          chunk.Data.begin() + std::min(chunk.Data.size(), from + piece)}});
    }
    chunks = std::move(split);
  }
  }
}

} // namespace

// Every other mutation is libFuzzer's own on the whole file, the rest at the level of chunks; the
// CRCs are right after each.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  TChoices choose(seed);
  if (choose.OneIn(2) || size < SignatureSize) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    FixChunkCrcs(data, size);
    return size;
  }
  TPng png = Parse(data, size);
  MutateChunks(png, choose, maxSize - size);
  return HandBack(Serialise(png), data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  LoadAsTheDemoDoes(data, size, "png");
  return 0;
}
