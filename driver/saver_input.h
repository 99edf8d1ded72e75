#pragma once

// A full-screen saver of its own, as Windows starts one, ends with 0 at the user's first sign of
// life: a key, a mouse button, or the pointer moved by more than a few pixels. Windows reports a
// motion as the saver's window appears under a still pointer, so the first motion only marks
// where the pointer is.
void WatchSaverInput();

void EndSaverOnKey(unsigned char key, int x, int y);
void EndSaverOnSpecialKey(int key, int x, int y);
void EndSaverOnButton(int button, int state, int x, int y);
void EndSaverOnMotion(int x, int y);
