#include "fixture_bytes.h"

#include <algorithm>

std::string Be16(unsigned value) {
  return {char(value >> 8), char(value)};
}

std::string Le16(unsigned value) {
  return {char(value), char(value >> 8)};
}

std::string Be32(uint32_t value) {
  return Be16(value >> 16) + Be16(value & 0xffff);
}

void PutBe32(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i)
    bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

std::vector<uint8_t> ToBytes(const std::string &bytes) {
  return {bytes.begin(), bytes.end()};
}

uint32_t Crc32(const uint8_t *data, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

uint32_t Crc32(const std::string &bytes) {
  return Crc32(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// One fixed-Huffman deflate block of a literal 0 followed by copies of 258 bytes at distance 1, so
// that even a large image takes few bytes.
std::string ZlibZeros(uint64_t n) {
  std::string out = "\x78\x01";
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t value, int length) { // deflate packs bits from the low end
    bits |= value << count;
    for (count += length; count >= 8; count -= 8, bits >>= 8)
      out += char(bits & 0xff);
  };
  auto code = [&](uint32_t value, int length) { // Huffman codes go most significant bit first
    for (int i = length - 1; i >= 0; --i)
      put((value >> i) & 1, 1);
  };
  put(1, 1); // the final block
  put(1, 2); // fixed Huffman codes
  for (uint64_t left = n; left > 0;) {
    if (left < n && left >= 258) {
      code(0xc5, 8); // length 258
      code(0, 5);    // distance 1
      left -= 258;
    } else {
      code(0x30, 8); // literal 0
      --left;
    }
  }
  code(0, 7); // end of block
  put(0, 7);  // flush to a byte
  const uint32_t adler = uint32_t(n % 65521) << 16 | 1;
  return out + Be32(adler);
}

std::string ZlibStored(const std::string &data) {
  std::string out = "\x78\x01";
  uint32_t a = 1, b = 0;
  for (size_t at = 0;;) {
    const size_t n = std::min<size_t>(data.size() - at, 65535);
    const bool last = at + n == data.size();
    out += char(last) + Le16(unsigned(n)) + Le16(unsigned(~n & 0xffff)) + data.substr(at, n);
    at += n;
    if (last)
      break;
  }
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return out + Be32(b << 16 | a);
}

const std::string PngSignature = "\x89PNG\r\n\x1a\n";

std::string PngChunk(const std::string &type, const std::string &data) {
  return Be32(uint32_t(data.size())) + type + data + Be32(Crc32(type + data));
}

std::string JpegSegment(uint8_t marker, const std::string &data) {
  return std::string{char(0xff), char(marker)} + Be16(unsigned(data.size() + 2)) + data;
}

std::string TgaHeader(uint8_t imageType, unsigned width, unsigned height, uint8_t bitsPerPixel) {
  const char alphaBits = bitsPerPixel == 32 ? 8 : 0;
  return std::string{'\0', '\0', char(imageType)} + std::string(9, '\0') + Le16(width) +
         Le16(height) + char(bitsPerPixel) + alphaBits;
}

std::string OnePixelPng() {
  const std::string header = Be32(1) + Be32(1) + std::string{8, 6, 0, 0, 0}; // 8-bit RGBA
  // One row: filter type 0, then one pixel.
  const std::string row = std::string(1, '\0') + "\x50\x70\x38\xf0";
  return PngSignature + PngChunk("IHDR", header) + PngChunk("IDAT", ZlibStored(row)) +
         PngChunk("IEND", "");
}

// A quantisation table of all ones, a frame of one 1 x 1 component, a DC and an AC table of one
// code each, the scan header, one byte of entropy-coded data and the end of the image.
std::string OnePixelJpeg() {
  const std::string oneCode = std::string(1, '\x01') + std::string(15, '\0') + '\0';
  return "\xff\xd8" + JpegSegment(0xdb, std::string(1, '\0') + std::string(64, '\x01')) +
         JpegSegment(0xc0, std::string{8, 0, 1, 0, 1, 1, 1, 0x11, 0}) +
         JpegSegment(0xc4, '\x00' + oneCode) + JpegSegment(0xc4, '\x10' + oneCode) +
         JpegSegment(0xda, std::string{1, 1, 0, 0, 0x3f, 0}) + "\x3f\xff\xd9";
}

std::string OnePixelTga() {
  return TgaHeader(2, 1, 1, 24) + "\x40\x80\xc0";
}
