#pragma once

#include "regular_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads an open file through a window, so that walking many small chunks, segments or packets
// costs few system calls.
class TReader {
public:
  static constexpr size_t WindowSize = 64 * 1024;

  explicit TReader(const TRegularFile &file) : File(file), Window(WindowSize) {}

  uint64_t FileSize() const { return File.Size(); }

  // The n bytes at offset (n at most WindowSize), valid until the next call; null when they do
  // not all lie within the file.
  const uint8_t *Span(uint64_t offset, size_t n);

  // The bytes from offset to the window's end (n of them, at least one), refilling the window
  // when offset lies outside it; null at the end of the file.
  const uint8_t *SpanFrom(uint64_t offset, size_t &n);

  // True when all n bytes at offset lie within the file and were copied to out.
  bool Read(uint64_t offset, void *out, size_t n);

private:
  bool Fill(uint64_t offset);

  const TRegularFile &File;
  std::vector<uint8_t> Window;
  uint64_t WindowStart = 0;
  size_t WindowLength = 0;
};
