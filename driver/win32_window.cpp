#include "window_system.h"

#include "program_title.h"

#include <GL/freeglut.h>
#include <windows.h>

#include <cstdint>
#include <string>

namespace {

constexpr UINT Cp1251 = 1251;

std::wstring Cp1251ToUtf16(const char *text) {
  const int length = MultiByteToWideChar(Cp1251, 0, text, -1, nullptr, 0);
  std::wstring utf16(size_t(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(Cp1251, 0, text, -1, utf16.data(), length);
  return utf16;
}

HWND CurrentWindow() {
  return WindowFromDC(wglGetCurrentDC());
}

// Whether the program let go of the console that Windows made for it alone.
bool LeftOwnConsole = false;

// A console with no process but this one was made for this program: Explorer, a shortcut and an
// installer start a console program so. One the user started (cmd, PowerShell) or a script's
// holds that shell too.
bool ConsoleIsOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

} // namespace

// A console that loses its last process closes, whatever program shows it (the console host or a
// terminal), also when it has not yet shown its window, which hiding the window would miss.
void PrepareConsole() {
  if (!ConsoleIsOwn())
    return;
  FreeConsole();
  LeftOwnConsole = true;
}

// The box belongs to the demo's full-screen window, so that it shows above it.
void ShowErrorLine(const char *line) {
  if (LeftOwnConsole)
    MessageBoxW(CurrentWindow(), Cp1251ToUtf16(line).c_str(), Cp1251ToUtf16(ProgramTitle).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// GLUT's window is an ANSI window: SetWindowTextW and glutSetWindowTitle would pass the title
// through the process's ANSI code page, which spoils it outside Cyrillic locales. The Unicode
// default window procedure stores the UTF-16 text as it is.
void ShowWindowTitle(const char *cp1251Title) {
  const std::wstring title = Cp1251ToUtf16(cp1251Title);
  DefWindowProcW(CurrentWindow(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
}

// Windows ties the window to its process and its program file by itself (the task bar groups by
// the program's path), so there is nothing to add.
void IdentifyWindow(const char *) {}

// The window class's brush erases the window black whenever it is uncovered before the first
// frame; painting it now covers what the screen held there.
void GiveWindowBlackBackground() {
  const HWND window = CurrentWindow();
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  SetClassLongPtrW(window, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(black));
  RECT client;
  GetClientRect(window, &client);
  if (HDC dc = GetDC(window)) {
    FillRect(dc, &client, black);
    ReleaseDC(window, dc);
  }
}

// The program links the system's GL, which is ready once GLUT has made the context current, and
// GLUT's input needs no help.
void CompleteWindow() {}

// The process's exit ends GLUT's loop with it.
void StopEventLoop() {}

const char PathSeparator = '\\';

namespace {

HWND HostWindow = nullptr;
RECT HostClientArea{};

void CoverHostClientArea(HWND own) {
  GetClientRect(HostWindow, &HostClientArea);
  MoveWindow(own, 0, 0, HostClientArea.right, HostClientArea.bottom, TRUE);
}

} // namespace

// The window becomes a child of the host's window over its client area; without a host it covers
// the screen.
void EmbedInHostWindow(unsigned long hostWindow) {
  const HWND own = CurrentWindow();
  HostWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(hostWindow));
  if (!HostWindow) {
    glutFullScreen();
    return;
  }
  SetWindowLongPtrW(own, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  SetParent(own, HostWindow);
  CoverHostClientArea(own);
}

bool HostEndedSaver() {
  if (!HostWindow)
    return false;
  if (!IsWindow(HostWindow))
    return true;
  RECT client;
  GetClientRect(HostWindow, &client);
  if (client.right != HostClientArea.right || client.bottom != HostClientArea.bottom)
    CoverHostClientArea(CurrentWindow());
  return false;
}

void ShowNothingToSet(unsigned long ownerWindow) {
  const HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(ownerWindow));
  MessageBoxA(owner, NothingToSet, "Earth Demo", MB_OK | MB_ICONINFORMATION);
}

// Windows ends a screen saver through its window or its input.
void WatchForHostRequests() {}
