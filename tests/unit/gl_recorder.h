#pragma once

#include <string>
#include <vector>

// Stands in for every GL, GLU, GLUT, image-library, GLX and Xlib function that the driver and the
// Earth scene call. Each call appends one line of text to a log, such as
// "glRotatef(23.45, 0, 1, 0)", so that a test compares what the code asked of the libraries with
// an expected text. Enumerations and atoms are written by name, numbers with %g, callbacks by the
// name of the function registered, and a window property holding this process's id as getpid().
// What the code reads back comes from the settings below.
namespace GlRecorder {

// Empties the log and restores the settings: a 1600 x 900 window, a maximal texture size of 2048,
// no image names, quadrics numbered from q1 again.
void Reset();

// Appends a line of the test's own, such as a call of a scene made for the test.
void Record(const std::string &line);

const std::vector<std::string> &Calls();
// The log so far, which is then emptied.
std::vector<std::string> TakeCalls();

// What glutGet(GLUT_WINDOW_WIDTH) and glutGet(GLUT_WINDOW_HEIGHT) report; the screen is reported
// as large as the window.
void SetWindowSize(int width, int height);
// The size of the saver's host window as XGetWindowAttributes reports it (640 x 480 by default).
void SetHostWindowSize(int width, int height);
// What glutGet(GLUT_ELAPSED_TIME) reports, in milliseconds (0 by default).
void SetClock(int milliseconds);
// Events for the saver's watch over its host window, which XPending and XNextEvent hand out in
// order: the host window resized, or destroyed.
void QueueHostResize(unsigned long hostWindow, int width, int height);
void QueueHostDestroyed(unsigned long hostWindow);
// What glGetIntegerv(GL_MAX_TEXTURE_SIZE) reports.
void SetMaxTextureSize(int size);
// ilutGLLoadImage(path) returns name while a file at path can be opened for reading, and 0 when it
// cannot or when no name was set for path, as the image library does for a file it cannot load.
void SetImageName(const std::string &path, unsigned name);

struct TPerspective {
  double FieldOfView, Aspect, Near, Far;
};
// The arguments of the latest gluPerspective call, unrounded.
TPerspective LastPerspective();

} // namespace GlRecorder
