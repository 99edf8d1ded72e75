#pragma once

// The web build's GLUT is Emscripten's, whose header is GL/glut.h. Of what freeglut adds the
// driver calls glutCloseFunc alone, which the web platform file defines, with glutFullScreen.
#include <GL/glut.h>

#ifdef __cplusplus
extern "C" {
#endif

void glutCloseFunc(void (*callback)(void));

#ifdef __cplusplus
}
#endif
