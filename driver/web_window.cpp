#include "window_system.h"

#include <GL/freeglut.h>
#include <emscripten.h>
#include <gl4esinit.h>

#include <cstring>

// Emscripten's GL library finds WebGL's functions by name; it declares this in no header.
extern "C" void *emscripten_GetProcAddress(const char *name);

// The window is the page's canvas, and GLUT is Emscripten's own, written in JavaScript: what it
// leaves undone is done here on the page's objects, in JavaScript too.

// The page's title is a JavaScript string; the browser's own decoder reads the Windows-1251 bytes.
EM_JS(void, SetPageTitle, (const char *cp1251Title, size_t length), {
  const bytes = HEAPU8.subarray(cp1251Title, cp1251Title + length);
  document.title = new TextDecoder('windows-1251').decode(bytes);
});

EM_JS(void, PaintCanvasBlack, (), { Module['canvas'].style.backgroundColor = 'black'; });

// GLUT's idle pass and frame request go on for as long as they have a callback, and its timers
// and frame requests hold the runtime alive, so that exit() would leave them running. Without its
// callbacks and its hold, exit() ends the runtime, which then calls none of the program's code.
EM_JS(void, EndGlutLoop, (), {
  GLUT.idleFunc = 0;
  GLUT.displayFunc = 0;
  runtimeKeepaliveCounter = 0;
  noExitRuntime = false;
});

// The GL 1 layer over WebGL starts once the context exists. It asks WebGL for its limits (the
// largest texture among them) through the given lookup instead of assuming its own defaults.
void ConnectGLToWindow() {
  set_getprocaddress(emscripten_GetProcAddress);
  initialize_gl4es();
}

void ShowWindowTitle(const char *cp1251Title) {
  SetPageTitle(cp1251Title, std::strlen(cp1251Title));
}

// The page itself names the program: its address and its title.
void IdentifyWindow(const char *) {}

// Until the first frame the WebGL canvas is transparent and shows what lies behind it.
void GiveWindowBlackBackground() {
  PaintCanvasBlack();
}

void StopEventLoop() {
  EndGlutLoop();
}

// A page has no window of its own to close: closing the tab ends the program with the page.
void glutCloseFunc(void (*)()) {}
