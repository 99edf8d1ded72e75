#include "format_checks.h"
#include "image_check.h"

#include <algorithm>

// What loading an image through DevIL, ILUT and the GL takes, measured on llvmpipe for every kind
// of image with tools/image_corpus/measure-image-set (its README; 15 cores, load average 11-15).
//
// Memory. DevIL decodes into its image (ImageBytes a pixel: a byte a sample, two for 16-bit PNG;
// a palette image keeps its indices, a byte a pixel). ILUT turns a palette image into an RGB or
// RGBA copy, flips an image whose first row is the top (every PNG and JPEG, top-left TGAs) into a
// new buffer, and hands the result to the GL, whose texture (Mesa's own copy: 4 bytes a pixel for
// colour at any depth, 1 for grey, 2 for grey+alpha) stays. libjpeg holds a progressive file's
// coefficients (128 bytes a block) while it decodes, before DevIL frees the last load's image. So
// a load's peak is the largest of twice the image, the image with its converted copy and the
// texture, and the image with the coefficients; the texture stays, and DevIL's image until the
// next load. The file is not held: DevIL reads it through a small buffer. Bytes a pixel at the
// peak / kept after the load, the same at 8192x8192 and at the limits:
//   PNG  grey 2/2, grey+tRNS and grey+alpha 4/4, RGB 7/7, RGBA and RGB+tRNS 8/8, 16-bit grey
//        4/3, grey+alpha 8/6, RGB 12/10, RGBA 16/12, palette 8/5, palette+tRNS 9/5
//   JPEG grey 2/2, RGB 7/7, progressive grey 3/2, RGB 4:2:0 7/7, RGB 4:4:4 9/7
//   TGA  grey 2/2, 15/16-bit and 24-bit 7/7, 32-bit 8/8, colour-mapped 8/5 (24-bit map) and
//        9/5 (32-bit map), the same run-length encoded and at any origin
//
// Time, a pixel, with the Earth map's content enlarged to 8192x8192 (PNG rows all marked Paeth,
// the slowest filter to undo): PNG 13 ns grey, 22 grey+alpha, 34 RGB, 43 RGBA, 25 palette (with
// tRNS too), 27 / 55 / 90 / 106 ns for 16-bit grey / grey+alpha / RGB / RGBA: up to 15 ns a byte
// of DevIL's image, and ILUT's palette conversion. JPEG 6 ns grey, 14-16 ns RGB; each block of
// each scan 70-120 ns more (progressive RGB 29-37 ns a pixel). TGA 2-3 ns a byte, 5 run-length
// encoded; colour-mapped 16-18 ns a pixel, 16-bit 16 ns. The check decodes a palette image whose
// PLTE has fewer entries than its indices can name at 3-8 ns a pixel. The constants below lie
// above every figure measured.
//
// At the limits, alone: palette+tRNS PNG 16384x9100 and colour-mapped RLE TGA (32-bit map)
// 16384x9100, 1349 MiB at the peak; RLE RGBA TGA 16384x10240, 1350 MiB; baseline RGB JPEG
// 16384x11700, 1350 MiB, 2.1 s; 8-bit RGBA PNG
// 16384x8580 and 16-bit RGBA PNG 8192x8580, 1142 MiB (time binds them: 8192x8192 16-bit RGBA of
// real content loads in 6.3-7.1 s). Sets: three 8192x8000 RLE RGBA TGAs 1070 MiB, 3.5 s (a fourth
// is refused); 16-bit RGB and progressive RGB JPEG at 8192x8192 with the small images, 902 MiB,
// 6.7 s; progressive 4:4:4 JPEG, palette+tRNS PNG, RLE colour-mapped and RLE RGB TGAs at
// 8192x8192, 1286 MiB, 5.6 s (a fifth, 16-bit grey, is refused). The process itself holds 70 MiB
// with a small window, up to 170 MiB with a 3840x2160 one.
//
// The real large set, a 16384x8192 Earth map (baseline or progressive JPEG), an 8192x4096 sky
// TGA and small sun, shine and atmosphere PNGs, loads in 2.2-3.0 s with 966 MiB at the peak.

namespace {

constexpr uint64_t NsPerImageByte[] = {16, 6, 4, 6}; // by decoder: PNG, JPEG, TGA, run-length TGA
constexpr uint64_t NsPerConvertedPixel = 14;         // ILUT's palette conversion
constexpr uint64_t NsPerWidenedPixel = 14;           // DevIL's 16-bit TGA to 24 bits
constexpr uint64_t NsPerBlockScan = 120;
constexpr uint64_t NsPerCheckedPixel = 8;

// The five images together: within this peak on top of the process's own (70 to 170 MiB,
// with the window), within 1.5 GiB; within this time, within 10 s with the program's start.
#ifdef __EMSCRIPTEN__
// In a browser tab the images and their copies live in the program's WebAssembly memory, which
// grows to 4 GiB at most and which browsers on small devices seldom grant whole, and the textures
// in the browser's WebGL beside the page: a quarter of the 4 GiB.
constexpr uint64_t BudgetBytes = uint64_t(1) << 30; // 1 GiB
#else
constexpr uint64_t BudgetBytes = uint64_t(5) << 28; // 1.25 GiB
#endif
constexpr uint64_t BudgetNanoseconds = 9'000'000'000;

} // namespace

TImageCost CostOfLoad(uint64_t pixels, const TLoadShape &shape) {
  TImageCost cost;
  cost.Pixels = pixels;
  cost.ImageBytes = pixels * shape.ImageBytes;
  cost.TextureBytes = pixels * shape.TextureBytes;
  cost.PeakBytes = std::max({2 * cost.ImageBytes,
                             cost.ImageBytes + pixels * shape.ConvertedBytes + cost.TextureBytes,
                             cost.ImageBytes + shape.DecoderBytes});
  cost.Nanoseconds = cost.ImageBytes * NsPerImageByte[shape.Decoder] +
                     (shape.ConvertedBytes ? pixels * NsPerConvertedPixel : 0) +
                     (shape.Widened ? pixels * NsPerWidenedPixel : 0) +
                     shape.BlockScans * NsPerBlockScan + shape.CheckedPixels * NsPerCheckedPixel;
  return cost;
}

bool TImageBudget::Admit(const char *path, int maxTextureSize) {
  TImageCost cost;
  if (!CheckImageFile(path, maxTextureSize, cost) ||
      Textures + LastImage + cost.PeakBytes > BudgetBytes ||
      Nanoseconds + cost.Nanoseconds > BudgetNanoseconds)
    return false;
  Textures += cost.TextureBytes;
  LastImage = cost.ImageBytes;
  Nanoseconds += cost.Nanoseconds;
  return true;
}
