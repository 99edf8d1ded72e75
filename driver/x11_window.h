#pragma once

// What the driver sets on its window through Xlib, where GLUT's own calls fall short on X11. Both
// act on the window of the current GL context.

// Shows a Windows-1251 title in the UTF-8 form that window managers and tools read from WM_NAME
// and _NET_WM_NAME.
void ShowWindowTitle(const char *cp1251Title);

// Puts the window at the screen's origin. Without a window manager, GLUT's full-screen request
// sizes the window to the screen but leaves it one pixel in, hanging off the far edges; a window
// manager places a full-screen window itself.
void MoveWindowToScreenOrigin();

// Names the window after the program, so that window managers, task bars and desktops can match
// it to its menu entry and its process: WM_CLASS with the program's file name (from programPath)
// as both instance and class, WM_CLIENT_MACHINE with this host's name, and _NET_WM_PID.
void IdentifyWindow(const char *programPath);
