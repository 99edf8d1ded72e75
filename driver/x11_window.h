#pragma once

// What the driver sets on its window through Xlib, where GLUT's own calls fall short on X11. Each
// acts on the window of the current GL context.

// Shows a Windows-1251 title in the UTF-8 form that window managers and tools read from WM_NAME
// and _NET_WM_NAME.
void ShowWindowTitle(const char *cp1251Title);

// Names the window after the program, so that window managers, task bars and desktops can match
// it to its menu entry and its process: WM_CLASS with the program's file name (from programPath)
// as both instance and class, WM_CLIENT_MACHINE with this host's name, and _NET_WM_PID.
void IdentifyWindow(const char *programPath);

// Gives the window a black background and paints it, so that the X server shows it black until
// the first frame is swapped, in place of whatever the screen held there.
void GiveWindowBlackBackground();
