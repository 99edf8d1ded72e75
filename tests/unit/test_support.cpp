/*
 * Holds what the unit tests share: helpers for call logs, fixtures that reset the recording layer
 * and build a driver, a directory of tiny images, and a report from a child process. The report
 * travels through files: in the child, Arm sets the paths and registers SaveChildReport, which at
 * exit writes what Calls and StandardOutputAtExit later read in the parent. TImageDirectory
 * changes the working directory of the whole process, so it has to outlive any code that reads the
 * images by relative path.
 */
#include "test_support.h"

#include "fixture_bytes.h"
#include "gl_recorder.h"
#include "test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

const std::string DriverCreationCalls = R"log(glutInit(1, {"unit_tests"})
glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH)
glutInitWindowPosition(0, 0)
glutGet(GLUT_SCREEN_WIDTH)
glutGet(GLUT_SCREEN_HEIGHT)
glutInitWindowSize(1600, 900)
glutCreateWindow("Just a little demo =)")
glXGetCurrentDisplay()
glXGetCurrentDrawable()
XSetWMProperties(class "unit_tests" "unit_tests")
XInternAtom("_NET_WM_PID", False)
XChangeProperty(_NET_WM_PID, CARDINAL, 32, PropModeReplace, {getpid()})
XFlush()
glutFullScreen()
glXGetCurrentDisplay()
glXGetCurrentDrawable()
XSetWindowBackground(0)
XClearWindow()
XFlush()
ilInit()
ilutRenderer(ILUT_OPENGL)
ilutEnable(ILUT_OPENGL_CONV)
glutKeyboardFunc(KeyboardProc)
glutDisplayFunc(DisplayProc)
glutIdleFunc(IdleProc)
glutTimerFunc(1000, FpsTimerProc, -1)
glutCloseFunc(CloseProc))log";

std::string Text(const std::vector<std::string> &calls) {
  std::string text;
  for (const std::string &call : calls)
    text += (text.empty() ? "" : "\n") + call;
  return text;
}

namespace {

bool StartsWith(const std::string &line, const std::string &prefix) {
  // A line shorter than the prefix compares as unequal, since compare stops at the line's end.
  return line.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> Filtered(const std::vector<std::string> &calls, const std::string &prefix,
                                  bool keep) {
  std::vector<std::string> result;
  for (const std::string &call : calls)
    if (StartsWith(call, prefix) == keep)
      result.push_back(call);
  return result;
}

std::string MakeUnitTestDirectory() {
  std::string directory = MakeTemporaryDirectory("earth_unit_");
  if (directory.empty())
    ADD_FAILURE() << "cannot create a temporary directory";
  return directory;
}

void WriteFile(const std::string &path, const std::string &content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string TinyImageFor(const std::string &path) {
  // "data/sky.tga" gives "tga". Without a dot, rfind returns npos, adding 1 wraps to 0, and the
  // whole path is taken; whatever is neither png nor jpg gets the TGA.
  const std::string extension = path.substr(path.rfind('.') + 1);
  if (extension == "png")
    return OnePixelPng();
  if (extension == "jpg")
    return OnePixelJpeg();
  return OnePixelTga();
}

// An atexit handler takes no arguments, so Arm leaves the paths here for SaveChildReport.
std::string ChildCallsPath, ChildStdoutPath, ChildSnapshotPath;

void SaveChildReport() {
  WriteFile(ChildCallsPath, Text(GlRecorder::Calls()));
  WriteFile(ChildSnapshotPath, ReadFile(ChildStdoutPath));
}

} // namespace

std::vector<std::string> WithoutCalls(const std::vector<std::string> &calls,
                                      const std::string &prefix) {
  return Filtered(calls, prefix, false);
}

std::vector<std::string> OnlyCalls(const std::vector<std::string> &calls,
                                   const std::string &prefix) {
  return Filtered(calls, prefix, true);
}

void TRecordingTest::SetUp() {
  GlRecorder::Reset();
}

void TDriverTest::SetUp() {
  TRecordingTest::SetUp();
  Driver = std::make_unique<TDemo>(Arguments.Count, Arguments.Vector);
  Demo = Driver.get();
  // Drops the calls made by the driver's constructor, so that a test sees only its own.
  GlRecorder::TakeCalls();
}

void TDriverTest::TearDown() {
  // Driver still owns the object until the fixture is destroyed; clearing the global first keeps
  // it from dangling.
  Demo = nullptr;
}

const TImageFile SceneImages[5] = {{"data/atmosphere.png", 31},
                                   {"data/earth.jpg", 32},
                                   {"data/sun.png", 33},
                                   {"data/shine.png", 34},
                                   {"data/sky.tga", 35}};

TImageDirectory::TImageDirectory() : Root(MakeUnitTestDirectory()) {
  // Given a null buffer, getcwd allocates the result, which is why it is freed here.
  char *current = getcwd(nullptr, 0);
  PreviousDirectory = current ? current : ".";
  std::free(current);
  mkdir((Root + "/data").c_str(), 0755);
  for (const TImageFile &image : SceneImages) {
    WriteFile(Root + "/" + image.Path, TinyImageFor(image.Path));
    GlRecorder::SetImageName(image.Path, image.Name);
  }
  if (chdir(Root.c_str()) != 0)
    ADD_FAILURE() << "cannot enter " << Root;
}

TImageDirectory::~TImageDirectory() {
  // Leaves the directory before deleting it. Since rmdir takes only empty directories, the files
  // go first, then data, then the root; a file already taken away by Remove does no harm.
  if (chdir(PreviousDirectory.c_str()) != 0)
    ADD_FAILURE() << "cannot return to " << PreviousDirectory;
  for (const TImageFile &image : SceneImages)
    std::remove((Root + "/" + image.Path).c_str());
  rmdir((Root + "/data").c_str());
  rmdir(Root.c_str());
}

void TImageDirectory::Remove(const char *path) {
  std::remove((Root + "/" + path).c_str());
}

TChildReport::TChildReport() : Directory(MakeUnitTestDirectory()) {}

TChildReport::~TChildReport() {
  for (const char *name : {"/calls", "/stdout", "/stdout-at-exit"})
    std::remove((Directory + name).c_str());
  rmdir(Directory.c_str());
}

void TChildReport::Arm() {
  ChildCallsPath = Directory + "/calls";
  ChildStdoutPath = Directory + "/stdout";
  ChildSnapshotPath = Directory + "/stdout-at-exit";
  std::fflush(stdout);
  // An abort ends the child by a signal, which ExitedWithCode does not accept, so the test fails.
  if (!std::freopen(ChildStdoutPath.c_str(), "w", stdout))
    std::abort();
  // The child may inherit calls logged in the parent; the report must start without them.
  GlRecorder::TakeCalls();
  std::atexit(SaveChildReport);
}

std::vector<std::string> TChildReport::Calls() const {
  std::ifstream file(Directory + "/calls");
  // A missing file yields a marker line that shows up in the failed comparison, while an empty log
  // yields no lines at all.
  if (!file)
    return {"<the child process left no report>"};
  std::vector<std::string> calls;
  for (std::string line; std::getline(file, line);)
    calls.push_back(line);
  return calls;
}

std::string TChildReport::StandardOutputAtExit() const {
  return ReadFile(Directory + "/stdout-at-exit");
}
