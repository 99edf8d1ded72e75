#pragma once

// Shows a Windows-1251 title on the current GL window, in the UTF-8 form that X11 window managers
// and tools read from WM_NAME and _NET_WM_NAME.
void ShowWindowTitle(const char *cp1251Title);
