/*
 * Runs a private Xvfb server for a test and acts on it as an X client. The constructor starts the
 * server, learns its display number through a pipe and opens the connection that the window
 * searches, screenshots and window changes use; if that fails, Problem says why. Searches poll the
 * window tree, because the programs under test act in their own time. Keyboard and mouse input and
 * decoded properties go through the tools xdotool and xprop instead.
 */
#include "x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <sstream>
#include <thread>

namespace {

// A window that goes away between two requests is no reason to end the test process, which is
// what Xlib's default error handler would do.
int IgnoreXError(Display *, XErrorEvent *) {
  return 0;
}

// Reads the display number that Xvfb writes once it accepts connections.
std::string ReadDisplayNumber(int fd, std::chrono::milliseconds timeout) {
  // Only a complete line counts: "99" followed by a newline gives 99, while a closed pipe or a
  // timeout before the newline gives an empty string. The timeout starts anew for each character.
  std::string number;
  pollfd readable{fd, POLLIN, 0};
  char c = 0;
  while (poll(&readable, 1, int(timeout.count())) == 1 && read(fd, &c, 1) == 1 && c != '\n')
    number += c;
  return c == '\n' ? number : std::string();
}

// Counts the zero bits below the mask: 0xff00 gives 8. The test for a zero mask keeps the loop
// from running forever.
unsigned ShiftOf(unsigned long mask) {
  unsigned shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Leaves out input-only windows, which show nothing. IsViewable also requires that all the
// window's ancestors are mapped.
bool IsViewableOutputWindow(Display *display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.c_class == InputOutput &&
         attributes.map_state == IsViewable;
}

// The property called name from xprop's line 'NAME(TYPE) = "text"', or an empty one.
TShownProperty ParseShownProperty(const std::string &line, const std::string &name) {
  // For the name WM_NAME and the line 'WM_NAME(STRING) = "abc"', typeEnd is 14 and quote is 15.
  // The type is then 14 - 7 - 1 = 6 characters from position 8, and the text 23 - 15 - 5 = 3
  // characters from position 19.
  if (line.compare(0, name.size() + 1, name + "(") != 0)
    return {};
  const size_t typeEnd = line.find(')');
  const size_t quote = line.find(" = \"");
  if (typeEnd == std::string::npos || quote == std::string::npos || line.back() != '"')
    return {};
  return {line.substr(name.size() + 1, typeEnd - name.size() - 1),
          line.substr(quote + 4, line.size() - quote - 5)};
}

bool HasInstanceName(Display *connection, Window window, const std::string &instance) {
  XClassHint hint{};
  if (!XGetClassHint(connection, window, &hint))
    return false;
  // Compared before the strings are freed, as Xlib hands both of them over to the caller.
  const bool named = hint.res_name && instance == hint.res_name;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return named;
}

} // namespace

std::string SizeText(const TScreenSize &size) {
  return std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

void PrintTo(const TScreenSize &size, std::ostream *out) {
  *out << SizeText(size);
}

std::string WindowId(TWindow window) {
  std::ostringstream id;
  id << "0x" << std::hex << window;
  return id.str();
}

TXServer::TXServer(int width, int height, TRootColour root)
    : ScreenWidth(width), ScreenHeight(height) {
  if (!StartServer(width, height, root))
    return;
  Connection = XOpenDisplay(DisplayName.c_str());
  if (!Connection)
    Problem = "cannot connect to the X server " + DisplayName;
  // The handler holds for the whole process, not just for this connection.
  XSetErrorHandler(IgnoreXError);
}

TXServer::~TXServer() {
  // The connection is closed while the server still runs; Xlib treats a lost server as a fatal
  // error and would end the test process.
  if (Connection)
    XCloseDisplay(Connection);
  if (ServerPid > 0) {
    kill(ServerPid, SIGTERM);
    waitpid(ServerPid, nullptr, 0);
  }
}

bool TXServer::StartServer(int width, int height, TRootColour root) {
  int ready[2];
  // Close-on-exec keeps both ends out of other programs the test process may start; a stray copy
  // of the write end would hide Xvfb's exit from the reader.
  if (pipe2(ready, O_CLOEXEC) != 0) {
    Problem = "cannot make a pipe for Xvfb";
    return false;
  }
  const std::string fd = std::to_string(ready[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const char *rootOption = root == TRootColour::White ? "-wr" : "-br";
  // The options and the wait of scripts/with-xvfb, with the root colour the test asks for.
  ServerPid = fork();
  if (ServerPid == 0) {
    fcntl(ready[1], F_SETFD, 0); // the one descriptor Xvfb is to inherit
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
    close(quiet);
    // With -displayfd Xvfb picks a free display number itself and writes it to the pipe, so
    // several servers can run side by side.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), rootOption,
           "-nolisten", "tcp", static_cast<char *>(nullptr));
    _exit(127);
  }
  // Once the parent's copy is closed, an Xvfb that dies early ends the read at once instead of
  // after the full 20 seconds.
  close(ready[1]);
  const std::string number = ServerPid > 0 ? ReadDisplayNumber(ready[0], 20s) : "";
  close(ready[0]);
  if (number.empty()) {
    Problem = "Xvfb did not start (is it installed?) or did not report its display in time";
    return false;
  }
  DisplayName = ":" + number;
  return true;
}

TWindow TXServer::WaitForTopWindow(std::chrono::milliseconds timeout) {
  return WaitForTopWindowThat([](TWindow) { return true; }, timeout);
}

TWindow TXServer::WaitForTopWindowOfClass(const std::string &instance,
                                          std::chrono::milliseconds timeout) {
  return WaitForTopWindowThat(
      [&](TWindow window) { return HasInstanceName(Connection, window, instance); }, timeout);
}

// Gives 0 for the root window, which has no parent, as well as for a window that cannot be
// queried.
TWindow TXServer::ParentOf(TWindow window) {
  Window root, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(Connection, window, &root, &parent, &children, &count))
    return 0;
  XFree(children);
  return parent;
}

// Walks the whole tree from the root with a stack, so nested windows are found too. Unlike the
// WaitFor searches it looks once and also accepts windows that are not viewable.
TWindow TXServer::FindWindowOfClass(const std::string &instance) {
  std::vector<TWindow> pending{DefaultRootWindow(Connection)};
  while (!pending.empty()) {
    const TWindow window = pending.back();
    pending.pop_back();
    if (HasInstanceName(Connection, window, instance))
      return window;
    const std::vector<TWindow> children = ChildrenOf(window);
    pending.insert(pending.end(), children.begin(), children.end());
  }
  return 0;
}

TWindow TXServer::WaitForTopWindowTitled(const std::string &title,
                                         std::chrono::milliseconds timeout) {
  // The atoms are looked up once, before the polling starts, since each lookup may cost a round
  // trip to the server.
  const Atom name = XInternAtom(Connection, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(Connection, "UTF8_STRING", False);
  return WaitForTopWindowThat(
      [&](TWindow window) {
        Atom type = 0;
        int format = 0;
        unsigned long length = 0, left = 0;
        unsigned char *text = nullptr;
        // The limit of 1024 counts units of 32 bits, so up to 4096 bytes of the title are read.
        if (XGetWindowProperty(Connection, window, name, 0, 1024, False, utf8, &type, &format,
                               &length, &left, &text) != Success)
          return false;
        const bool titled =
            text && format == 8 && std::string(reinterpret_cast<char *>(text), length) == title;
        XFree(text);
        return titled;
      },
      timeout);
}

// Looks at least once, even with a zero timeout. Children come from bottom to top, so the lowest
// accepted window wins. A window may vanish between the query and the checks; IgnoreXError then
// lets the calls fail and the window is passed over.
TWindow TXServer::WaitForTopWindowThat(const std::function<bool(TWindow)> &accepts,
                                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(Connection, DefaultRootWindow(Connection), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i)
        if (IsViewableOutputWindow(Connection, children[i]) && accepts(children[i]))
          found = children[i];
      XFree(children);
    }
    if (found)
      return found;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

TPlacement TXServer::PlacementOf(TWindow window) {
  TPlacement placement;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(Connection, window, &attributes))
    return placement;
  placement.Width = attributes.width;
  placement.Height = attributes.height;
  Window child;
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the window's origin is translated to root coordinates instead.
  XTranslateCoordinates(Connection, window, DefaultRootWindow(Connection), 0, 0, &placement.X,
                        &placement.Y, &child);
  return placement;
}

TPicture TXServer::Screenshot() {
  TPicture picture;
  XImage *image = XGetImage(Connection, DefaultRootWindow(Connection), 0, 0, ScreenWidth,
                            ScreenHeight, AllPlanes, ZPixmap);
  // The empty picture marks a failed screenshot, and CountDifferentPixels fails the test when it
  // is given one.
  if (!image)
    return picture;
  // The channel layout comes from the image's masks. With a red mask of 0xff0000 the shift is 16,
  // and the pixel 0x102030 gives a red of 0x10.
  const unsigned red = ShiftOf(image->red_mask), green = ShiftOf(image->green_mask),
                 blue = ShiftOf(image->blue_mask);
  picture.Width = ScreenWidth;
  picture.Height = ScreenHeight;
  picture.Pixels.reserve(size_t(ScreenWidth) * ScreenHeight);
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.Pixels.push_back({uint8_t((pixel & image->red_mask) >> red),
                                uint8_t((pixel & image->green_mask) >> green),
                                uint8_t((pixel & image->blue_mask) >> blue)});
    }
  XDestroyImage(image);
  return picture;
}

// The screen counts as settled when two shots 150 ms apart are equal and ready accepts them. On
// timeout the latest shot is returned all the same, so callers have to check what they get.
TPicture TXServer::SettledPicture(const std::function<bool(const TPicture &)> &ready,
                                  std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  TPicture previous = Screenshot();
  for (;;) {
    std::this_thread::sleep_for(150ms);
    TPicture current = Screenshot();
    if ((current == previous && ready(current)) || std::chrono::steady_clock::now() > deadline)
      return current;
    previous = std::move(current);
  }
}

TPicture TXServer::ScreenshotWhen(const std::function<bool(const TPicture &)> &accepts,
                                  std::chrono::milliseconds timeout) {
  TPicture shot;
  // The shot is assigned inside the condition, so the last one taken is returned whether or not it
  // was accepted.
  WaitFor([&] { return accepts(shot = Screenshot()); }, timeout);
  return shot;
}

int TXServer::MarkedOutside(const TPicture &picture, const TPlacement &placement) {
  int marked = 0;
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      // The right and bottom edges are exclusive: X 120 with a width of 400 covers columns 120 to
      // 519.
      const bool inside = x >= placement.X && x < placement.X + placement.Width &&
                          y >= placement.Y && y < placement.Y + placement.Height;
      marked += !inside && !(picture.At(x, y) == TRgb{255, 255, 255});
    }
  return marked;
}

// LANG makes xprop decode every string type into UTF-8.
TShownProperty TXServer::ShownProperty(TWindow window, const std::string &name) {
  std::istringstream lines(
      RunTool({"xprop", "-id", WindowId(window), name}, DisplayName, {"LANG=C.UTF-8"}).Stdout);
  for (std::string line; std::getline(lines, line);) {
    TShownProperty shown = ParseShownProperty(line, name);
    // An empty type means that the line did not parse as the wanted property, so the search goes
    // on.
    if (!shown.Type.empty())
      return shown;
  }
  return {};
}

TWindow TXServer::CreateWindow(const TPlacement &placement, unsigned long colour) {
  // A border width of 0 makes the visible window exactly as large as placement says.
  const Window window =
      XCreateSimpleWindow(Connection, DefaultRootWindow(Connection), placement.X, placement.Y,
                          unsigned(placement.Width), unsigned(placement.Height), 0, colour, colour);
  XMapWindow(Connection, window);
  // Waits until the server has handled the requests, so another program can be given the id right
  // away; its own connection is not ordered after this one.
  XSync(Connection, False);
  return window;
}

void TXServer::ResizeWindow(TWindow window, int width, int height) {
  XResizeWindow(Connection, window, unsigned(width), unsigned(height));
  XSync(Connection, False);
}

void TXServer::DestroyWindow(TWindow window) {
  XDestroyWindow(Connection, window);
  XSync(Connection, False);
}

// The order is the stacking order, topmost last. A failed query gives the same empty list as a
// window without children.
std::vector<TWindow> TXServer::ChildrenOf(TWindow window) {
  std::vector<TWindow> found;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(Connection, window, &root, &parent, &children, &count)) {
    found.assign(children, children + count);
    XFree(children);
  }
  return found;
}

// At() does no range check, so placement has to lie inside picture.
TPicture TXServer::Cut(const TPicture &picture, const TPlacement &placement) {
  TPicture part;
  part.Width = placement.Width;
  part.Height = placement.Height;
  for (int y = placement.Y; y < placement.Y + placement.Height; ++y)
    for (int x = placement.X; x < placement.X + placement.Width; ++x)
      part.Pixels.push_back(picture.At(x, y));
  return part;
}

// Asks the window's program to close, as a window manager does for its close button; the program
// decides what happens next.
void TXServer::SendDeleteWindow(TWindow window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(Connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(Connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(Connection, window, False, NoEventMask, &event);
  // Only sends the request off without waiting, so the caller has to watch for the effect.
  XFlush(Connection);
}

bool TXServer::Xdotool(const std::vector<std::string> &args) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), args.begin(), args.end());
  // A missing xdotool, a failing command and one that hangs past RunTool's 10 seconds all give
  // false.
  return RunTool(command, DisplayName).Outcome == "exit code 0";
}
