#pragma once

// What the targets' structure-aware mutators share: a seeded source of choices, libFuzzer's own
// byte mutator on a part of the input, and the hand-back of a rewritten input within libFuzzer's
// size limit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

class TChoices {
public:
  explicit TChoices(unsigned seed) : Engine(seed) {}

  // 0 to n - 1; 0 when n is 0.
  size_t Below(size_t n) { return n == 0 ? 0 : size_t(Engine()) % n; }
  bool OneIn(size_t n) { return Below(n) == 0; }
  template <typename T> T Pick(std::initializer_list<T> values) {
    return values.begin()[Below(values.size())];
  }

private:
  std::minstd_rand Engine;
};

// Mutates bytes with libFuzzer's own mutator, which may grow them by up to extra bytes. An empty
// part gets one byte first: the mutator takes no empty input.
inline void MutateBytes(std::vector<uint8_t> &bytes, size_t extra) {
  if (bytes.empty())
    bytes.push_back(0);
  const size_t size = bytes.size();
  bytes.resize(size + extra);
  bytes.resize(LLVMFuzzerMutate(bytes.data(), size, bytes.size()));
}

// The rewritten input in libFuzzer's buffer and its size; when it does not fit, libFuzzer's own
// mutation of the input instead.
inline size_t HandBack(const std::vector<uint8_t> &rewritten, uint8_t *data, size_t size,
                       size_t maxSize) {
  if (rewritten.empty() || rewritten.size() > maxSize)
    return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, rewritten.data(), rewritten.size());
  return rewritten.size();
}

// How many bytes a bulk change adds: up to all the room left, in halvings of it. The cost mode
// makes such changes, as a term the budget lacks shows only in an input large in what that term
// counts (chunks, a chunk's bytes, coded bytes, packets) and a large input is slow to grow a byte
// or a chunk at a time.
inline size_t BulkBytes(TChoices &choose, size_t room) {
  return room >> choose.Below(12);
}

// Bytes of a pattern found in the formats' bulk: zeros, 0xff each followed by a zero, or the
// bytes given repeated.
inline std::vector<uint8_t> BulkFill(TChoices &choose, size_t size,
                                     const std::vector<uint8_t> &repeated) {
  std::vector<uint8_t> bulk(size, 0);
  const size_t pattern = repeated.empty() ? choose.Below(2) : choose.Below(3);
  for (size_t i = 0; i < size && pattern != 0; ++i)
    bulk[i] = pattern == 1 ? uint8_t(i % 2 == 0 ? 0xff : 0) : repeated[i % repeated.size()];
  return bulk;
}

inline void PutBe16(uint8_t *p, unsigned v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

inline unsigned Be16(const uint8_t *p) {
  return unsigned(p[0]) << 8 | p[1];
}
