#include "fuzz_harness.h"

#include <zlib.h>

#include <cstring>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

constexpr size_t SignatureSize = 8;
constexpr size_t ChunkOverhead = 12; // length, type and CRC

uint32_t Be32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBe32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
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

// Mutates the data of one chunk and sets its length to match, so that the file keeps its chunk
// structure; mutating the whole file instead breaks it most of the time.
size_t MutateOneChunk(uint8_t *data, size_t size, size_t maxSize, unsigned seed) {
  std::vector<size_t> offsets; // of chunks with data: the mutator takes no empty input
  for (const size_t offset : ChunkOffsets(data, size))
    if (Be32(data + offset) > 0)
      offsets.push_back(offset);
  if (offsets.empty())
    return LLVMFuzzerMutate(data, size, maxSize);
  const size_t offset = offsets[seed % offsets.size()];
  const size_t length = Be32(data + offset), start = offset + 8;
  const size_t restStart = start + length + 4; // the CRC is rewritten afterwards
  const std::vector<uint8_t> rest(data + restStart, data + size);
  const size_t room = maxSize - (size - length);
  const size_t newLength = LLVMFuzzerMutate(data + start, length, room);
  if (!rest.empty())
    std::memcpy(data + start + newLength + 4, rest.data(), rest.size());
  PutBe32(data + offset, uint32_t(newLength));
  return size - length + newLength;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  size = seed & 1 ? LLVMFuzzerMutate(data, size, maxSize)
                  : MutateOneChunk(data, size, maxSize, seed >> 1);
  FixChunkCrcs(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  LoadAsTheDemoDoes(data, size, "png");
  return 0;
}
