#include "demo.h"

#include "saver_input.h"
#include "shutdown.h"
#include "window_system.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <IL/il.h>
#include <IL/ilut.h>

#include <algorithm>
#include <cmath>

TDemo *Demo = nullptr;

namespace {

constexpr char DefaultTitle[] = "Just a little demo =)";
constexpr unsigned FpsIntervalMs = 1000;
constexpr unsigned char EscKey = 27;
constexpr double Pi = 3.14159265358979323846;

int WindowWidth() {
  return glutGet(GLUT_WINDOW_WIDTH);
}
int WindowHeight() {
  return glutGet(GLUT_WINDOW_HEIGHT);
}

bool IsValidScene(int32_t index) {
  return index >= 0 && size_t(index) < Demo->Scenes.size();
}

// A window made at the screen's size and origin, rather than at GLUT's default 300 x 300, never
// shows small and decorated under a window manager before it turns full screen, and without a
// window manager it covers the screen exactly.
void RequestScreenSizedWindow() {
  glutInitWindowPosition(0, 0);
  const int width = glutGet(GLUT_SCREEN_WIDTH);
  const int height = glutGet(GLUT_SCREEN_HEIGHT);
  glutInitWindowSize(width, height);
}

// Ends the program with 0 when index has run past the list, and starts that scene otherwise.
void StartScene(int32_t index) {
  if (!IsValidScene(index))
    Shutdown(0);
  Demo->Scenes[index]->Start();
}

// The field of view is vertical, as gluPerspective takes it, in a window wider than tall. A window
// taller than wide would see only a narrow slice of the scene through it: there it is horizontal
// instead, what a square window sees across, and the vertical one follows from the aspect.
double VerticalFov(double fov, double aspect) {
  if (aspect >= 1)
    return fov;
  const double halfTangent = std::tan(fov / 2 * Pi / 180) / aspect;
  return 2 * std::atan(halfTangent) * 180 / Pi;
}

} // namespace

TDemo::TDemo(int &argc, char **argv, const TSaverOptions &saver) {
  if (saver.Saver)
    WatchForHostRequests();
  Title = DefaultTitle;
  PrepareConsole();
  glutInit(&argc, argv);
  // GLUT's own exit handler destroys the window and calls CloseProc; that must do nothing then.
  MarkShutdownAtExit();
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
  RequestScreenSizedWindow();
  glutCreateWindow(Title);
  CompleteWindow();
  IdentifyWindow(argv[0]);
  if (saver.Saver)
    EmbedInHostWindow(saver.HostWindow);
  else
    RequestFullScreen();
  GiveWindowBlackBackground();
  ilInit();
  ilutRenderer(ILUT_OPENGL);
  ilutEnable(ILUT_OPENGL_CONV);
  glutKeyboardFunc(KeyboardProc);
  if (saver.EndsOnInput)
    WatchSaverInput();
  glutDisplayFunc(DisplayProc);
  glutIdleFunc(saver.Saver ? SaverIdleProc : IdleProc);
  glutTimerFunc(FpsIntervalMs, FpsTimerProc, -1);
  WatchWindowClose(CloseProc);
}

void TDemo::SetTitle(const char *title) {
  Title = title;
  ShowWindowTitle(Title);
}

void TDemo::AddScene(TScene &scene) {
  Scenes.push_back(&scene);
}

void TDemo::Run() {
  Current = -1;
  FrameCount = 0;
  Set2D();
  glutMainLoop();
}

void TDemo::Set2D() {
  glutReshapeFunc(Reshape2D);
  Reshape2D(WindowWidth(), WindowHeight());
}

void TDemo::Set3D(double fov) {
  Fov = fov;
  glutReshapeFunc(Reshape3D);
  Reshape3D(WindowWidth(), WindowHeight());
}

void StartDriver(int &argc, char **argv, const TSaverOptions &saver) {
  Demo = new TDemo(argc, argv, saver);
}

void StopDriver() {
  delete Demo;
}

void KeyboardProc(unsigned char key, int, int) {
  if (key == EscKey)
    Shutdown(0);
}

// Until the first idle pass no scene is current: the window then shows its own black background,
// which the X server paints without any GL work that would delay the first scene's frame.
void DisplayProc() {
  if (!IsValidScene(Demo->Current))
    return;
  Demo->Scenes[Demo->Current]->Draw();
  FinishFrame();
  glutSwapBuffers();
}

void IdleProc() {
  TDemo &demo = *Demo;
  if (demo.Current < 0)
    StartScene(++demo.Current);
  if (!demo.Scenes[demo.Current]->Running) {
    demo.Scenes[demo.Current]->Finish();
    StartScene(++demo.Current);
  }
  glutPostRedisplay();
  ++demo.FrameCount;
}

// The saver ends between two frames, never in the middle of one.
void SaverIdleProc() {
  if (HostEndedSaver())
    Shutdown(0);
  IdleProc();
}

void FpsTimerProc(int) {
  Demo->Fps = Demo->FrameCount;
  Demo->FrameCount = 0;
  glutTimerFunc(FpsIntervalMs, FpsTimerProc, -1);
}

double WindowAspect() {
  const int width = std::max(WindowWidth(), 1);
  const int height = std::max(WindowHeight(), 1);
  return double(width) / height;
}

void Reshape2D(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(-2.0, 2.0, -1.5, 1.5);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void Reshape3D(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double aspect = WindowAspect();
  gluPerspective(VerticalFov(Demo->Fov, aspect), aspect, 0.1, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// The window system asked to close the window: end like Esc does, through the shutdown path,
// rather than letting GLUT exit behind the program's back. GLUT may call this again while the
// process is already exiting; then there is nothing left to do.
void CloseProc() {
  if (!ShutdownStarted())
    Shutdown(0);
}
