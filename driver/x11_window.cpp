#include "window_system.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <iconv.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// GL windows on X have a TrueColor visual, where pixel value 0 is black whatever the colormap.
constexpr unsigned long BlackOnTrueColour = 0;

std::string Cp1251ToUtf8(const char *text) {
  // Every Windows-1251 byte becomes at most three UTF-8 bytes.
  size_t inLeft = std::strlen(text);
  std::string utf8(inLeft * 3, '\0');
  char *in = const_cast<char *>(text);
  char *out = utf8.data();
  size_t outLeft = utf8.size();
  iconv_t convert = iconv_open("UTF-8", "CP1251");
  iconv(convert, &in, &inLeft, &out, &outLeft);
  iconv_close(convert);
  utf8.resize(utf8.size() - outLeft);
  return utf8;
}

void SetUtf8Property(Display *display, Window window, const char *name, const std::string &text) {
  Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, XInternAtom(display, name, False), utf8String, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char *>(text.data()),
                  int(text.size()));
}

} // namespace

void ShowWindowTitle(const char *cp1251Title) {
  Display *display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  std::string title = Cp1251ToUtf8(cp1251Title);
  for (const char *name : {"WM_NAME", "WM_ICON_NAME", "_NET_WM_NAME", "_NET_WM_ICON_NAME"})
    SetUtf8Property(display, window, name, title);
  XFlush(display);
}

void GiveWindowBlackBackground() {
  Display *display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  XSetWindowBackground(display, window, BlackOnTrueColour);
  XClearWindow(display, window);
  XFlush(display);
}

void IdentifyWindow(const char *programPath) {
  Display *display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  const char *slash = std::strrchr(programPath, '/');
  std::string name = slash ? slash + 1 : programPath;
  XClassHint classHint{name.data(), name.data()};
  // Besides WM_CLASS this sets WM_CLIENT_MACHINE, which tells on which host the process id holds.
  XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &classHint);
  // Format 32 properties travel as longs in Xlib's client-side form.
  long pid = getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char *>(&pid), 1);
  XFlush(display);
}

// The program links the system's GL, which is ready once GLUT has made the context current, and
// GLUT's input needs no help.
void CompleteWindow() {}

// The process's exit ends GLUT's loop with it.
void StopEventLoop() {}

const char PathSeparator = '/';

// A terminal shows standard output as it is.
void PrepareConsole() {}
void ShowErrorLine(const char *) {}
