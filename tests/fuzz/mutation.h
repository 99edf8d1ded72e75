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

inline void PutBe16(uint8_t *p, unsigned v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

inline unsigned Be16(const uint8_t *p) {
  return unsigned(p[0]) << 8 | p[1];
}
