#include "image_check.h"

namespace {

// The five images together. A large real set, a 16384x8192 Earth map, an 8192x4096 sky and small
// sun, glow and atmosphere images, is 168 M pixels and 0.5 to 1.2 GiB of files, decoded images
// and coefficients; through DevIL, ILUT and the GL it loads in 2 to 4 s with 0.97 GB at the peak.
// A pixel takes 14 to 44 ns there (8-bit JPEG to 16-bit PNG), a block in a scan up to 70 ns
// (refinement scans over all 63 coefficients). At these limits the worst sets measured take 7 s
// and 1.6 GB (16-bit PNGs), 3.5 s and 1.1 GB (three 8192x8000 RGBA TGAs), 3 s (the most scans).
constexpr TImageCost Budget = {uint64_t(3) << 26, uint64_t(3) << 29, uint64_t(1) << 25};

bool FitsBudget(const TImageCost &spent, const TImageCost &cost) {
  return spent.Pixels + cost.Pixels <= Budget.Pixels && spent.Bytes + cost.Bytes <= Budget.Bytes &&
         spent.BlockScans + cost.BlockScans <= Budget.BlockScans;
}

} // namespace

bool TImageBudget::Admit(const char *path, int maxTextureSize) {
  TImageCost cost;
  if (!CheckImageFile(path, maxTextureSize, cost) || !FitsBudget(Spent, cost))
    return false;
  Spent.Pixels += cost.Pixels;
  Spent.Bytes += cost.Bytes;
  Spent.BlockScans += cost.BlockScans;
  return true;
}
