/*
 * Replaces GL, GLU, GLUT, the image library, GLX and Xlib for the unit tests: functions with the
 * libraries' names write their calls as lines of text into a log and draw nothing. A test sets the
 * answers they give, such as the window size, the image names or queued X events, through the
 * GlRecorder functions, runs the code and reads the lines back. Log and Settings hold all the
 * state, and Reset puts both back. Enumerations, callbacks, quadrics and atoms appear by name, so
 * that a whole log can be compared with literal text. Nothing here locks, so the calls must come
 * from one thread.
 */
#include "gl_recorder.h"

#include "demo.h"
#include "mouse_input.h"
#include "saver_input.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <IL/il.h>
#include <IL/ilut.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <utility>

// The quadric type is opaque to its users; here a quadric is only its number in the log.
class GLUquadric {
public:
  // Counts from 1 in the order of creation since the last Reset.
  int Number;
};

namespace {

// What the replaced libraries answer. The defaults hold at the start and again after each Reset,
// which assigns a new object.
struct TSettings {
  int WindowWidth = 1600;
  int WindowHeight = 900;
  int MaxTextureSize = 2048;
  // Texture name by path. A path that is absent or mapped to 0 fails to load.
  std::map<std::string, unsigned> ImageNames;
  GlRecorder::TPerspective Perspective = {0, 0, 0, 0};
  // The quadrics belong to this list, so a pointer handed out stays valid until the next Reset,
  // even after gluDeleteQuadric.
  std::vector<std::unique_ptr<GLUquadric>> Quadrics;
  // An atom's place here is its value less FirstInternedAtom.
  std::vector<std::string> Atoms;
  int HostWidth = 640;
  int HostHeight = 480;
  int Clock = 0;
  // Events waiting on the watch display, oldest first.
  std::deque<XEvent> HostEvents;
};

// Namespace-scope, so that both live until after every exit handler that a test registers.
std::vector<std::string> Log;
TSettings Settings;

void Add(std::string line) {
  Log.push_back(std::move(line));
}

// %g keeps six significant digits and drops trailing zeros: 16.0 / 9 prints as 1.77778 and 5.0 as
// 5. The longest result for a finite double, such as -1.79769e+308, has 13 characters.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A null pointer prints without quotes, which sets it apart from a string that reads nullptr.
std::string Quoted(const char *text) {
  return text ? '"' + std::string(text) + '"' : "nullptr";
}

// The caller must pass at least count readable values.
std::string List(const GLfloat *values, int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i)
    text += (i ? ", " : "") + Number(values[i]);
  return text + "}";
}

// Names of the GL and GLU enumerations the code passes, where each value stands for one name.
std::string EnumName(GLenum value) {
  static const std::map<GLenum, const char *> Names = {
      {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
      {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
      {GL_CULL_FACE, "GL_CULL_FACE"},
      {GL_LIGHT0, "GL_LIGHT0"},
      {GL_LIGHTING, "GL_LIGHTING"},
      {GL_BLEND, "GL_BLEND"},
      {GL_SMOOTH, "GL_SMOOTH"},
      {GL_FLAT, "GL_FLAT"},
      {GL_LESS, "GL_LESS"},
      {GL_LEQUAL, "GL_LEQUAL"},
      {GL_PERSPECTIVE_CORRECTION_HINT, "GL_PERSPECTIVE_CORRECTION_HINT"},
      {GL_NICEST, "GL_NICEST"},
      {GL_FASTEST, "GL_FASTEST"},
      {GL_TEXTURE_ENV, "GL_TEXTURE_ENV"},
      {GL_TEXTURE_ENV_MODE, "GL_TEXTURE_ENV_MODE"},
      {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
      {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
      {GL_FRONT, "GL_FRONT"},
      {GL_BACK, "GL_BACK"},
      {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"},
      {GL_AMBIENT, "GL_AMBIENT"},
      {GL_DIFFUSE, "GL_DIFFUSE"},
      {GL_POSITION, "GL_POSITION"},
      {GL_PROJECTION, "GL_PROJECTION"},
      {GL_MODELVIEW, "GL_MODELVIEW"},
      {GL_COMPILE, "GL_COMPILE"},
      {GL_COMPILE_AND_EXECUTE, "GL_COMPILE_AND_EXECUTE"},
      {GL_MAX_TEXTURE_SIZE, "GL_MAX_TEXTURE_SIZE"},
      {GLU_OUTSIDE, "GLU_OUTSIDE"},
      {GLU_INSIDE, "GLU_INSIDE"},
  };
  auto found = Names.find(value);
  if (found != Names.end())
    return found->second;
  // A value without an entry prints as hexadecimal, for example 0x1234, so an unexpected one fails
  // the comparison and can still be looked up.
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Kept apart from EnumName because the primitive modes are small numbers that other GL names
// share: GL_POINTS is 0, as is GL_ZERO.
std::string PrimitiveName(GLenum mode) {
  switch (mode) {
  case GL_POINTS:
    return "GL_POINTS";
  case GL_QUADS:
    return "GL_QUADS";
  default:
    return std::to_string(mode);
  }
}

std::string BooleanName(GLboolean value) {
  return value == GL_TRUE ? "GL_TRUE" : "GL_FALSE";
}

// A mask as the names of its bits, joined by " | ", and any bits without a name as a number.
std::string BitNames(unsigned mask, const std::vector<std::pair<unsigned, const char *>> &bits) {
  std::string text;
  for (const auto &[bit, name] : bits) {
    if (mask & bit) {
      text += (text.empty() ? "" : " | ") + std::string(name);
      // Takes the named bit out, so that what is left after the loop is the part without a name.
      mask &= ~bit;
    }
  }
  // With no name found the number is written even if it is 0, so an empty mask prints as 0 and not
  // as nothing. A mask made only of named bits gets no number.
  if (mask || text.empty())
    text += (text.empty() ? "" : " | ") + std::to_string(mask);
  return text;
}

std::string QuadricName(const GLUquadric *quadric) {
  return quadric ? "q" + std::to_string(quadric->Number) : "nullptr";
}

// The name of a registered callback: the driver's and the scene's own functions by name.
template <typename TCallback>
std::string CallbackName(TCallback callback,
                         std::initializer_list<std::pair<TCallback, const char *>> known) {
  if (!callback)
    return "nullptr";
  for (const auto &[function, name] : known)
    if (function == callback)
      return name;
  // A fixed text and not the address, which could differ from run to run.
  return "<callback of the test>";
}

using TPlain = void (*)();
using TSize = void (*)(int, int);

std::string Name(TPlain callback) {
  return CallbackName<TPlain>(callback, {{DisplayProc, "DisplayProc"},
                                         {IdleProc, "IdleProc"},
                                         {SaverIdleProc, "SaverIdleProc"},
                                         {CloseProc, "CloseProc"}});
}

// The overload for callbacks that take two ints; reshape and motion callbacks share that
// signature, so one list serves both.
std::string Name(TSize callback) {
  return CallbackName<TSize>(callback, {{Reshape2D, "Reshape2D"},
                                        {Reshape3D, "Reshape3D"},
                                        {MotionProc, "MotionProc"},
                                        {EndSaverOnMotion, "EndSaverOnMotion"}});
}

// Interned atoms are numbered after Xlib's predefined ones, of which the code uses CARDINAL.
constexpr Atom FirstInternedAtom = XA_LAST_PREDEFINED + 1;

std::string AtomName(Atom atom) {
  if (atom == XA_CARDINAL)
    return "CARDINAL";
  // The subtraction is unsigned and wraps round for an atom below the first interned one, so the
  // next line tests the atom itself as well as the index.
  const size_t index = atom - FirstInternedAtom;
  return atom >= FirstInternedAtom && index < Settings.Atoms.size() ? Settings.Atoms[index]
                                                                    : "<unknown atom>";
}

// Format 8 data as quoted text, format 32 data as a list of numbers, in which this process's id
// is written as getpid(): a death test's child has an id of its own.
std::string PropertyData(int format, const unsigned char *data, int elements) {
  // The length comes from elements, so the data needs no terminating null.
  if (format != 32)
    return '"' + std::string(reinterpret_cast<const char *>(data), size_t(elements)) + '"';
  // Xlib takes format 32 data as an array of long, even where a long has 64 bits; reading it as
  // 32-bit integers would split each value in two there.
  const long *values = reinterpret_cast<const long *>(data);
  std::string text = "{";
  // The replacement goes by value alone: an element that equals the process id is written as
  // getpid(), whatever property it belongs to.
  for (int i = 0; i < elements; ++i)
    text += (i ? ", " : "") + (values[i] == getpid() ? "getpid()" : std::to_string(values[i]));
  return text + "}";
}

// A relative path is resolved against the working directory, so the test must already have moved
// to where its images are.
bool CanOpen(const char *path) {
  std::FILE *file = std::fopen(path, "rb");
  if (!file)
    return false;
  std::fclose(file);
  return true;
}

} // namespace

namespace GlRecorder {

// Assigning new settings also frees the quadrics and forgets the atoms, so pointers and atoms
// obtained before must not be used afterwards.
void Reset() {
  Log.clear();
  Settings = TSettings();
}

void Record(const std::string &line) {
  Add(line);
}

// Refers to the live log: later calls add to it, and TakeCalls or Reset empties it. Copy it to
// keep a state.
const std::vector<std::string> &Calls() {
  return Log;
}

// Returns the lines so far and leaves the log empty, so that the next comparison starts from here.
std::vector<std::string> TakeCalls() {
  return std::exchange(Log, {});
}

// Also sets the screen size that glutGet reports.
void SetWindowSize(int width, int height) {
  Settings.WindowWidth = width;
  Settings.WindowHeight = height;
}

void SetHostWindowSize(int width, int height) {
  Settings.HostWidth = width;
  Settings.HostHeight = height;
}

// The clock stands still between calls; time passes only when a test sets it.
void SetClock(int milliseconds) {
  Settings.Clock = milliseconds;
}

// The event waits until XNextEvent takes it. It does not change what XGetWindowAttributes answers;
// SetHostWindowSize does that.
void QueueHostResize(unsigned long hostWindow, int width, int height) {
  // Zeroed, so that the fields not set below have a fixed value.
  XEvent event{};
  event.xconfigure.type = ConfigureNotify;
  event.xconfigure.window = hostWindow;
  event.xconfigure.width = width;
  event.xconfigure.height = height;
  Settings.HostEvents.push_back(event);
}

// Goes behind whatever is already queued, so the code meets the events in the order in which the
// test queued them.
void QueueHostDestroyed(unsigned long hostWindow) {
  XEvent event{};
  event.xdestroywindow.type = DestroyNotify;
  event.xdestroywindow.window = hostWindow;
  Settings.HostEvents.push_back(event);
}

void SetMaxTextureSize(int size) {
  Settings.MaxTextureSize = size;
}

// A name of 0 makes the load of that path fail; a later call for the same path replaces the
// earlier one.
void SetImageName(const std::string &path, unsigned name) {
  Settings.ImageNames[path] = name;
}

// The arguments of the last gluPerspective at full precision, where the log keeps six digits. All
// are 0 until the first call after a Reset.
TPerspective LastPerspective() {
  return Settings.Perspective;
}

} // namespace GlRecorder

// GL

void glBegin(GLenum mode) {
  Add("glBegin(" + PrimitiveName(mode) + ")");
}

// The GL header declares these functions with C linkage, which the definitions here take over, so
// that calls from the code under test link to them.
void glBindTexture(GLenum target, GLuint texture) {
  Add("glBindTexture(" + EnumName(target) + ", " + std::to_string(texture) + ")");
}

void glBlendFunc(GLenum sfactor, GLenum dfactor) {
  Add("glBlendFunc(" + EnumName(sfactor) + ", " + EnumName(dfactor) + ")");
}

// Logs the replay alone and does not repeat the calls compiled into the list.
void glCallList(GLuint list) {
  Add("glCallList(" + std::to_string(list) + ")");
}

void glClear(GLbitfield mask) {
  Add("glClear(" +
      BitNames(mask, {{GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"},
                      {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"},
                      {GL_STENCIL_BUFFER_BIT, "GL_STENCIL_BUFFER_BIT"},
                      {GL_ACCUM_BUFFER_BIT, "GL_ACCUM_BUFFER_BIT"}}) +
      ")");
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  Add("glClearColor(" + Number(red) + ", " + Number(green) + ", " + Number(blue) + ", " +
      Number(alpha) + ")");
}

void glClearDepth(GLclampd depth) {
  Add("glClearDepth(" + Number(depth) + ")");
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  Add("glColor4f(" + Number(red) + ", " + Number(green) + ", " + Number(blue) + ", " +
      Number(alpha) + ")");
}

void glDeleteLists(GLuint list, GLsizei range) {
  Add("glDeleteLists(" + std::to_string(list) + ", " + std::to_string(range) + ")");
}

void glDeleteTextures(GLsizei n, const GLuint *textures) {
  std::string names;
  for (GLsizei i = 0; i < n; ++i)
    names += (i ? ", " : "") + std::to_string(textures[i]);
  Add("glDeleteTextures(" + std::to_string(n) + ", {" + names + "})");
}

void glDepthFunc(GLenum func) {
  Add("glDepthFunc(" + EnumName(func) + ")");
}

void glDisable(GLenum cap) {
  Add("glDisable(" + EnumName(cap) + ")");
}

void glEnable(GLenum cap) {
  Add("glEnable(" + EnumName(cap) + ")");
}

void glEnd() {
  Add("glEnd()");
}

void glEndList() {
  Add("glEndList()");
}

void glFinish() {
  Add("glFinish()");
}

void glGetIntegerv(GLenum pname, GLint *params) {
  Add("glGetIntegerv(" + EnumName(pname) + ")");
  // Any other query is logged but leaves the caller's variable as it was.
  if (pname == GL_MAX_TEXTURE_SIZE)
    *params = Settings.MaxTextureSize;
}

void glHint(GLenum target, GLenum mode) {
  Add("glHint(" + EnumName(target) + ", " + EnumName(mode) + ")");
}

// Fits parameters of four values, such as GL_POSITION; one with a single value, such as
// GL_SPOT_CUTOFF, would be read past its end.
void glLightfv(GLenum light, GLenum pname, const GLfloat *params) {
  Add("glLightfv(" + EnumName(light) + ", " + EnumName(pname) + ", " + List(params, 4) + ")");
}

void glLoadIdentity() {
  Add("glLoadIdentity()");
}

// Reads four values as glLightfv does, which suits the colours but not a single number such as
// GL_SHININESS.
void glMaterialfv(GLenum face, GLenum pname, const GLfloat *params) {
  Add("glMaterialfv(" + EnumName(face) + ", " + EnumName(pname) + ", " + List(params, 4) + ")");
}

void glMatrixMode(GLenum mode) {
  Add("glMatrixMode(" + EnumName(mode) + ")");
}

// The calls up to glEndList are logged as they are made; no list is stored under the number.
void glNewList(GLuint list, GLenum mode) {
  Add("glNewList(" + std::to_string(list) + ", " + EnumName(mode) + ")");
}

void glPopMatrix() {
  Add("glPopMatrix()");
}

void glPushMatrix() {
  Add("glPushMatrix()");
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  Add("glRotatef(" + Number(angle) + ", " + Number(x) + ", " + Number(y) + ", " + Number(z) + ")");
}

void glShadeModel(GLenum mode) {
  Add("glShadeModel(" + EnumName(mode) + ")");
}

void glTexCoord2f(GLfloat s, GLfloat t) {
  Add("glTexCoord2f(" + Number(s) + ", " + Number(t) + ")");
}

// The value comes as a float, so a mode constant passed here prints as a decimal number and not by
// name, such as the 8448 in the log of the scene's Start.
void glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
  Add("glTexEnvf(" + EnumName(target) + ", " + EnumName(pname) + ", " + Number(param) + ")");
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  Add("glTranslatef(" + Number(x) + ", " + Number(y) + ", " + Number(z) + ")");
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  Add("glVertex3f(" + Number(x) + ", " + Number(y) + ", " + Number(z) + ")");
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  Add("glViewport(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) +
      ", " + std::to_string(height) + ")");
}

// GLU

GLUquadric *gluNewQuadric() {
  // Each quadric has its own heap block, so the pointers handed out stay valid when the vector
  // grows.
  Settings.Quadrics.push_back(std::make_unique<GLUquadric>());
  GLUquadric *quadric = Settings.Quadrics.back().get();
  // Taken after the push, so the first quadric is q1.
  quadric->Number = int(Settings.Quadrics.size());
  Add("gluNewQuadric() -> " + QuadricName(quadric));
  return quadric;
}

// Only logs: the quadric stays in Settings, so a later use of the pointer is logged too.
void gluDeleteQuadric(GLUquadric *quad) {
  Add("gluDeleteQuadric(" + QuadricName(quad) + ")");
}

void gluQuadricOrientation(GLUquadric *quad, GLenum orientation) {
  Add("gluQuadricOrientation(" + QuadricName(quad) + ", " + EnumName(orientation) + ")");
}

void gluQuadricTexture(GLUquadric *quad, GLboolean texture) {
  Add("gluQuadricTexture(" + QuadricName(quad) + ", " + BooleanName(texture) + ")");
}

void gluSphere(GLUquadric *quad, GLdouble radius, GLint slices, GLint stacks) {
  Add("gluSphere(" + QuadricName(quad) + ", " + Number(radius) + ", " + std::to_string(slices) +
      ", " + std::to_string(stacks) + ")");
}

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  Add("gluOrtho2D(" + Number(left) + ", " + Number(right) + ", " + Number(bottom) + ", " +
      Number(top) + ")");
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  // Stored before the numbers are rounded to text, for LastPerspective.
  Settings.Perspective = {fovy, aspect, zNear, zFar};
  Add("gluPerspective(" + Number(fovy) + ", " + Number(aspect) + ", " + Number(zNear) + ", " +
      Number(zFar) + ")");
}

// GLUT

void glutInit(int *pargc, char **argv) {
  std::string arguments;
  for (int i = 0; i < *pargc; ++i)
    arguments += (i ? ", " : "") + Quoted(argv[i]);
  Add("glutInit(" + std::to_string(*pargc) + ", {" + arguments + "})");
}

// GLUT_RGB and GLUT_SINGLE are 0 and leave no trace in the mask, so the log cannot show whether
// they were passed.
void glutInitDisplayMode(unsigned int mode) {
  Add("glutInitDisplayMode(" +
      BitNames(mode, {{GLUT_INDEX, "GLUT_INDEX"},
                      {GLUT_DOUBLE, "GLUT_DOUBLE"},
                      {GLUT_ACCUM, "GLUT_ACCUM"},
                      {GLUT_ALPHA, "GLUT_ALPHA"},
                      {GLUT_DEPTH, "GLUT_DEPTH"},
                      {GLUT_STENCIL, "GLUT_STENCIL"},
                      {GLUT_MULTISAMPLE, "GLUT_MULTISAMPLE"},
                      {GLUT_STEREO, "GLUT_STEREO"}}) +
      ")");
}

int glutCreateWindow(const char *title) {
  Add("glutCreateWindow(" + Quoted(title) + ")");
  // GLUT numbers its windows from 1.
  return 1;
}

void glutInitWindowPosition(int x, int y) {
  Add("glutInitWindowPosition(" + std::to_string(x) + ", " + std::to_string(y) + ")");
}

void glutInitWindowSize(int width, int height) {
  Add("glutInitWindowSize(" + std::to_string(width) + ", " + std::to_string(height) + ")");
}

void glutFullScreen() {
  Add("glutFullScreen()");
}

void glutMainLoop() {
  // Returns at once and calls no callback, so a test can go on after the driver's Run and call
  // them itself.
  Add("glutMainLoop()");
}

void glutPostRedisplay() {
  // No display callback follows; a test that wants the frame drawn calls it.
  Add("glutPostRedisplay()");
}

void glutSwapBuffers() {
  Add("glutSwapBuffers()");
}

// The table is built anew at each call, so the answer follows the settings of the moment. The time
// is what SetClock last set.
int glutGet(GLenum query) {
  // The window covers the screen, so both have the window's size.
  const struct {
    GLenum Query;
    const char *Name;
    int Value;
  } Sizes[] = {{GLUT_WINDOW_WIDTH, "GLUT_WINDOW_WIDTH", Settings.WindowWidth},
               {GLUT_WINDOW_HEIGHT, "GLUT_WINDOW_HEIGHT", Settings.WindowHeight},
               {GLUT_SCREEN_WIDTH, "GLUT_SCREEN_WIDTH", Settings.WindowWidth},
               {GLUT_SCREEN_HEIGHT, "GLUT_SCREEN_HEIGHT", Settings.WindowHeight},
               {GLUT_ELAPSED_TIME, "GLUT_ELAPSED_TIME", Settings.Clock}};
  for (const auto &size : Sizes)
    if (size.Query == query) {
      Add(std::string("glutGet(") + size.Name + ")");
      return size.Value;
    }
  // A query that is not in the table is logged by its number and answered with 0.
  Add("glutGet(" + std::to_string(query) + ")");
  return 0;
}

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
  Add("glutKeyboardFunc(" +
      CallbackName(callback, {{KeyboardProc, "KeyboardProc"}, {EndSaverOnKey, "EndSaverOnKey"}}) +
      ")");
}

void glutMouseFunc(void (*callback)(int, int, int, int)) {
  Add("glutMouseFunc(" +
      CallbackName(callback, {{MouseProc, "MouseProc"}, {EndSaverOnButton, "EndSaverOnButton"}}) +
      ")");
}

// The callback is neither kept nor called later; a test fires the timer by calling the function
// itself.
void glutTimerFunc(unsigned int time, void (*callback)(int), int value) {
  Add("glutTimerFunc(" + std::to_string(time) + ", " +
      CallbackName(callback, {{FpsTimerProc, "FpsTimerProc"}}) + ", " + std::to_string(value) +
      ")");
}

void glutDisplayFunc(void (*callback)()) {
  Add("glutDisplayFunc(" + Name(callback) + ")");
}

void glutIdleFunc(void (*callback)()) {
  Add("glutIdleFunc(" + Name(callback) + ")");
}

void glutCloseFunc(void (*callback)()) {
  Add("glutCloseFunc(" + Name(callback) + ")");
}

void glutReshapeFunc(void (*callback)(int, int)) {
  Add("glutReshapeFunc(" + Name(callback) + ")");
}

void glutMotionFunc(void (*callback)(int, int)) {
  Add("glutMotionFunc(" + Name(callback) + ")");
}

void glutPassiveMotionFunc(void (*callback)(int, int)) {
  Add("glutPassiveMotionFunc(" + Name(callback) + ")");
}

void glutSpecialFunc(void (*callback)(int, int, int)) {
  Add("glutSpecialFunc(" +
      CallbackName(callback, {{EndSaverOnSpecialKey, "EndSaverOnSpecialKey"}}) + ")");
}

// Image library

void ilInit() {
  Add("ilInit()");
}

ILboolean ilutRenderer(ILenum renderer) {
  Add(renderer == ILUT_OPENGL ? "ilutRenderer(ILUT_OPENGL)"
                              : "ilutRenderer(" + std::to_string(renderer) + ")");
  return IL_TRUE;
}

ILboolean ilutEnable(ILenum mode) {
  Add(mode == ILUT_OPENGL_CONV ? "ilutEnable(ILUT_OPENGL_CONV)"
                               : "ilutEnable(" + std::to_string(mode) + ")");
  // Reports success whatever the mode, as ilutRenderer does.
  return IL_TRUE;
}

GLuint ilutGLLoadImage(ILstring fileName) {
  // Logged before the outcome is known, so a failed load appears as well; the tests of failing
  // images rely on it.
  Add("ilutGLLoadImage(" + Quoted(fileName) + ")");
  auto found = Settings.ImageNames.find(fileName);
  // A load needs both a name set by the test and a file that opens, so a test can make it fail by
  // a name of 0 or by removing the file.
  if (found == Settings.ImageNames.end() || !CanOpen(fileName))
    return 0;
  return found->second;
}

// GLX and Xlib: a display that is never looked into and one window; a second display, that of the
// saver's watch over its host window, whose events the test queues.

namespace {

// The two handles are addresses of objects at hand: different from each other and not null, which
// is all that comparing them needs.
Display *const FakeDisplay = reinterpret_cast<Display *>(&Settings);
Display *const WatchDisplay = reinterpret_cast<Display *>(&Log);
// WindowName tells windows apart by value, so a host window that a test makes up needs an id other
// than this one and FakeRoot.
constexpr GLXDrawable FakeWindow = 0x2a;
constexpr Window FakeRoot = 0x1;

// Nothing for the driver's own window, and a mark for any other.
std::string Where(Display *display, Window window) {
  // The usual case adds nothing, which keeps the expected lines short, while a call on another
  // window cannot match them.
  return display == FakeDisplay && window == FakeWindow ? "" : "<elsewhere> ";
}

std::string DisplayName(Display *display) {
  if (display == FakeDisplay)
    return "display";
  return display == WatchDisplay ? "watch" : "<unknown display>";
}

std::string WindowName(Window window) {
  if (window == FakeWindow)
    return "own";
  if (window == FakeRoot)
    return "root";
  // Room for 0x, the 16 digits of a 64-bit id and the terminator.
  char hex[24];
  std::snprintf(hex, sizeof hex, "0x%lx", window);
  return hex;
}

} // namespace

Display *glXGetCurrentDisplay() {
  Add("glXGetCurrentDisplay()");
  return FakeDisplay;
}

GLXDrawable glXGetCurrentDrawable() {
  Add("glXGetCurrentDrawable()");
  // The same window at any time, even before glutCreateWindow is called.
  return FakeWindow;
}

// The same name gives the same atom until the next Reset. New names are numbered in order of first
// use: XA_LAST_PREDEFINED is 68, so the first two get 69 and 70. The flag is only logged, and an
// unknown name is added either way.
Atom XInternAtom(Display *, const char *atomName, Bool onlyIfExists) {
  Add("XInternAtom(" + Quoted(atomName) + (onlyIfExists ? ", True)" : ", False)"));
  for (size_t i = 0; i < Settings.Atoms.size(); ++i)
    if (Settings.Atoms[i] == atomName)
      return FirstInternedAtom + i;
  Settings.Atoms.push_back(atomName);
  return FirstInternedAtom + Settings.Atoms.size() - 1;
}

int XChangeProperty(Display *display, Window window, Atom property, Atom type, int format, int mode,
                    const unsigned char *data, int elements) {
  Add("XChangeProperty(" + Where(display, window) + AtomName(property) + ", " + AtomName(type) +
      ", " + std::to_string(format) + ", " +
      (mode == PropModeReplace ? "PropModeReplace" : "other mode") + ", " +
      PropertyData(format, data, elements) + ")");
  return 1;
}

void XSetWMProperties(Display *display, Window window, XTextProperty *windowName,
                      XTextProperty *iconName, char **argv, int, XSizeHints *normalHints,
                      XWMHints *wmHints, XClassHint *classHint) {
  // The arguments other than the class are folded into one remark, which is absent when those
  // pointers are all null.
  const bool more = windowName || iconName || argv || normalHints || wmHints;
  Add("XSetWMProperties(" + Where(display, window) + (more ? "names, command or hints, " : "") +
      "class " +
      (classHint ? Quoted(classHint->res_name) + " " + Quoted(classHint->res_class) : "nullptr") +
      ")");
}

int XFlush(Display *display) {
  // The watch's flush has a text of its own, so it cannot be taken for that of the driver's
  // display.
  if (display == WatchDisplay) {
    Add("XFlush(watch)");
    return 1;
  }
  Add(display == FakeDisplay ? "XFlush()" : "XFlush(<elsewhere>)");
  return 1;
}

int XSetWindowBackground(Display *display, Window window, unsigned long pixel) {
  Add("XSetWindowBackground(" + Where(display, window) + std::to_string(pixel) + ")");
  return 1;
}

int XClearWindow(Display *display, Window window) {
  Add("XClearWindow(" + Where(display, window) + ")");
  return 1;
}

// Drops the handler it is given, since no function here raises an X error, and returns null for
// the previous one.
XErrorHandler XSetErrorHandler(XErrorHandler) {
  Add("XSetErrorHandler()");
  return nullptr;
}

char *XDisplayString(Display *display) {
  Add("XDisplayString(" + DisplayName(display) + ")");
  // The function returns a plain char pointer, so the text needs writable storage that outlives
  // the call.
  static char name[] = ":0";
  return name;
}

// Succeeds for any name and hands out the same handle each time.
Display *XOpenDisplay(const char *name) {
  Add("XOpenDisplay(" + Quoted(name) + ")");
  return WatchDisplay;
}

Window XDefaultRootWindow(Display *display) {
  Add("XDefaultRootWindow(" + DisplayName(display) + ")");
  return FakeRoot;
}

int XSelectInput(Display *display, Window window, long mask) {
  Add("XSelectInput(" + DisplayName(display) + ", " + WindowName(window) + ", " +
      (mask == StructureNotifyMask ? "StructureNotifyMask" : std::to_string(mask)) + ")");
  return 1;
}

Status XGetWindowAttributes(Display *display, Window window, XWindowAttributes *attributes) {
  Add("XGetWindowAttributes(" + DisplayName(display) + ", " + WindowName(window) + ")");
  // Only the size is filled in; the other fields keep what the caller had there. The 1 returned
  // below means success.
  attributes->width = Settings.HostWidth;
  attributes->height = Settings.HostHeight;
  return 1;
}

int XChangeWindowAttributes(Display *display, Window window, unsigned long mask,
                            XSetWindowAttributes *attributes) {
  // The field's value is shown when override_redirect is the only bit in the mask; any other mask
  // prints as a number.
  Add("XChangeWindowAttributes(" + DisplayName(display) + ", " + WindowName(window) + ", " +
      (mask == CWOverrideRedirect
           ? "override_redirect " + std::to_string(attributes->override_redirect)
           : std::to_string(mask)) +
      ")");
  return 1;
}

int XReparentWindow(Display *display, Window window, Window parent, int x, int y) {
  Add("XReparentWindow(" + DisplayName(display) + ", " + WindowName(window) + ", " +
      WindowName(parent) + ", " + std::to_string(x) + ", " + std::to_string(y) + ")");
  return 1;
}

int XResizeWindow(Display *display, Window window, unsigned width, unsigned height) {
  Add("XResizeWindow(" + DisplayName(display) + ", " + WindowName(window) + ", " +
      std::to_string(width) + ", " + std::to_string(height) + ")");
  return 1;
}

int XPending(Display *display) {
  // The one function here that logs nothing, so the expected text does not depend on how often the
  // code polls. Displays other than the watch never have events.
  return display == WatchDisplay ? int(Settings.HostEvents.size()) : 0;
}

// The real call waits when no event is there. This one takes the front of the queue, which must
// not be empty, so XPending has to have reported an event first.
int XNextEvent(Display *display, XEvent *event) {
  Add("XNextEvent(" + DisplayName(display) + ")");
  *event = Settings.HostEvents.front();
  Settings.HostEvents.pop_front();
  return 0;
}
