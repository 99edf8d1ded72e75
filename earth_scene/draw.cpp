#include "scene00.h"

#include "demo.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float CameraDistance = 5;
constexpr GLfloat SunLightPosition[] = {50, 0, 0, 0};
constexpr GLfloat GlowTint[] = {0.75f, 0.71f, 0.29f};
// The glow's opacity over the glare's.
constexpr double GlowPerGlare = 3;

struct TOverlayCorner {
  GLfloat X, Y;
};

// Counter-clockwise seen from the eye, at distance 1 in front of it; x is stretched by
// GlareHalfWidth.
constexpr TOverlayCorner GlareCorners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// Turns the scene about the Earth's centre, 5 in front of the eye; the fixed -90 degrees about x
// makes the globe's polar axis point up the screen.
void SetCamera(double pitch, double yaw) {
  glLoadIdentity();
  glTranslatef(0, 0, -CameraDistance);
  glRotatef(pitch, 1, 0, 0);
  glRotatef(yaw, 0, 1, 0);
  glRotatef(-90, 1, 0, 0);
}

// The shell skips the view rotations, so its polar axis always points at the eye and its
// texture rim stays at the visible limb. The light, held in eye coordinates, still comes from the
// sun.
void DrawAtmosphere(GLuint list) {
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0, 0, -CameraDistance);
  glCallList(list);
  glPopMatrix();
}

// Without the depth test the glow shows over the Earth too when the sun is behind its edge.
void DrawGlow(GLuint list, double glare) {
  glDisable(GL_DEPTH_TEST);
  glColor4f(GlowTint[0], GlowTint[1], GlowTint[2], GlowPerGlare * glare);
  glCallList(list);
  glEnable(GL_DEPTH_TEST);
}

// Half the width of the view at distance 1 is aspect x tan(fov / 2), and half its height
// tan(fov / 2) < 1. The quad keeps its x corners at -1 and 1 while they reach past the view's
// sides (up to an aspect of 1 + sqrt 2 at 45 degrees), and reaches the sides of wider views.
GLfloat GlareHalfWidth(double fieldOfView) {
  return GLfloat(std::max(1.0, WindowAspect() * std::tan(fieldOfView * M_PI / 360)));
}

// White over the whole picture; texture 0 has no image, so GL draws the quad untextured.
void DrawGlareOverlay(double glare, GLfloat halfWidth) {
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_LIGHTING);
  glBegin(GL_QUADS);
  glColor4f(1, 1, 1, glare);
  for (const TOverlayCorner &corner : GlareCorners)
    glVertex3f(corner.X * halfWidth, corner.Y, -1);
  glEnd();
}

} // namespace

void TScene00::Draw() {
  if (TurnRate != 0)
    TurnByItself();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SetCamera(Pitch, Yaw);
  glLightfv(GL_LIGHT0, GL_POSITION, SunLightPosition);
  glCallList(ListStars);
  glCallList(ListEarth);
  glCallList(ListSun);
  DrawAtmosphere(ListAtmosphere);
  DrawGlow(ListShine, Glare);
  DrawGlareOverlay(Glare, GlareHalfWidth(Demo->Fov));
}
