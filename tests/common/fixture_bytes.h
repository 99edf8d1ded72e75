#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Bytes of image fixtures, built by the tests rather than copied in. A std::string holds bytes.

std::string Be16(unsigned value);
std::string Le16(unsigned value);
std::string Be32(uint32_t value);
// Writes value big-endian over bytes[at] to bytes[at + 3].
void PutBe32(std::vector<uint8_t> &bytes, size_t at, uint32_t value);

std::vector<uint8_t> ToBytes(const std::string &bytes);

// The CRC-32 that a PNG chunk carries over its type and data.
uint32_t Crc32(const uint8_t *data, size_t size);
uint32_t Crc32(const std::string &bytes);

// A zlib stream of n zero bytes, a few bytes for each 258 of them.
std::string ZlibZeros(uint64_t n);
// A zlib stream holding data in stored (uncompressed) deflate blocks.
std::string ZlibStored(const std::string &data);

extern const std::string PngSignature;
// A whole chunk: length, type, data and CRC.
std::string PngChunk(const std::string &type, const std::string &data);

// A JPEG marker segment: the marker, its length and data.
std::string JpegSegment(uint8_t marker, const std::string &data);

// An 18-byte TGA header without ID or colour map; 32-bit pixels get 8 alpha bits.
std::string TgaHeader(uint8_t imageType, unsigned width, unsigned height, uint8_t bitsPerPixel);

// Whole 1 x 1 pixel images that the image library decodes: an RGBA PNG, a greyscale baseline JPEG
// and an uncompressed 24-bit TGA.
std::string OnePixelPng();
std::string OnePixelJpeg();
std::string OnePixelTga();
