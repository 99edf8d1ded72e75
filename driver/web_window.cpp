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

// Of the keys only Esc belongs to the program, which ignores every other one; GLUT would cancel
// every key it maps, so that Tab, Space and Enter would never reach the page and its button.
EM_JS(void, LeaveKeysButEscToThePage, (), {
  window.removeEventListener('keydown', GLUT.onKeydown, true);
  const onKeydown = GLUT.onKeydown;
  GLUT.onKeydown = function(event) {
    if (event.key == 'Escape')
      onKeydown(event);
  };
  window.addEventListener('keydown', GLUT.onKeydown, true);
});

// The program ignores the wheel, and GLUT's cancelling wheel listeners on the window, which
// browsers make passive, would only log a warning on every turn: the wheel scrolls and zooms the
// page as on any other.
EM_JS(void, LeaveWheelToThePage, (), {
  window.removeEventListener('mousewheel', GLUT.onMouseWheel, true);
  window.removeEventListener('DOMMouseScroll', GLUT.onMouseWheel, true);
});

// GLUT turns a one-finger touch on the canvas into the mouse events of a left-button drag and
// cancels the touch event, so that the browser neither scrolls nor sends its own mouse events.
// A touch end that cannot be cancelled any more (the browser sends some so) is left alone rather
// than cancelled in vain with a warning.
EM_JS(void, CancelOnlyCancellableTouches, (), {
  if (!('ontouchstart' in document.documentElement))
    return;
  const mouseEvents = {touchstart : 'mousedown', touchmove : 'mousemove', touchend : 'mouseup'};
  for (const type of Object.keys(mouseEvents))
    window.removeEventListener(type, GLUT.touchHandler, true);
  GLUT.touchHandler = function(event) {
    if (event.target != Module['canvas'])
      return;
    const touch = event.changedTouches[0];
    touch.target.dispatchEvent(new MouseEvent(mouseEvents[event.type], {
      bubbles : true,
      cancelable : true,
      view : window,
      detail : 1,
      screenX : touch.screenX,
      screenY : touch.screenY,
      clientX : touch.clientX,
      clientY : touch.clientY,
      button : 0
    }));
    if (event.cancelable)
      event.preventDefault();
  };
  for (const type of Object.keys(mouseEvents))
    window.addEventListener(type, GLUT.touchHandler, true);
});

// GL 1's texture 0 is a texture without an image, which the program binds to draw untextured;
// WebGL has no texture 0, and the GL 1 layer's setting of that texture's parameters as it first
// draws with it would only be refused with a warning. Those calls are left out.
EM_JS(void, LeaveTextureZeroAlone, (), {
  for (const name of['texParameteri', 'texParameterf', 'generateMipmap']) {
    const call = GLctx[name];
    GLctx[name] = function(target, ... rest) {
      if (target == GLctx.TEXTURE_2D && !GLctx.getParameter(GLctx.TEXTURE_BINDING_2D))
        return;
      call.call(GLctx, target, ... rest);
    };
  }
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
  LeaveTextureZeroAlone();
  ReportMotionWhereThePointerIs();
  LeaveKeysButEscToThePage();
  LeaveWheelToThePage();
  CancelOnlyCancellableTouches();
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
void RequestFullScreen() {}

// A page has no window of its own to close: closing the tab ends the program with the page.
void WatchWindowClose(void (*)()) {}

// The browser presents the frame itself once the callback returns; waiting for it here would
// only stall the page.
void FinishFrame() {}

const char PathSeparator = '/';

// The page shows the program's standard output, its error line, when the program ends.
void PrepareConsole() {}
void ShowErrorLine(const char *) {}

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
