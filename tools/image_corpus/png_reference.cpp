/*
 * Decodes a PNG row by row through libpng, bringing each colour type to four bytes a pixel, and
 * turns a libpng error into a false return by jumping back into the decoder.
 */
#include "png_reference.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

void ErrorProc(png_structp png, png_const_charp) {
  // libpng's error handler must not return; this lands at the setjmp in DecodePngWithLibpng, which
  // frees the structs.
  png_longjmp(png, 1);
}

void WarningProc(png_structp, png_const_charp) {}

} // namespace

bool DecodePngWithLibpng(const std::string &path, int &width, int &height,
                         std::vector<uint8_t> &rgba) {
  const std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file)
    return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorProc, WarningProc);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  // Lifts libpng's default caps on width and height, so that large dimensions alone do not get a
  // file refused.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_init_io(png, file.get());
  png_read_info(png, info);
  png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  width = int(png_get_image_width(png, info));
  height = int(png_get_image_height(png, info));
  const size_t stride = size_t(width) * 4;
  rgba.assign(stride * size_t(height), 0);
  // An interlaced file takes 7 passes, any other 1; each pass fills in more of the same rows, so
  // the buffer is kept between passes.
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < height; ++y)
      png_read_row(png, rgba.data() + size_t(y) * stride, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
