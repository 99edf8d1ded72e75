#include "fuzz_harness.h"

#include <zlib.h>

namespace {

uint32_t Be32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBe32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Gives every whole chunk after the signature the CRC of its type and data, as a file written by
// an encoder has: a mutated chunk with a stale CRC would meet libpng's CRC check and go no
// further. The walk follows the lengths as they are and stops at the first chunk that does not fit.
void FixChunkCrcs(uint8_t *data, size_t size) {
  for (size_t offset = 8; offset + 12 <= size;) {
    const uint32_t length = Be32(data + offset);
    if (length > size - offset - 12)
      return;
    const uint8_t *typeAndData = data + offset + 4;
    PutBe32(data + offset + 8 + length, uint32_t(crc32(0, typeAndData, 4 + length)));
    offset += 12 + size_t(length);
  }
}

} // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  FixChunkCrcs(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  LoadAsTheDemoDoes(data, size, "png");
  return 0;
}
