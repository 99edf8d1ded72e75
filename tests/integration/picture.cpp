/*
 * Measures and compares pictures in memory, and reads and writes them as image files through
 * DevIL. The comparisons work on 8-bit RGB pixels, which is also the layout that loading converts
 * to and saving hands over.
 */
#include "picture.h"

#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

static_assert(sizeof(TRgb) == 3, "pixels are handed to the image library as packed RGB");

namespace {

void InitImageLibraryOnce() {
  static bool initialised = false;
  if (!initialised) {
    ilInit();
    // Without this, saving would refuse to replace a screenshot left by an earlier run.
    ilEnable(IL_FILE_OVERWRITE);
    initialised = true;
  }
}

} // namespace

// Right and Bottom are exclusive, so adjoining boxes share no pixel. An empty includes selects the
// whole box; if nothing is selected, the stats keep their initial values. The box is not clipped
// to the picture.
TRegionStats StatsOf(const TPicture &picture, const TBox &box,
                     const std::function<bool(int, int)> &includes) {
  TRegionStats stats;
  double red = 0, green = 0, blue = 0;
  for (int y = box.Top; y < box.Bottom; ++y)
    for (int x = box.Left; x < box.Right; ++x) {
      if (includes && !includes(x, y))
        continue;
      const TRgb &pixel = picture.At(x, y);
      red += pixel.R;
      green += pixel.G;
      blue += pixel.B;
      ++stats.Pixels;
    }
  if (stats.Pixels > 0) {
    stats.Red = red / stats.Pixels;
    stats.Green = green / stats.Pixels;
    stats.Blue = blue / stats.Pixels;
    stats.Brightness = (stats.Red + stats.Green + stats.Blue) / 3;
  }
  return stats;
}

int CountBrighterThan(const TPicture &picture, const TBox &box, double threshold) {
  int count = 0;
  for (int y = box.Top; y < box.Bottom; ++y)
    for (int x = box.Left; x < box.Right; ++x)
      count += picture.At(x, y).Brightness() > threshold;
  return count;
}

int CountDifferentPixels(const TPicture &a, const TPicture &b) {
  return CountPixelsOffBy(a, b, 0);
}

int CountPixelsOffBy(const TPicture &a, const TPicture &b, int tolerance) {
  if (a.Pixels.empty() || b.Pixels.empty() || a.Width != b.Width || a.Height != b.Height) {
    // The recorded failure matters because -1 alone would pass a check such as "at most 500 pixels
    // off".
    ADD_FAILURE() << "cannot compare a " << a.Width << "x" << a.Height << " picture with a "
                  << b.Width << "x" << b.Height << " one";
    return -1;
  }
  // The bytes are promoted to int before subtracting, so 3 - 250 gives -247 and counts as 247
  // rather than wrapping.
  const auto off = [tolerance](uint8_t x, uint8_t y) { return std::abs(x - y) > tolerance; };
  int count = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) {
    const TRgb &p = a.Pixels[i], &q = b.Pixels[i];
    // A pixel counts once, however many of its channels are off.
    count += off(p.R, q.R) || off(p.G, q.G) || off(p.B, q.B);
  }
  return count;
}

TPicture LoadPicture(const std::string &path) {
  InitImageLibraryOnce();
  ILuint image = ilGenImage();
  ilBindImage(image);
  TPicture picture;
  // A file that cannot be read or converted leaves Pixels empty, which callers must check for.
  if (ilLoadImage(path.c_str()) && ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE)) {
    picture.Width = ilGetInteger(IL_IMAGE_WIDTH);
    picture.Height = ilGetInteger(IL_IMAGE_HEIGHT);
    picture.Pixels.resize(size_t(picture.Width) * picture.Height);
    ilCopyPixels(0, 0, 0, picture.Width, picture.Height, 1, IL_RGB, IL_UNSIGNED_BYTE,
                 picture.Pixels.data());
  }
  ilDeleteImage(image);
  return picture;
}

std::string SaveShot(const TPicture &picture, const std::string &name) {
  std::filesystem::create_directories(SHOTS_DIR);
  const std::string path = std::string(SHOTS_DIR) + "/" + name + ".png";
  InitImageLibraryOnce();
  ILuint image = ilGenImage();
  ilBindImage(image);
  // ilTexImage takes a non-const pointer, so it gets a copy of the pixels.
  std::vector<TRgb> pixels = picture.Pixels;
  ilTexImage(picture.Width, picture.Height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, pixels.data());
  // The rows run from top to bottom; without this DevIL would take the first row as the bottom one
  // and save the picture upside down.
  ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
  const bool saved = ilSaveImage(path.c_str());
  ilDeleteImage(image);
  return saved ? path : "(could not save " + path + ")";
}

void SaveShotIfFailed(const TPicture &picture, const std::string &name) {
  // HasFailure covers the whole current test so far, so call this after the checks on the picture;
  // an earlier failure also triggers it.
  if (::testing::Test::HasFailure())
    std::cout << "Screenshot of the failed check: " << SaveShot(picture, name) << std::endl;
}
