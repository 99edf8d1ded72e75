#include "window_system.h"

#include <GL/freeglut.h>

// What both desktop systems, X11 and Windows, leave to freeglut and the system's GL.

void RequestFullScreen() {
  glutFullScreen();
}

void WatchWindowClose(void (*closeProc)()) {
  glutCloseFunc(closeProc);
}

void FinishFrame() {
  glFinish();
}
