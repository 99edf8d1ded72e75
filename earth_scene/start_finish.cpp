#include "scene00.h"

#include "demo.h"
#include "mouse_input.h"
#include "star_list.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

namespace {

constexpr double FieldOfView = 45.0;
constexpr float EarthTilt = 23.45f;
constexpr float SunX = 49;

constexpr GLfloat BlackAmbient[] = {0, 0, 0, 1};
constexpr GLfloat AtmosphereDiffuse[] = {0.07f, 0.09f, 0.98f, 0.7f};
constexpr GLfloat WhiteDiffuse[] = {1, 1, 1, 1};
constexpr GLfloat White[] = {1, 1, 1, 1};

struct TQuadCorner {
  GLfloat S, T, Y, Z;
};

// Counter-clockwise seen from -X, so the quad faces the Earth and survives back-face culling.
constexpr TQuadCorner SunQuadCorners[] = {
    {0, 0, -1, 1}, {1, 0, 1, 1}, {1, 1, 1, -1}, {0, 1, -1, -1}};

// The lists' fixed ids, in the order Finish deletes them.
constexpr GLuint TScene00::*ListFields[] = {&TScene00::ListAtmosphere, &TScene00::ListEarth,
                                            &TScene00::ListSun,        &TScene00::ListShine,
                                            &TScene00::ListSky,        &TScene00::ListStars};

void SetGLState() {
  glEnable(GL_TEXTURE_2D);
  glShadeModel(GL_SMOOTH);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHT0);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMaterialfv(GL_FRONT, GL_AMBIENT, BlackAmbient);
}

void CompileAtmosphere(GLuint list, GLUquadric *quadric, GLuint texture) {
  glNewList(list, GL_COMPILE);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, AtmosphereDiffuse);
  glBindTexture(GL_TEXTURE_2D, texture);
  gluSphere(quadric, 1.01, 64, 64);
  glEndList();
}

// The globe turns about Y by the axial tilt; the opposite turn restores the matrix.
void CompileEarth(GLuint list, GLUquadric *quadric, GLuint texture) {
  glNewList(list, GL_COMPILE);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, WhiteDiffuse);
  glBindTexture(GL_TEXTURE_2D, texture);
  glRotatef(EarthTilt, 0, 1, 0);
  gluSphere(quadric, 1.0, 64, 64);
  glRotatef(-EarthTilt, 0, 1, 0);
  glEndList();
}

// An unlit textured square in the plane x = 49, facing the Earth. With no colour it is drawn in
// whatever colour is current, which lets the glow be tinted per frame.
void CompileSunQuad(GLuint list, GLuint texture, GLfloat halfSize, const GLfloat *colour) {
  glNewList(list, GL_COMPILE);
  glDisable(GL_LIGHTING);
  if (colour)
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTranslatef(SunX, 0, 0);
  glBegin(GL_QUADS);
  for (const TQuadCorner &corner : SunQuadCorners) {
    glTexCoord2f(corner.S, corner.T);
    glVertex3f(0, corner.Y * halfSize, corner.Z * halfSize);
  }
  glEnd();
  glTranslatef(-SunX, 0, 0);
  glEnable(GL_LIGHTING);
  glEndList();
}

void CompileSky(GLuint list, GLUquadric *quadric) {
  glNewList(list, GL_COMPILE);
  gluSphere(quadric, 10.0, 16, 16);
  glEndList();
}

} // namespace

void TScene00::Start() {
  Running = true;
  Demo->Set3D(FieldOfView);
  SetGLState();

  GLUquadric *quadric = gluNewQuadric();
  gluQuadricTexture(quadric, GL_TRUE);
  gluQuadricOrientation(quadric, GLU_OUTSIDE);
  glEnable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);

  ListAtmosphere = 1;
  CompileAtmosphere(ListAtmosphere, quadric, TexAtmosphere);
  ListEarth = 2;
  CompileEarth(ListEarth, quadric, TexEarth);
  ListSun = 3;
  CompileSunQuad(ListSun, TexSun, 5, White);
  ListShine = 4;
  CompileSunQuad(ListShine, TexShine, 10, nullptr);
  ListSky = 5;
  gluQuadricOrientation(quadric, GLU_INSIDE);
  CompileSky(ListSky, quadric);
  ListStars = 6;
  CompileStarList(ListStars);
  gluDeleteQuadric(quadric);

  // A screen saver's view turns by itself alone.
  if (TurnRate == 0) {
    glutMouseFunc(MouseProc);
    glutMotionFunc(MotionProc);
  }
  LastTurnTime = -1;
  Yaw = -30;
  Pitch = 15;
  MouseX = NoDrag;
  MouseY = NoDrag;
}

void TScene00::Finish() {
  for (GLuint TScene00::*list : ListFields)
    glDeleteLists(this->*list, 1);
  glutMotionFunc(nullptr);
}
