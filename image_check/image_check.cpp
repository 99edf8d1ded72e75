#include "image_check.h"
#include "format_checks.h"

#include <algorithm>
#include <cstring>

namespace {

// DevIL computes an image's size in bytes as a 32-bit unsigned integer.
constexpr uint64_t DevilSizeLimit = uint64_t(1) << 32;

enum class TFormat { Unknown, Png, Jpeg, Tga };

// True when text, its ASCII capitals lowercased, equals lowercase.
bool LowercasedEquals(const char *text, const char *lowercase) {
  for (; *text && *lowercase; ++text, ++lowercase) {
    const char c = (*text >= 'A' && *text <= 'Z') ? char(*text - 'A' + 'a') : *text;
    if (c != *lowercase)
      return false;
  }
  return *text == *lowercase;
}

// DevIL 1.7.8's ilLoadImage picks its decoder by the text after the last '.' of the path,
// ignoring case, and uses that decoder alone; only for an unknown extension does it guess from the
// content. So the format checked here is the one the name says, and any other name is refused.
TFormat FormatFromName(const char *path) {
  const char *dot = std::strrchr(path, '.');
  if (!dot)
    return TFormat::Unknown;
  const char *ext = dot + 1;
  if (LowercasedEquals(ext, "png"))
    return TFormat::Png;
  if (LowercasedEquals(ext, "jpg") || LowercasedEquals(ext, "jpeg"))
    return TFormat::Jpeg;
  if (LowercasedEquals(ext, "tga"))
    return TFormat::Tga;
  return TFormat::Unknown;
}

} // namespace

bool SizeFits(uint64_t width, uint64_t height, const TLoadShape &shape, int maxTextureSize,
              TImageCost &cost) {
  const uint64_t maxSide = uint64_t(maxTextureSize);
  if (width < 1 || height < 1 || width > maxSide || height > maxSide ||
      width * height * std::max(shape.ImageBytes, shape.ConvertedBytes) >= DevilSizeLimit)
    return false;
  cost = CostOfLoad(width, height, shape);
  return true;
}

bool CheckImageFile(const char *path, int maxTextureSize, TImageCost &cost,
                    const TImageCost &room) {
  cost = TImageCost();
  if (!path || maxTextureSize < 1)
    return false;
  const TFormat format = FormatFromName(path);
  if (format == TFormat::Unknown)
    return false;
  const TRegularFile regularFile(path);
  if (!regularFile.IsOpen())
    return false;
  TReader file(regularFile);
  switch (format) {
  case TFormat::Png:
    return PngLooksLoadable(file, maxTextureSize, room, cost);
  case TFormat::Jpeg:
    return JpegLooksLoadable(file, maxTextureSize, cost);
  case TFormat::Tga:
    return TgaLooksLoadable(file, maxTextureSize, cost);
  case TFormat::Unknown:
    break;
  }
  return false;
}

bool ImageFileLooksLoadable(const char *path, int maxTextureSize) {
  TImageCost cost;
  return CheckImageFile(path, maxTextureSize, cost);
}
