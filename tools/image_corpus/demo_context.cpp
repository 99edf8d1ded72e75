/*
 * Opens the window before any ILUT or GL call, since glutCreateWindow makes the context current
 * that the renderer set-up and the size query need.
 */
#include "demo_context.h"

#include <GL/freeglut.h>
#include <IL/il.h>
#include <IL/ilut.h>

#include <string>

int MakeDemoContext(const char *name) {
  int argc = 1;
  std::string program = name;
  char *argv[] = {program.data(), nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(64, 64);
  glutCreateWindow(name);
  ilInit();
  ilutRenderer(ILUT_OPENGL);
  ilutEnable(ILUT_OPENGL_CONV);
  GLint maxTextureSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  return maxTextureSize;
}
