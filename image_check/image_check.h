#pragma once

#include <cstdint>

// Checks image files before they are handed to the image library (DevIL: 1.7.8 on Linux, 1.8.0 in
// the Windows and web builds, checked alike), which decodes some files wrongly, hangs or crashes
// on others, and spends minutes or gigabytes on some small ones. The file is read as the decoder
// will read it: PNG and JPEG headers through libpng and libjpeg, the libraries DevIL decodes
// with. Never blocks: only a regular file is opened.

// What loading one image through DevIL, ILUT and the GL takes, as measured for each kind of image
// (image_budget.cpp has the figures).
struct TImageCost {
  uint64_t Pixels = 0;
  uint64_t ImageBytes = 0;   // DevIL's image, which stays until the next load replaces it
  uint64_t TextureBytes = 0; // the texture the GL keeps, which stays
  uint64_t PeakBytes = 0;    // all the load holds at its peak, the image and texture included
  uint64_t Nanoseconds = 0;  // the load, and the check's own decoding
};

// A cost that no load reaches.
constexpr TImageCost NoCostLimit = {UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX};

// True when the file may be handed to DevIL: its extension (png, jpg, jpeg or tga, in any case:
// the one DevIL picks its decoder by) matches a well-formed file of that kind that DevIL decodes
// correctly, 1 to maxTextureSize pixels per side, with no size DevIL computes in 32 bits wrapping.
bool ImageFileLooksLoadable(const char *path, int maxTextureSize);

// The same check, telling what loading the file takes when it passes. A PNG whose peak or time
// goes beyond room before its image data is counted is refused before the check inflates that
// data, which takes seconds for gigabytes.
bool CheckImageFile(const char *path, int maxTextureSize, TImageCost &cost,
                    const TImageCost &room = NoCostLimit);

// The five images of the scene, loaded one after another: each must pass ImageFileLooksLoadable,
// and together they may take no more than about 9 s, and at no load more than the platform's
// memory budget (1.25 GiB on the desktop, 1 GiB in a browser; image_budget.cpp): what the loads
// before it keep (their textures, the last one's DevIL image) and its own peak. A real set of
// images (a 16384x8192 Earth map and an 8192x4096 sky) fits.
class TImageBudget {
public:
  // True when the file passes and its cost fits in what is left, which it then takes.
  bool Admit(const char *path, int maxTextureSize);

private:
  uint64_t Textures = 0;  // the textures of the images admitted so far
  uint64_t LastImage = 0; // DevIL's image of the last one
  uint64_t Nanoseconds = 0;
};
