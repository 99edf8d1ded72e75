#pragma once

// What the driver sets on its window through Xlib, where GLUT's own calls fall short on X11. Both
// act on the window of the current GL context.

// Shows a Windows-1251 title in the UTF-8 form that window managers and tools read from WM_NAME
// and _NET_WM_NAME.
void ShowWindowTitle(const char *cp1251Title);

// Gives the window a black background and paints it, so that the X server shows it black until
// the first frame is swapped, in place of whatever the screen held there.
void GiveWindowBlackBackground();
