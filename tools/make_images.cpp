// Writes the images the Earth scene loads besides the Earth map: the sun disc, its glow, the
// atmosphere shell and the star sky. Every pixel is a plain function of its position (the stars
// come from a fixed-seed generator), so two runs write byte-identical files.
//
// Usage: make-images [DIR]   (DIR defaults to "data")

#include <IL/il.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct TColor {
  double R, G, B, A;
};

// Pixels are stored top row first, as the image appears in the file.
struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;

  TColor &At(int x, int y) { return Pixels[size_t(y) * Width + x]; }
};

double Clamp01(double v) {
  return std::min(1.0, std::max(0.0, v));
}

double Mix(double a, double b, double k) {
  return a + (b - a) * k;
}

// 0 below edge0, 1 above edge1, with a smooth cubic step between.
double SmoothStep(double edge0, double edge1, double v) {
  double k = Clamp01((v - edge0) / (edge1 - edge0));
  return k * k * (3 - 2 * k);
}

// Distance of a pixel centre from the image centre, with the inscribed circle at 1.
double RadiusAt(int x, int y, int width, int height) {
  double u = (x + 0.5) / width * 2 - 1;
  double v = (y + 0.5) / height * 2 - 1;
  return std::sqrt(u * u + v * v);
}

// The sun: a white core turning yellow towards a soft-edged rim, clear outside the disc.
constexpr double SunDiscRadius = 0.62;
constexpr double SunEdgeWidth = 0.08;

TColor SunPixel(double r) {
  double toRim = Clamp01(r / SunDiscRadius);
  double yellow = toRim * toRim;
  double alpha = 1 - SmoothStep(SunDiscRadius - SunEdgeWidth, SunDiscRadius, r);
  return {1.0, Mix(1.0, 0.93, yellow), Mix(1.0, 0.70, yellow), alpha};
}

// The glow: warm white at full alpha over the sun's disc, so the scene's tint colours the disc
// evenly, then falling smoothly to 0 at ShineRadius, well inside the square, so the quad's edges
// never show. The scene draws the glow's quad twice the size of the sun's, about the same centre.
constexpr double ShineToSunSize = 2;
constexpr double ShineCoreRadius = SunDiscRadius / ShineToSunSize;
constexpr double ShineRadius = 0.9;

TColor ShinePixel(double r) {
  double k = Clamp01((ShineRadius - r) / (ShineRadius - ShineCoreRadius));
  return {1.0, 0.97, 0.90, k * k * k};
}

// The atmosphere shell's texture is uniform along s; along t it runs from one pole (t = 0)
// through the equator (t = 0.5) to the pole facing the eye (t = 1). The scene looks at the shell
// from close by, so its visible limb lies short of the equator, where the line of sight grazes
// it; faces past the limb are culled. Alpha is a faint veil over the disc that rises steeply to a
// bright rim as the point's apparent distance from the disc's centre nears the limb's. The
// profile is mirrored about t = 0.5, so both poles agree where repeat filtering joins them.
constexpr double ShellRadius = 1.01;
constexpr double EyeDistance = 5; // from the Earth's centre, as the scene's camera sits
constexpr double AtmosphereVeil = 0.04;
constexpr double AtmosphereRim = 1.0;
constexpr double AtmosphereRimWidth = 0.04;

// Apparent distance from the disc's centre of the shell point at polarAngle from the pole facing
// the eye, with the limb at 1.
double ApparentRadius(double polarAngle) {
  double limbAngle = std::acos(ShellRadius / EyeDistance);
  double angle = std::min(polarAngle, limbAngle);
  double slope = ShellRadius * std::sin(angle) / (EyeDistance - ShellRadius * std::cos(angle));
  double limbSlope = ShellRadius / std::sqrt(EyeDistance * EyeDistance - ShellRadius * ShellRadius);
  return slope / limbSlope;
}

TColor AtmospherePixel(double t) {
  double polarAngle = Pi * (0.5 - std::abs(t - 0.5));
  double rim = std::exp(-(1 - ApparentRadius(polarAngle)) / AtmosphereRimWidth);
  return {1.0, 1.0, 1.0, Mix(AtmosphereVeil, AtmosphereRim, rim)};
}

TImage RadialImage(int size, TColor (*pixel)(double)) {
  TImage image{size, size, std::vector<TColor>(size_t(size) * size)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      image.At(x, y) = pixel(RadiusAt(x, y, size, size));
  return image;
}

TImage RowImage(int width, int height, TColor (*pixel)(double)) {
  TImage image{width, height, std::vector<TColor>(size_t(width) * height)};
  for (int y = 0; y < height; ++y) {
    // The file's top row is the highest t, since the texture's first row is its bottom one.
    double t = 1 - (y + 0.5) / height;
    for (int x = 0; x < width; ++x)
      image.At(x, y) = pixel(t);
  }
  return image;
}

// Sparse faint stars on black. Positions and brightness are taken straight from the engine's
// output, whose sequence the standard fixes, rather than from distributions, whose algorithms
// differ between standard libraries.
constexpr std::uint32_t StarSeed = 20240501;
constexpr int StarCount = 600;

double UnitRandom(std::mt19937 &engine) {
  return engine() / 4294967296.0;
}

TImage StarSkyImage(int width, int height) {
  TImage image{width, height, std::vector<TColor>(size_t(width) * height, {0, 0, 0, 1})};
  std::mt19937 engine(StarSeed);
  for (int i = 0; i < StarCount; ++i) {
    int x = int(UnitRandom(engine) * width);
    int y = int(UnitRandom(engine) * height);
    // Most stars are barely visible; a few are brighter.
    double brightness = 0.15 + 0.5 * std::pow(UnitRandom(engine), 4);
    double warmth = UnitRandom(engine) - 0.5;
    image.At(x, y) = {brightness * (1 + 0.2 * warmth), brightness, brightness * (1 - 0.2 * warmth),
                      1};
  }
  return image;
}

std::uint8_t ToByte(double v) {
  return std::uint8_t(std::lround(Clamp01(v) * 255));
}

// The bytes DevIL expects: rows bottom first, since an image it is given starts at its lower
// left corner.
std::vector<std::uint8_t> BottomUpBytes(const TImage &image, int channels) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(image.Pixels.size() * channels);
  for (int y = image.Height - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width; ++x) {
      const TColor &c = image.Pixels[size_t(y) * image.Width + x];
      const double channel[] = {c.R, c.G, c.B, c.A};
      for (int i = 0; i < channels; ++i)
        bytes.push_back(ToByte(channel[i]));
    }
  }
  return bytes;
}

bool SaveImage(const TImage &image, bool withAlpha, const std::string &path) {
  int channels = withAlpha ? 4 : 3;
  std::vector<std::uint8_t> bytes = BottomUpBytes(image, channels);
  ILuint id = ilGenImage();
  ilBindImage(id);
  bool ok = ilTexImage(image.Width, image.Height, 1, ILubyte(channels),
                       withAlpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE, bytes.data()) &&
            ilSaveImage(path.c_str());
  ilDeleteImage(id);
  return ok;
}

// The library's TGA writer puts values that vary from run to run into the header's x and y
// origin (bytes 8 to 11); an image meant to stand alone has them at 0.
constexpr std::streamoff TargaOriginOffset = 8;

bool ClearTargaOrigin(const std::string &path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const char zeros[4] = {};
  file.seekp(TargaOriginOffset);
  file.write(zeros, sizeof zeros);
  return bool(file);
}

struct TOutput {
  const char *Name;
  bool WithAlpha;
  TImage (*Make)();
  // Run on the saved file, when the format needs it.
  bool (*Fixup)(const std::string &path);
};

const TOutput Outputs[] = {
    {"sun.png", true, [] { return RadialImage(256, SunPixel); }, nullptr},
    {"shine.png", true, [] { return RadialImage(256, ShinePixel); }, nullptr},
    {"atmosphere.png", true, [] { return RowImage(16, 512, AtmospherePixel); }, nullptr},
    {"sky.tga", false, [] { return StarSkyImage(512, 256); }, ClearTargaOrigin},
};

} // namespace

int main(int argc, char **argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [DIR]\n", argv[0]);
    return 2;
  }
  std::string dir = argc == 2 ? argv[1] : "data";
  ilInit();
  ilEnable(IL_FILE_OVERWRITE);
  // Uncompressed, so the scene's loader check can verify the file holds all its pixels.
  ilSetInteger(IL_TGA_RLE, IL_FALSE);
  int failures = 0;
  for (const TOutput &output : Outputs) {
    std::string path = dir + "/" + output.Name;
    bool saved = SaveImage(output.Make(), output.WithAlpha, path) &&
                 (output.Fixup == nullptr || output.Fixup(path));
    if (!saved) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
