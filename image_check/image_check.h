#pragma once

#include <cstdint>

// Checks image files before they are handed to the image library (DevIL 1.7.8), which decodes
// some files wrongly, hangs or crashes on others, and spends minutes or gigabytes on some small
// ones. The file is read as the decoder will read it: PNG and JPEG headers through libpng and
// libjpeg, the libraries DevIL decodes with. Never blocks: only a regular file is opened.

// What DevIL and the GL texture path spend on one image.
struct TImageCost {
  uint64_t Pixels = 0;     // converted, copied and uploaded once each
  uint64_t Bytes = 0;      // the file, the decoded image as DevIL keeps it, libjpeg's coefficients
  uint64_t BlockScans = 0; // JPEG: blocks decoded summed over the scans, each pass a block costs
};

// True when the file may be handed to DevIL: its extension (png, jpg, jpeg or tga, in any case:
// the one DevIL picks its decoder by) matches a well-formed file of that kind that DevIL decodes
// correctly, 1 to maxTextureSize pixels per side, with no size DevIL computes in 32 bits wrapping.
bool ImageFileLooksLoadable(const char *path, int maxTextureSize);

// The same check, telling what loading the file takes when it passes.
bool CheckImageFile(const char *path, int maxTextureSize, TImageCost &cost);

// The five images of the scene together: each must pass ImageFileLooksLoadable, and together
// they may take no more than a few seconds and about a gigabyte beyond what a real set of images
// (a 16384x8192 Earth map and an 8192x4096 sky) needs.
class TImageBudget {
public:
  // True when the file passes and its cost fits in what is left, which it then takes.
  bool Admit(const char *path, int maxTextureSize);

private:
  TImageCost Spent;
};
