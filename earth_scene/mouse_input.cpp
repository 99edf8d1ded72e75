#include "mouse_input.h"

#include "scene00.h"
#include "view_control.h"

#include <GL/freeglut.h>

void MouseProc(int button, int state, int x, int y) {
  if (button != GLUT_LEFT_BUTTON)
    return;
  if (state == GLUT_DOWN) {
    Scene->MouseX = x;
    Scene->MouseY = y;
  } else {
    Scene->MouseX = NoDrag;
    Scene->MouseY = NoDrag;
  }
}

// Only MouseX marks a drag, so a motion reported just left of the window (x = -1) ends it.
void MotionProc(int x, int y) {
  TScene00 &scene = *Scene;
  if (scene.MouseX == NoDrag)
    return;
  const double yawStep = DragStep(x - scene.MouseX, glutGet(GLUT_WINDOW_WIDTH));
  const double pitchStep = DragStep(y - scene.MouseY, glutGet(GLUT_WINDOW_HEIGHT));
  scene.MouseX = x;
  scene.MouseY = y;
  TurnView(scene, yawStep, pitchStep);
}
