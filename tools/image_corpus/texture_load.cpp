/*
 * Times one DevIL load into an OpenGL texture, then reports it as a text line followed by raw
 * pixels. LoadAndReport brackets the load with the memory probe, then binds the texture, which the
 * size queries, glGetTexImage and SampleAsDrawn all rely on. A failed load still gives a line,
 * ending in "- 0 0", with no pixels after it.
 */
#include "texture_load.h"

#include <GL/freeglut.h>
#include <IL/il.h>
#include <IL/ilut.h>

#include <chrono>
#include <vector>

namespace {

using TPixels = std::vector<uint8_t>;

std::string FormatName(ILint format) {
  static const struct {
    ILint Format;
    const char *Name;
  } Names[] = {
      {IL_COLOUR_INDEX, "index"}, {IL_RGB, "RGB"},     {IL_RGBA, "RGBA"},          {IL_BGR, "BGR"},
      {IL_BGRA, "BGRA"},          {IL_LUMINANCE, "L"}, {IL_LUMINANCE_ALPHA, "LA"}, {IL_ALPHA, "A"}};
  for (const auto &entry : Names)
    if (entry.Format == format)
      return entry.Name;
  // A format outside the table keeps its number, so 9999 would give "format9999".
  return "format" + std::to_string(format);
}

// glGetTexImage returns a luminance texture's L in red alone and an intensity texture's I in red
// alone; drawing samples them as (L, L, L, A) and (I, I, I, I). Makes the pixels what is drawn.
void SampleAsDrawn(TPixels &rgba) {
  GLint luminance = 0, intensity = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_LUMINANCE_SIZE, &luminance);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTENSITY_SIZE, &intensity);
  if (!luminance && !intensity)
    return;
  // A pixel read back as (90, 0, 0, 255) becomes (90, 90, 90, 255) for luminance, whose alpha
  // stands as read, and (90, 90, 90, 90) for intensity.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i + 1] = rgba[i + 2] = rgba[i];
    if (intensity)
      rgba[i + 3] = rgba[i];
  }
}

} // namespace

void LoadAndReport(const std::string &path, const TMemoryProbe &memory, std::FILE *out) {
  memory.BeforeLoad();
  const auto start = std::chrono::steady_clock::now();
  const GLuint texture = ilutGLLoadImage(const_cast<char *>(path.c_str()));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Asked before the pixels are read back, so the buffer allocated for them below does not count
  // towards the load's peak.
  const uint64_t extraBytes = memory.ExtraBytesAfterLoad();

  GLint width = 0, height = 0;
  if (texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  }
  // IL_IMAGE_BPC is in bytes a channel, so an RGB image with 2 of them is reported as "RGB/16bit".
  const std::string format = !texture ? "-"
                                      : FormatName(ilGetInteger(IL_IMAGE_FORMAT)) + "/" +
                                            std::to_string(ilGetInteger(IL_IMAGE_BPC) * 8) + "bit";
  std::fprintf(out, "%d %.6f %llu %s %d %d\n", texture ? 1 : 0, seconds,
               (unsigned long long)extraBytes, format.c_str(), width, height);
  if (width > 0 && height > 0) {
    TPixels rows(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    SampleAsDrawn(rows);
    std::fwrite(rows.data(), 1, rows.size(), out);
  }
  std::fflush(out);
}
