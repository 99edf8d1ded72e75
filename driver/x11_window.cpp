#include "window_system.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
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

// What the saver watches of its host. GLUT's connection drops the events of windows it did not
// make, so the host's window is watched through a connection of the saver's own.
struct THostWatch {
  Display *Connection = nullptr;
  Window Host = 0;
  Window Own = 0;
};

THostWatch Watch;
bool HostWindowGone = false;
volatile std::sig_atomic_t TerminationAsked = 0;
XErrorHandler PreviousErrorHandler = nullptr;

void NoteTermination(int) {
  TerminationAsked = 1;
}

// Requests on a window that the host has destroyed fail: the saver's window goes with the host's,
// and drawing or resizing it fails until the saver ends between frames. Other errors go to the
// handler GLUT installed.
int NoteGoneWindow(Display *display, XErrorEvent *error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    HostWindowGone = true;
    return 0;
  }
  return PreviousErrorHandler ? PreviousErrorHandler(display, error) : 0;
}

void FollowHostEvent(const XEvent &event) {
  if (event.type == DestroyNotify && event.xdestroywindow.window == Watch.Host)
    HostWindowGone = true;
  if (event.type == ConfigureNotify && event.xconfigure.window == Watch.Host) {
    XResizeWindow(Watch.Connection, Watch.Own, unsigned(event.xconfigure.width),
                  unsigned(event.xconfigure.height));
    XFlush(Watch.Connection);
  }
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

void WatchForHostRequests() {
  struct sigaction action {};
  action.sa_handler = NoteTermination;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
}

// The window moves into the host's window at its top-left corner and takes its size; asking for
// the host's events on the saver's own connection first means no resize between the two is
// missed. Override-redirect keeps a window manager from framing the window when the host is the
// root window.
void EmbedInHostWindow(unsigned long hostWindow) {
  Display *display = glXGetCurrentDisplay();
  Watch.Own = glXGetCurrentDrawable();
  PreviousErrorHandler = XSetErrorHandler(NoteGoneWindow);
  Watch.Connection = XOpenDisplay(XDisplayString(display));
  Watch.Host = hostWindow ? hostWindow : XDefaultRootWindow(display);
  XSelectInput(Watch.Connection, Watch.Host, StructureNotifyMask);
  XWindowAttributes host{};
  XGetWindowAttributes(Watch.Connection, Watch.Host, &host);
  XSetWindowAttributes own{};
  own.override_redirect = True;
  XChangeWindowAttributes(display, Watch.Own, CWOverrideRedirect, &own);
  XReparentWindow(display, Watch.Own, Watch.Host, 0, 0);
  XResizeWindow(display, Watch.Own, unsigned(std::max(host.width, 1)),
                unsigned(std::max(host.height, 1)));
  XFlush(display);
}

bool HostEndedSaver() {
  while (!HostWindowGone && XPending(Watch.Connection)) {
    XEvent event;
    XNextEvent(Watch.Connection, &event);
    FollowHostEvent(event);
  }
  return HostWindowGone || TerminationAsked;
}

void ShowNothingToSet(unsigned long) {
  std::printf("%s\n", NothingToSet);
}
