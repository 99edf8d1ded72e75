#include "saver_input.h"

#include "shutdown.h"

#include <GL/freeglut.h>

#include <cstdlib>

namespace {

// Moves up to this many pixels in either direction are the pointer's jitter, not the user's.
constexpr int StillPixels = 4;

bool PointerSeen = false;
int FirstX = 0, FirstY = 0;

} // namespace

void WatchSaverInput() {
  glutKeyboardFunc(EndSaverOnKey);
  glutSpecialFunc(EndSaverOnSpecialKey);
  glutMouseFunc(EndSaverOnButton);
  glutMotionFunc(EndSaverOnMotion);
  glutPassiveMotionFunc(EndSaverOnMotion);
}

void EndSaverOnKey(unsigned char, int, int) {
  Shutdown(0);
}

void EndSaverOnSpecialKey(int, int, int) {
  Shutdown(0);
}

void EndSaverOnButton(int, int, int, int) {
  Shutdown(0);
}

void EndSaverOnMotion(int x, int y) {
  if (!PointerSeen) {
    PointerSeen = true;
    FirstX = x;
    FirstY = y;
    return;
  }
  if (std::abs(x - FirstX) > StillPixels || std::abs(y - FirstY) > StillPixels)
    Shutdown(0);
}
