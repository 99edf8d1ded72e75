#pragma once

#include "picture.h"
#include "process.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// A text property of a window as xprop shows it, decoded into UTF-8.
struct TShownProperty {
  std::string Type; // e.g. UTF8_STRING or STRING; empty when the window has no such property
  std::string Text;
};

// A screen size for the tests' parameters, shown as WIDTHxHEIGHT in their names.
struct TScreenSize {
  int Width, Height;
};
std::string SizeText(const TScreenSize &size);
void PrintTo(const TScreenSize &size, std::ostream *out);

struct TPlacement {
  int X = 0, Y = 0; // of the window's top-left corner, in root coordinates
  int Width = 0, Height = 0;
};

// An X window, as Xlib's Window (kept out of this header: Xlib's macros clash with the test
// framework's names).
using TWindow = unsigned long;
struct _XDisplay;

// The window's id as X tools take it: 0x followed by hexadecimal digits.
std::string WindowId(TWindow window);

// What the screen shows where no window covers it.
enum class TRootColour { Black, White };

// An X server of the test's own (Xvfb with one screen of the given size), so that tests can run
// in parallel and pick their screen sizes. The test talks to it through its own connection.
class TXServer {
public:
  TXServer(int width, int height, TRootColour root = TRootColour::Black);
  ~TXServer();
  TXServer(const TXServer &) = delete;
  TXServer &operator=(const TXServer &) = delete;

  // False, with the reason in Error(), when the server could not be started or reached.
  bool Ready() const { return Connection != nullptr; }
  const std::string &Error() const { return Problem; }
  const std::string &Name() const { return DisplayName; }
  int Width() const { return ScreenWidth; }
  int Height() const { return ScreenHeight; }

  // The first viewable top-level window, once a program has mapped one; 0 after timeout.
  TWindow WaitForTopWindow(std::chrono::milliseconds timeout);
  // The same for the first one whose WM_CLASS has the instance name given, where other programs
  // map windows of their own too (Wine maps a 1x1 window of its own).
  TWindow WaitForTopWindowOfClass(const std::string &instance, std::chrono::milliseconds timeout);
  // The same for the first one whose _NET_WM_NAME is title (UTF-8).
  TWindow WaitForTopWindowTitled(const std::string &title, std::chrono::milliseconds timeout);
  TPlacement PlacementOf(TWindow window);
  // The whole screen, as the root window shows it.
  TPicture Screenshot();
  // Waits until two screenshots in a row are equal and ready accepts them, and returns the last
  // screenshot taken, also when that did not happen within timeout.
  TPicture SettledPicture(const std::function<bool(const TPicture &)> &ready,
                          std::chrono::milliseconds timeout = 15s);
  // The first screenshot that accepts holds for, taken within timeout; the last one taken
  // otherwise.
  TPicture ScreenshotWhen(const std::function<bool(const TPicture &)> &accepts,
                          std::chrono::milliseconds timeout);
  TShownProperty ShownProperty(TWindow window, const std::string &name);
  // A window of the test's own, as a screen saver host makes one for its hack: a child of the
  // root at placement, mapped, filled with colour (0xRRGGBB) wherever nothing covers it.
  TWindow CreateWindow(const TPlacement &placement, unsigned long colour);
  void ResizeWindow(TWindow window, int width, int height);
  void DestroyWindow(TWindow window);
  // The window's children, bottom first; empty when it has none or is gone.
  std::vector<TWindow> ChildrenOf(TWindow window);
  // The window's parent; 0 when it is gone.
  TWindow ParentOf(TWindow window);
  // The first window anywhere below the root whose WM_CLASS has the instance name given; 0 when
  // there is none.
  TWindow FindWindowOfClass(const std::string &instance);
  // The part of picture that placement covers.
  static TPicture Cut(const TPicture &picture, const TPlacement &placement);
  // The pixels of picture outside placement that are not white, a white root's colour.
  static int MarkedOutside(const TPicture &picture, const TPlacement &placement);
  // Asks the window to close, as a window manager's close button does.
  void SendDeleteWindow(TWindow window);
  // Runs xdotool with args on this display; true when it succeeded.
  bool Xdotool(const std::vector<std::string> &args);

private:
  bool StartServer(int width, int height, TRootColour root);
  TWindow WaitForTopWindowThat(const std::function<bool(TWindow)> &accepts,
                               std::chrono::milliseconds timeout);

  pid_t ServerPid = -1;
  std::string DisplayName;
  std::string Problem;
  _XDisplay *Connection = nullptr;
  int ScreenWidth = 0, ScreenHeight = 0;
};
