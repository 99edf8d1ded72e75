#include "window_system.h"

#include <GL/freeglut.h>
#include <emscripten.h>
#include <gl4esinit.h>

#include <cstdio>
#include <cstdlib>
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

// Emscripten's GLUT hands the motion callback the pointer's previous position rather than the one
// it moved to, so that a drag lags one event behind and its last step is lost. Its handler is
// replaced by one that hands on the new position; the program registers no passive motion
// callback, which that handler also served.
EM_JS(void, ReportMotionWhereThePointerIs, (), {
  window.removeEventListener('mousemove', GLUT.onMousemove, true);
  GLUT.onMousemove = function(event) {
    const lastX = Browser.mouseX, lastY = Browser.mouseY;
    Browser.calculateMouseEvent(event);
    if ((Browser.mouseX == lastX && Browser.mouseY == lastY) || !GLUT.buttons || !GLUT.motionFunc)
      return;
    event.preventDefault();
    GLUT.saveModifiers(event);
    getWasmTableEntry(GLUT.motionFunc)(Browser.mouseX, Browser.mouseY);
  };
  window.addEventListener('mousemove', GLUT.onMousemove, true);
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
// largest texture among them) through the given lookup instead of assuming its own defaults, and
// keeps its banner off the program's standard output, which holds the error line alone.
void CompleteWindow() {
  setenv("LIBGL_NOBANNER", "1", 1);
  set_getprocaddress(emscripten_GetProcAddress);
  initialize_gl4es();
  ReportMotionWhereThePointerIs();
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

// A browser grants full screen only on a user gesture, and refuses the request the program makes
// as it starts (Emscripten's GLUT would log the refusal as an error): the page offers full screen
// itself, and the canvas already covers the page.
void glutFullScreen() {}

// A page has no window of its own to close: closing the tab ends the program with the page.
void glutCloseFunc(void (*)()) {}

// A page has no saver host: the canvas already fills the page, and only closing it ends the
// program.
void EmbedInHostWindow(unsigned long) {}

bool HostEndedSaver() {
  return false;
}

void ShowNothingToSet(unsigned long) {
  std::printf("%s\n", NothingToSet);
}

void WatchForHostRequests() {}
