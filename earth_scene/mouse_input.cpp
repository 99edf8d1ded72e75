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
  scene.Yaw += DragStep(x - scene.MouseX, glutGet(GLUT_WINDOW_WIDTH));
  scene.Pitch += DragStep(y - scene.MouseY, glutGet(GLUT_WINDOW_HEIGHT));
  scene.Yaw = WrapAngle(scene.Yaw);
  scene.Pitch = WrapAngle(scene.Pitch);
  scene.MouseX = x;
  scene.MouseY = y;
  scene.SunDistance = SunDistanceOf(scene.Yaw, scene.Pitch);
  Glare = GlareAt(scene.SunDistance, Glare);
}
