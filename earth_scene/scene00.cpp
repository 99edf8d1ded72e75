#include "scene00.h"

#include "image_check.h"
#include "shutdown.h"
#include "window_system.h"

#include <IL/il.h>
#include <IL/ilut.h>

#include <cstdio>
#include <string>

TScene00 *Scene = nullptr;
double Glare = 0;

namespace {

struct TTextureFile {
  GLuint TScene00::*Field;
  const char *Path;
};

// In load order, which is also the order of deletion. DATA_FOLDER is the images' folder with the
// platform's separator, data/ or data\ (given by the build).
constexpr TTextureFile TextureFiles[] = {
    {&TScene00::TexAtmosphere, DATA_FOLDER "atmosphere.png"},
    {&TScene00::TexEarth, DATA_FOLDER "earth.jpg"},
    {&TScene00::TexSun, DATA_FOLDER "sun.png"},
    {&TScene00::TexShine, DATA_FOLDER "shine.png"},
    {&TScene00::TexSky, DATA_FOLDER "sky.tga"},
};

GLint MaxTextureSize() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

// The image library's texture name for path, or 0 when the file cannot be used or would take more
// than is left of the five images' budget.
GLuint LoadTexture(const char *path, TImageBudget &budget) {
  if (!budget.Admit(path, MaxTextureSize()))
    return 0;
  return ilutGLLoadImage(const_cast<char *>(path));
}

} // namespace

TScene00::TScene00() {
  TImageBudget budget;
  for (const TTextureFile &file : TextureFiles) {
    this->*file.Field = LoadTexture(file.Path, budget);
    if (this->*file.Field == 0) {
      const std::string line = std::string("Error loading image: ") + file.Path;
      std::printf("%s\n", line.c_str());
      ShowErrorLine(line.c_str());
      Shutdown(1);
    }
  }
}

TScene00::~TScene00() {
  for (const TTextureFile &file : TextureFiles)
    glDeleteTextures(1, &(this->*file.Field));
}

void StartEarthScene() {
  Scene = new TScene00;
}

void StopEarthScene() {
  delete static_cast<TScene *>(Scene);
}
