#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TRgb {
  uint8_t R = 0, G = 0, B = 0;

  bool operator==(const TRgb &other) const { return R == other.R && G == other.G && B == other.B; }
  double Brightness() const { return (R + G + B) / 3.0; }
};

// A screenshot, top row first.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<TRgb> Pixels;

  const TRgb &At(int x, int y) const { return Pixels[size_t(y) * Width + x]; }
  bool operator==(const TPicture &other) const {
    return Width == other.Width && Height == other.Height && Pixels == other.Pixels;
  }
};

// Pixels with Left <= x < Right and Top <= y < Bottom.
struct TBox {
  int Left, Top, Right, Bottom;
};

struct TRegionStats {
  int Pixels = 0;
  double Brightness = 0; // mean of (R + G + B) / 3
  double Red = 0, Green = 0, Blue = 0;
};

// Statistics of the pixels of box for which includes(x, y) holds (every pixel without it).
TRegionStats StatsOf(const TPicture &picture, const TBox &box,
                     const std::function<bool(int, int)> &includes = {});

// Pixels of box brighter than threshold.
int CountBrighterThan(const TPicture &picture, const TBox &box, double threshold);

// Pixels that differ between two pictures of the same size. Pictures of different sizes, or an
// empty one (a screenshot that failed), fail the running test and give -1.
int CountDifferentPixels(const TPicture &a, const TPicture &b);

// Pixels of a in which some channel differs from b's by more than tolerance, under the same rules
// as CountDifferentPixels.
int CountPixelsOffBy(const TPicture &a, const TPicture &b, int tolerance);

// The picture in the image file at path; an empty one when it cannot be read.
TPicture LoadPicture(const std::string &path);

// Saves picture as a PNG under the build tree's screenshot folder and returns its path.
std::string SaveShot(const TPicture &picture, const std::string &name);

// Saves picture, and tells where, when the running test has failed so far.
void SaveShotIfFailed(const TPicture &picture, const std::string &name);
