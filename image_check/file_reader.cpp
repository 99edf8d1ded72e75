/*
 * Serves byte ranges of a file from one window; a request the window cannot meet refills it from
 * that offset on, overwriting what earlier pointers showed.
 */
#include "file_reader.h"

#include <algorithm>
#include <cstring>

const uint8_t *TReader::Span(uint64_t offset, size_t n) {
  // Subtracting only after the offset test keeps the arithmetic from wrapping: in a 100-byte file,
  // offset 90 admits n up to 10.
  if (n > WindowSize || offset > FileSize() || n > FileSize() - offset)
    return nullptr;
  if (offset < WindowStart || offset + n > WindowStart + WindowLength)
    if (!Fill(offset) || n > WindowLength)
      return nullptr;
  return Window.data() + (offset - WindowStart);
}

const uint8_t *TReader::SpanFrom(uint64_t offset, size_t &n) {
  n = 0;
  if (offset >= FileSize())
    return nullptr;
  if (offset < WindowStart || offset >= WindowStart + WindowLength)
    if (!Fill(offset))
      return nullptr;
  n = size_t(WindowStart + WindowLength - offset);
  return Window.data() + (offset - WindowStart);
}

bool TReader::Read(uint64_t offset, void *out, size_t n) {
  for (auto *to = static_cast<uint8_t *>(out); n > 0;) {
    const size_t piece = std::min(n, WindowSize);
    const uint8_t *from = Span(offset, piece);
    // Pieces copied before a failure stay in out.
    if (!from)
      return false;
    std::memcpy(to, from, piece);
    to += piece;
    offset += piece;
    n -= piece;
  }
  return true;
}

bool TReader::Fill(uint64_t offset) {
  WindowStart = offset;
  WindowLength = size_t(std::min<uint64_t>(FileSize() - offset, WindowSize));
  if (File.ReadAt(offset, Window.data(), WindowLength))
    return true;
  // Emptied, so that later calls read again instead of serving a failed read's bytes.
  WindowLength = 0;
  return false;
}
