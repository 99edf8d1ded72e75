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
  const char *Name;
};

// In load order, which is also the order of deletion. The files are in data/ below the working
// directory.
constexpr TTextureFile TextureFiles[] = {
    {&TScene00::TexAtmosphere, "atmosphere.png"},
    {&TScene00::TexEarth, "earth.jpg"},
    {&TScene00::TexSun, "sun.png"},
    {&TScene00::TexShine, "shine.png"},
    {&TScene00::TexSky, "sky.tga"},
};

std::string DataPath(const char *name) {
  return std::string("data") + PathSeparator + name;
}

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
    const std::string path = DataPath(file.Name);
    this->*file.Field = LoadTexture(path.c_str(), budget);
    if (this->*file.Field == 0) {
      const std::string line = "Error loading image: " + path;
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
