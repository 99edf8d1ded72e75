#pragma once

#include "file_reader.h"
#include "image_check.h"

#include <cstdint>

// The checks of the three formats the image library decodes, and what they share. Each reads the
// whole file as the library's decoder will and adds what loading it takes to cost, which holds
// the file's own size on entry.

bool PngLooksLoadable(TReader &file, int maxTextureSize, TImageCost &cost);
bool JpegLooksLoadable(TReader &file, int maxTextureSize, TImageCost &cost);
bool TgaLooksLoadable(TReader &file, int maxTextureSize, TImageCost &cost);

// The image's sides fit a texture, and its size as DevIL keeps it, bytesPerPixel a pixel, does
// not wrap. On success cost gets the pixels and these bytes on top of the file's own.
bool SizeFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel, int maxTextureSize,
              TImageCost &cost);

inline uint32_t Be16(const uint8_t *p) {
  return uint32_t(p[0]) << 8 | p[1];
}
inline uint32_t Be32(const uint8_t *p) {
  return Be16(p) << 16 | Be16(p + 2);
}
inline uint32_t Le16(const uint8_t *p) {
  return uint32_t(p[1]) << 8 | p[0];
}
