#include "gl_recorder.h"
#include "test_support.h"

#include "demo.h"
#include "saver_options.h"
#include "scene.h"

#include <csignal>
#include <cstring>
#include <vector>

namespace {

struct TOptionsCase {
  const char *Name;
  std::vector<const char *> Arguments; // after the program's name
  const char *HostVariable;
  bool Saver;
  unsigned long HostWindow;
  bool Malformed;
  std::vector<std::string> LeftForGlut; // after the program's name
};

const TOptionsCase OptionsCases[] = {
    {"no option", {}, nullptr, false, 0, false, {}},
    {"GLUT's options only", {"-display", ":1"}, nullptr, false, 0, false, {"-display", ":1"}},
    {"an empty host variable", {}, "", false, 0, false, {}},
    {"-root", {"-root"}, nullptr, true, 0, false, {}},
    {"--root, as xscreensaver passes it", {"--root"}, nullptr, true, 0, false, {}},
    {"-window-id in decimal", {"-window-id", "4194312"}, nullptr, true, 4194312, false, {}},
    {"--window-id in hexadecimal among GLUT's options",
     {"-display", ":1", "--window-id", "0x40000A", "-sync"},
     nullptr,
     true,
     0x40000a,
     false,
     {"-display", ":1", "-sync"}},
    {"the host variable alone", {}, "0x400008", true, 0x400008, false, {}},
    {"the host variable with --root", {"--root"}, "4194312", true, 4194312, false, {}},
    {"-window-id wins over the host variable",
     {"-window-id", "0x20"},
     "0x400008",
     true,
     0x20,
     false,
     {}},
    {"-window-id without an id", {"-window-id"}, nullptr, true, 0, true, {}},
    {"-window-id with letters", {"-window-id", "abc"}, nullptr, true, 0, true, {}},
    {"-window-id with 0x alone", {"-window-id", "0x"}, nullptr, true, 0, true, {}},
    {"-window-id with trailing junk", {"-window-id", "12abc"}, nullptr, true, 0, true, {}},
    {"-window-id 0", {"-window-id", "0"}, nullptr, true, 0, true, {}},
    {"-window-id negative", {"-window-id", "-5"}, nullptr, true, 0, true, {}},
    {"-window-id out of range",
     {"-window-id", "99999999999999999999999"},
     nullptr,
     true,
     0,
     true,
     {}},
    {"a malformed host variable", {}, "window", true, 0, true, {}},
};

TEST(TSaverOptionsTest, TakesTheSaversOptionsAndLeavesTheRestForGlut) {
  for (const TOptionsCase &test : OptionsCases) {
    std::vector<std::string> storage{"earth-demo"};
    storage.insert(storage.end(), test.Arguments.begin(), test.Arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : storage)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());

    const TSaverOptions options = TakeSaverOptions(argc, argv.data(), test.HostVariable);

    EXPECT_EQ(options.Saver, test.Saver) << test.Name;
    EXPECT_EQ(!options.Error.empty(), test.Malformed) << test.Name << ": " << options.Error;
    if (!test.Malformed) {
      EXPECT_EQ(options.HostWindow, test.HostWindow) << test.Name;
    }
    std::vector<std::string> left{"earth-demo"};
    left.insert(left.end(), test.LeftForGlut.begin(), test.LeftForGlut.end());
    ASSERT_EQ(argc, int(left.size())) << test.Name;
    for (int i = 0; i < argc; ++i)
      EXPECT_STREQ(argv[i], left[i].c_str()) << test.Name;
    EXPECT_EQ(argv[argc], nullptr) << test.Name;
  }
}

TEST(TSaverOptionsTest, TheErrorLineNamesTheOptionAndWhatFollowedIt) {
  char program[] = "earth-demo", option[] = "--window-id", id[] = "0xZZ";
  char *argv[] = {program, option, id, nullptr};
  int argc = 3;
  EXPECT_EQ(TakeSaverOptions(argc, argv, nullptr).Error, "Bad window id after --window-id: 0xZZ");
}

constexpr unsigned long HostWindow = 0x400008;

// A scene that logs its steps, so that the log shows whether a frame was begun.
class TNamedScene : public TScene {
public:
  void Start() override {
    GlRecorder::Record("Scene.Start");
    Running = true;
  }
  void Finish() override { GlRecorder::Record("Scene.Finish"); }
  void Draw() override { GlRecorder::Record("Scene.Draw"); }
};

// A saver driver set as the global Demo, with one scene, its loop entered.
class TSaverDriverTest : public TRecordingTest {
protected:
  void SetUp() override {
    TRecordingTest::SetUp();
    TSaverOptions saver;
    saver.Saver = true;
    saver.HostWindow = HostWindow;
    Driver = std::make_unique<TDemo>(Arguments.Count, Arguments.Vector, saver);
    Demo = Driver.get();
    Driver->AddScene(Scene);
    Driver->Run();
    GlRecorder::TakeCalls();
  }
  void TearDown() override { Demo = nullptr; }

  TArguments Arguments;
  std::unique_ptr<TDemo> Driver;
  TNamedScene Scene;
  TChildReport Child;
};

using TSaverDriverDeathTest = TSaverDriverTest;

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  return at == std::string::npos ? "<" + from + " not found>" : text.replace(at, from.size(), to);
}

TEST_F(TRecordingTest, ASaverDriverGoesIntoTheHostWindowInsteadOfFullScreen) {
  TArguments arguments;
  TSaverOptions saver;
  saver.Saver = true;
  saver.HostWindow = HostWindow;
  GlRecorder::SetHostWindowSize(500, 300);
  TDemo demo(arguments.Count, arguments.Vector, saver);

  // The watch asks for the host's events before it reads the host's size, so that no resize
  // falls between the two.
  const std::string embedding = R"log(glXGetCurrentDisplay()
glXGetCurrentDrawable()
XSetErrorHandler()
XDisplayString(display)
XOpenDisplay(":0")
XSelectInput(watch, 0x400008, StructureNotifyMask)
XGetWindowAttributes(watch, 0x400008)
XChangeWindowAttributes(display, own, override_redirect 1)
XReparentWindow(display, own, 0x400008, 0, 0)
XResizeWindow(display, own, 500, 300)
XFlush())log";
  std::string expected = Replaced(DriverCreationCalls, "glutFullScreen()", embedding);
  expected = Replaced(expected, "glutIdleFunc(IdleProc)", "glutIdleFunc(SaverIdleProc)");
  EXPECT_EQ(Text(GlRecorder::Calls()), expected);
}

TEST_F(TRecordingTest, ASaverForTheWholeScreenGoesIntoTheRootWindow) {
  TArguments arguments;
  TSaverOptions saver;
  saver.Saver = true;
  TDemo demo(arguments.Count, arguments.Vector, saver);

  const std::vector<std::string> calls = GlRecorder::Calls();
  for (const char *call :
       {"XDefaultRootWindow(display)", "XSelectInput(watch, root, StructureNotifyMask)",
        "XReparentWindow(display, own, root, 0, 0)", "XResizeWindow(display, own, 640, 480)"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
}

TEST_F(TSaverDriverTest, EachPassFollowsTheHostWindowsSizeBeforeTheFrame) {
  GlRecorder::QueueHostResize(HostWindow, 320, 200);
  GlRecorder::QueueHostResize(0x1234, 50, 50); // another window's, which the watch ignores
  SaverIdleProc();
  EXPECT_EQ(Text(GlRecorder::TakeCalls()), R"log(XNextEvent(watch)
XResizeWindow(watch, own, 320, 200)
XFlush(watch)
XNextEvent(watch)
Scene.Start
glutPostRedisplay())log");
  SaverIdleProc();
  EXPECT_EQ(Text(GlRecorder::TakeCalls()), "glutPostRedisplay()");
}

TEST_F(TSaverDriverDeathTest, TheHostWindowGoneEndsWithZeroBeforeAnotherFrame) {
  SaverIdleProc();
  GlRecorder::TakeCalls();
  EXPECT_EXIT(
      {
        Child.Arm();
        GlRecorder::QueueHostDestroyed(HostWindow);
        SaverIdleProc();
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Text(Child.Calls()), "XNextEvent(watch)");
}

TEST_F(TSaverDriverDeathTest, TerminationEndsWithZeroBeforeAnotherFrame) {
  SaverIdleProc();
  GlRecorder::TakeCalls();
  EXPECT_EXIT(
      {
        Child.Arm();
        std::raise(SIGTERM);
        GlRecorder::Record("after the signal");
        SaverIdleProc();
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Text(Child.Calls()), "after the signal");
}

} // namespace
