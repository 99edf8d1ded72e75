/*
 * Checks the screen saver side of the program: how TakeSaverOptions reads the command line, how a
 * TDemo places itself in a host window, and when it ends the process. Placement is checked by
 * comparing the recorded library calls with an expected text. SaverIdleProc is called by hand as
 * one pass of the loop, after host events have been queued or a signal raised. Endings run as
 * death tests in a child process, and for the host window and termination tests Child brings the
 * calls recorded there back to the parent. The callbacks reach the driver through the global Demo,
 * so the fixtures set it and clear it again.
 */
#include "gl_recorder.h"
#include "test_support.h"

#include "demo.h"
#include "saver_input.h"
#include "saver_options.h"
#include "scene.h"

#include <GL/freeglut.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace {

// One command line with the result expected from it. The members from EndsOnInput on have
// defaults, so a row names them only as far as it needs them; rows are filled by position, so a
// new member belongs at the end.
struct TOptionsCase {
  const char *Name;
  std::vector<const char *> Arguments; // after the program's name
  // Null stands for a variable that is not set; an empty text is expected to count the same.
  const char *HostVariable;
  bool Saver;
  unsigned long HostWindow;
  // Expects a non-empty Error. Saver is still expected to be true in such rows, but HostWindow is
  // then not compared.
  bool Malformed;
  std::vector<std::string> LeftForGlut; // after the program's name
  bool EndsOnInput = false;
  bool Settings = false;
  // Taken only from the joined form: "/c:5678" gives 5678, while "/c" followed by "5678" gives 0
  // and leaves "5678" in the argument list.
  unsigned long SettingsOwner = 0;
  // The program's name matters when no argument follows: a name ending in .scr, in either case,
  // then asks for the settings. With "/s" the argument decides and the saver runs.
  const char *Program = "earth-demo";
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
    // Windows' screen saver arguments.
    {"/s", {"/s"}, nullptr, true, 0, false, {}, true},
    {"/S among GLUT's options", {"-sync", "/S"}, nullptr, true, 0, false, {"-sync"}, true},
    {"-s", {"-s"}, nullptr, true, 0, false, {}, true},
    {"/p and the window", {"/p", "1234"}, nullptr, true, 1234, false, {}},
    {"/P:window", {"/P:1234"}, nullptr, true, 1234, false, {}},
    {"/p without a window", {"/p"}, nullptr, true, 0, true, {}},
    {"/p:junk", {"/p:12x"}, nullptr, true, 0, true, {}},
    {"/c", {"/c"}, nullptr, false, 0, false, {}, false, true},
    {"/c:window", {"/c:5678"}, nullptr, false, 0, false, {}, false, true, 5678},
    {"/c with its window apart stays apart",
     {"/c", "5678"},
     nullptr,
     false,
     0,
     false,
     {"5678"},
     false,
     true},
    {"no argument to a .scr file",
     {},
     nullptr,
     false,
     0,
     false,
     {},
     false,
     true,
     0,
     "C:\\Windows\\earth-demo.SCR"},
    {"no argument to the .exe",
     {},
     nullptr,
     false,
     0,
     false,
     {},
     false,
     false,
     0,
     "C:\\earth-demo\\earth-demo.exe"},
    {"/s to a .scr file", {"/s"}, nullptr, true, 0, false, {}, true, false, 0, "earth-demo.scr"},
    {"longer words are GLUT's", {"/sync", "-cx"}, nullptr, false, 0, false, {"/sync", "-cx"}},
};

TEST(TSaverOptionsTest, TakesTheSaversOptionsAndLeavesTheRestForGlut) {
  for (const TOptionsCase &test : OptionsCases) {
    // Owns writable copies, since argv needs char pointers and the table holds constants. It must
    // not grow once the pointers below are taken, or they would dangle.
    std::vector<std::string> storage{test.Program};
    storage.insert(storage.end(), test.Arguments.begin(), test.Arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : storage)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());

    // Changes argc and argv in place. For "-display :1 --window-id 0x40000A -sync" argc goes from
    // 6 to 4, as the option and its value are taken out and the rest closes up in order.
    const TSaverOptions options = TakeSaverOptions(argc, argv.data(), test.HostVariable);

    EXPECT_EQ(options.Saver, test.Saver) << test.Name;
    EXPECT_EQ(options.EndsOnInput, test.EndsOnInput) << test.Name;
    EXPECT_EQ(options.Settings, test.Settings) << test.Name;
    EXPECT_EQ(options.SettingsOwner, test.SettingsOwner) << test.Name;
    EXPECT_EQ(!options.Error.empty(), test.Malformed) << test.Name << ": " << options.Error;
    if (!test.Malformed) {
      EXPECT_EQ(options.HostWindow, test.HostWindow) << test.Name;
    }
    std::vector<std::string> left{test.Program};
    left.insert(left.end(), test.LeftForGlut.begin(), test.LeftForGlut.end());
    // An assertion rather than an expectation, because the loop below indexes left up to argc.
    ASSERT_EQ(argc, int(left.size())) << test.Name;
    for (int i = 0; i < argc; ++i)
      EXPECT_STREQ(argv[i], left[i].c_str()) << test.Name;
    // The list must still end in a null pointer after it has been shortened, as argv does by
    // convention.
    EXPECT_EQ(argv[argc], nullptr) << test.Name;
  }
}

TEST(TSaverOptionsTest, TheErrorLineNamesTheOptionAndWhatFollowedIt) {
  // Arrays rather than literals, because argv holds pointers to writable characters. The option
  // has two dashes to show that the message repeats the spelling given.
  char program[] = "earth-demo", option[] = "--window-id", id[] = "0xZZ";
  char *argv[] = {program, option, id, nullptr};
  int argc = 3;
  EXPECT_EQ(TakeSaverOptions(argc, argv, nullptr).Error, "Bad window id after --window-id: 0xZZ");
}

// Not 0, which stands for a saver without a host window. The expected logs show the same number as
// 0x400008.
constexpr unsigned long HostWindow = 0x400008;

// A scene that logs its steps, so that the log shows whether a frame was begun.
class TNamedScene : public TScene {
public:
  void Start() override {
    GlRecorder::Record("Scene.Start");
    // Marks the scene as started, so later passes do not call Start again.
    Running = true;
  }
  void Finish() override { GlRecorder::Record("Scene.Finish"); }
  void Draw() override { GlRecorder::Record("Scene.Draw"); }
};

// A saver driver set as the global Demo, with one scene, its loop entered.
class TSaverDriverTest : public TRecordingTest {
protected:
  // Run returns because the GLUT loop is only recorded. The scene is not started yet: that happens
  // in the first SaverIdleProc, after the log has been emptied here.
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
  // A death test's statement runs in a child process, whose log the parent does not share. After
  // Child.Arm() in the child, Child.Calls() gives the parent what was recorded there.
  TChildReport Child;
};

using TSaverDriverDeathTest = TSaverDriverTest;

// Replaces the first occurrence only. When from is missing, the result is a note naming it, so the
// comparison fails with the reason in view instead of going on with an unchanged text.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  return at == std::string::npos ? "<" + from + " not found>" : text.replace(at, from.size(), to);
}

TEST_F(TRecordingTest, ASaverDriverGoesIntoTheHostWindowInsteadOfFullScreen) {
  TArguments arguments;
  TSaverOptions saver;
  saver.Saver = true;
  saver.HostWindow = HostWindow;
  // Differs from the default 640 x 480, so the 500 x 300 in the resize call must have been read
  // from the host window.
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
  // The expected log is that of an ordinary driver with two changes, the embedding in place of
  // full screen and the saver's idle callback, so everything else must happen in the same order as
  // without a saver.
  std::string expected = Replaced(DriverCreationCalls, "glutFullScreen()", embedding);
  expected = Replaced(expected, "glutIdleFunc(IdleProc)", "glutIdleFunc(SaverIdleProc)");
  EXPECT_EQ(Text(GlRecorder::Calls()), expected);
}

TEST_F(TRecordingTest, ASaverForTheWholeScreenGoesIntoTheRootWindow) {
  TArguments arguments;
  TSaverOptions saver;
  saver.Saver = true;
  // HostWindow is left at 0, which selects the root window. The size expected below is the
  // recorder's default.
  TDemo demo(arguments.Count, arguments.Vector, saver);

  const std::vector<std::string> calls = GlRecorder::Calls();
  // Looks for each call on its own; their order is not checked here.
  for (const char *call :
       {"XDefaultRootWindow(display)", "XSelectInput(watch, root, StructureNotifyMask)",
        "XReparentWindow(display, own, root, 0, 0)", "XResizeWindow(display, own, 640, 480)"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
}

TEST_F(TSaverDriverTest, EachPassFollowsTheHostWindowsSizeBeforeTheFrame) {
  GlRecorder::QueueHostResize(HostWindow, 320, 200);
  GlRecorder::QueueHostResize(0x1234, 50, 50); // another window's, which the watch ignores
  // One pass takes both queued events before the frame. The first resizes the driver's window to
  // 320 x 200, the second is read without a resize, and only then does the scene start.
  SaverIdleProc();
  EXPECT_EQ(Text(GlRecorder::TakeCalls()), R"log(XNextEvent(watch)
XResizeWindow(watch, own, 320, 200)
XFlush(watch)
XNextEvent(watch)
Scene.Start
glutPostRedisplay())log");
  // With no event waiting and the scene running, a pass only asks for a redraw.
  SaverIdleProc();
  EXPECT_EQ(Text(GlRecorder::TakeCalls()), "glutPostRedisplay()");
}

TEST_F(TSaverDriverDeathTest, TheHostWindowGoneEndsWithZeroBeforeAnotherFrame) {
  // Starts the scene beforehand, so that the child's pass is an ordinary one.
  SaverIdleProc();
  GlRecorder::TakeCalls();
  EXPECT_EXIT(
      {
        Child.Arm();
        GlRecorder::QueueHostDestroyed(HostWindow);
        SaverIdleProc();
      },
      testing::ExitedWithCode(0), "");
  // Neither a flush nor glutPostRedisplay() follows, so the process ended as soon as the event was
  // read.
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
  // The line recorded after raise() shows that the signal did not end the process at once; the
  // exit came in the next pass, before it read events or asked for a redraw. An unhandled SIGTERM
  // would kill the child and fail the check for exit code 0.
  EXPECT_EQ(Text(Child.Calls()), "after the signal");
}

// A saver of its own, full screen, with its first motion event seen.
class TSaverInputDeathTest : public TRecordingTest {
protected:
  // No scene is added and Run is not called, as these tests call the input callbacks directly.
  void SetUp() override {
    TRecordingTest::SetUp();
    TSaverOptions saver;
    saver.Saver = saver.EndsOnInput = true;
    Driver = std::make_unique<TDemo>(Arguments.Count, Arguments.Vector, saver);
    Demo = Driver.get();
  }
  void TearDown() override { Demo = nullptr; }

  TArguments Arguments;
  std::unique_ptr<TDemo> Driver;
};

TEST_F(TRecordingTest, AFullScreenSaverOfItsOwnWatchesKeysButtonsAndMoves) {
  TArguments arguments;
  TSaverOptions saver;
  saver.Saver = saver.EndsOnInput = true;
  TDemo demo(arguments.Count, arguments.Vector, saver);
  const std::string calls = Text(GlRecorder::Calls());
  // The text must appear as one unbroken block. GLUT keeps only the latest callback of a kind, so
  // EndSaverOnKey has to be registered after KeyboardProc to replace it.
  EXPECT_NE(calls.find(R"log(glutKeyboardFunc(KeyboardProc)
glutKeyboardFunc(EndSaverOnKey)
glutSpecialFunc(EndSaverOnSpecialKey)
glutMouseFunc(EndSaverOnButton)
glutMotionFunc(EndSaverOnMotion)
glutPassiveMotionFunc(EndSaverOnMotion)
glutDisplayFunc(DisplayProc))log"),
            std::string::npos)
      << calls;
}

TEST_F(TSaverInputDeathTest, EndsWithZeroOnAKeyAButtonOrAMoveOfMoreThanFourPixels) {
  EXPECT_EXIT(EndSaverOnKey('a', 10, 10), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(EndSaverOnSpecialKey(GLUT_KEY_F1, 10, 10), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(EndSaverOnButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 10, 10), testing::ExitedWithCode(0),
              "");
  // Each pair runs in a child of its own, so (100, 100) is a first motion every time. Five pixels
  // along one axis are enough: (95, 104) ends the saver by its x, though y moved only 4.
  for (const auto &[x, y] : {std::pair{105, 100}, std::pair{100, 95}, std::pair{95, 104}})
    EXPECT_EXIT(
        {
          EndSaverOnMotion(100, 100);
          EndSaverOnMotion(x, y);
        },
        testing::ExitedWithCode(0), "")
        << x << ", " << y;
}

// The child ends with 3 of its own only if no motion ended it with 0 before.
TEST_F(TSaverInputDeathTest, TheFirstMotionAndSmallMovesFromItDoNotEndIt) {
  // The limit holds for each axis apart: (496, 404) is 4 away in both and does not end it, though
  // the straight distance is about 5.7. Moves count from the first position, not the last one: 504
  // to 496 is 8 pixels, yet each lies 4 from 500.
  EXPECT_EXIT(
      {
        // The first motion may lie anywhere, however far from where the pointer was.
        EndSaverOnMotion(500, 400);
        for (const auto &[x, y] : {std::pair{504, 400}, std::pair{496, 404}, std::pair{500, 396}})
          EndSaverOnMotion(x, y);
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
}

} // namespace
