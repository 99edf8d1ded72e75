#pragma once

// The web build's GLUT is Emscripten's, whose header is GL/glut.h; the program calls nothing of
// what freeglut adds.
#include <GL/glut.h>
