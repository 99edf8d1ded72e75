#pragma once

// What the driver sets on its window through the window system, where GLUT's own calls fall short.
// Each acts on the window of the current GL context. One file per window system implements them:
// x11_window.cpp (Xlib), win32_window.cpp (the Windows API) and web_window.cpp (the browser page);
// desktop_window.cpp holds what the two desktop systems do alike through freeglut.

// The character between a folder's name and a file's in this system's paths: '\\' on Windows,
// '/' elsewhere. The program names its files so, in its error lines too.
extern const char PathSeparator;

// Readies the program's text output for the way it was started, before anything is shown. On
// Windows, the program lets go of a console that the system made for it alone (it was started
// from Explorer, a shortcut or an installer), which then closes, so that only the demo's window is
// seen and no console window stands beside it whose closing would end the demo. A console that
// other programs share (cmd, PowerShell, a script) stays as it is. Other systems need nothing.
void PrepareConsole();

// Shows an error line (without its line end), which the program has written to standard output,
// also where a user who
// sees no console reads it: on Windows, when the program let go of its own console, in a message
// box with the program's title as its caption, which the user closes before the program goes on.
void ShowErrorLine(const char *line);

// Completes what GLUT's new window needs on this system, once, right after the window is made.
// The desktop systems need nothing; in the browser the GL 1 layer over WebGL starts, the pointer's
// motion is handed on with its new position, and only Esc of the keys and nothing of the wheel is
// taken from the page.
void CompleteWindow();

// Shows a Windows-1251 title in the window system's own encoding, so that it reads right whatever
// the user's locale: UTF-8 in WM_NAME and _NET_WM_NAME on X11, UTF-16 on Windows.
void ShowWindowTitle(const char *cp1251Title);

// Names the window after the program, so that the desktop can match it to its menu entry and its
// process. On X11: WM_CLASS with the program's file name (from programPath) as both instance and
// class, WM_CLIENT_MACHINE with this host's name, and _NET_WM_PID. Windows ties a window to its
// process and program file itself.
void IdentifyWindow(const char *programPath);

// Gives the window a black background and paints it, so that it shows black until the first frame
// is swapped, in place of whatever the screen held there.
void GiveWindowBlackBackground();

// Ends the event loop for good, before the shutdown path releases what the callbacks use: no
// callback runs after it. On the desktop the process's exit ends the loop with it; a browser page
// outlives the program, and its timers and frame requests would otherwise call it again.
void StopEventLoop();

// Asks for the window to cover the whole screen. On the desktop GLUT does it; a browser grants
// full screen only on a user gesture, so there the page offers it and the canvas covers the page.
void RequestFullScreen();

// Has closeProc called when the window system asks to close the window. A page has no window of
// its own to close: closing the tab ends the program with the page.
void WatchWindowClose(void (*closeProc)());

// Ends a frame before its buffers are swapped. The desktop waits for the GL to finish the frame;
// the browser presents the canvas itself once the frame's callback returns, and a finish there
// only stalls it.
void FinishFrame();

// For the screen saver, before anything else: starts watching for the host's request to end, so
// that it is kept however early it comes (SIGTERM on X11).
void WatchForHostRequests();

// For the screen saver: puts the window inside the host's window (0: the whole screen) as a child
// covering it, keeps it covering it as the host's window changes size, and starts watching for the
// host's window going away. Nothing is grabbed: input stays the host's.
void EmbedInHostWindow(unsigned long hostWindow);

// True once the host wants the saver to end: its window has gone, or, on X11, it sent SIGTERM.
// Also applies the host window's latest size to the saver's window.
bool HostEndedSaver();

constexpr char NothingToSet[] = "Earth Demo has nothing to set: its view turns once a minute.";

// Tells the user that the screen saver has nothing to set (its view turns once a minute): a
// message box owned by ownerWindow (0: none) on Windows, a line on standard output elsewhere.
void ShowNothingToSet(unsigned long ownerWindow);
