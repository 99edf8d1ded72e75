// The real demo under valgrind's memcheck, through start-up, a few drags of every button, keys
// and Esc: no invalid read or write and no definitely lost block may be reported, except those of
// the GL, X, GLUT and image libraries that gl-x.supp names. Valgrind then ends with the demo's own
// exit code, 0; any error it reports makes that MemcheckFailed instead.

#include "demo_checks.h"
#include "earth_view.h"
#include "process.h"
#include "test_files.h"
#include "work_dir.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr int MemcheckFailed = 99;
// The software renderer is many times slower under valgrind; a small screen keeps frames short.
constexpr int ScreenWidth = 320, ScreenHeight = 240;
constexpr auto StartLimit = 120s;
constexpr auto EndLimit = 120s;

std::vector<std::string> MemcheckCommand() {
  return {"valgrind", "--tool=memcheck", "--error-exitcode=" + std::to_string(MemcheckFailed),
          "--leak-check=full", "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
          // Mesa unloads its driver at exit; keep its symbols so that its leaks can be matched.
          "--keep-debuginfo=yes", "--num-callers=40", "--suppressions=" SUPPRESSIONS,
          "--log-file=" MEMCHECK_LOG, PROGRAM_PATH};
}

// Drags with each button, inside the window and out over its edges, and a few keys.
const std::vector<std::vector<std::string>> Input = {
    {"mousemove", "40", "120", "mousedown", "1", "mousemove", "120", "110", "mousemove", "300",
     "100", "mousemove", "319", "239", "mouseup", "1"},
    {"mousemove", "300", "50", "mousedown", "1", "mousemove", "--", "-10", "60", "mousemove", "20",
     "-5", "mouseup", "1"},
    {"mousemove", "100", "100", "mousedown", "3", "mousemove", "200", "200", "mouseup", "3"},
    {"mousedown", "2", "mousemove", "150", "120", "mousedown", "1", "mousemove", "10", "10",
     "mouseup", "2", "mouseup", "1"},
    {"key", "a", "key", "space", "key", "F1"},
};

TEST(EarthDemoMemcheck, ReportsNoInvalidAccessOrDefiniteLeakOfTheDemosOwn) {
  TXServer server(ScreenWidth, ScreenHeight);
  ASSERT_TRUE(server.Ready()) << server.Error();
  TWorkDir dir;
  TProcess demo(MemcheckCommand(), dir.Path(), server.Name());
  const TWindow window = server.WaitForTopWindow(StartLimit);
  ASSERT_NE(window, 0u) << "no window; valgrind: " << demo.Outcome() << "\n" << demo.Stderr();
  const TPicture first = server.SettledPicture(ShowsFrame, StartLimit);
  ASSERT_TRUE(ShowsFrame(first)) << "the scene never drew; valgrind: " << demo.Outcome();
  for (const std::vector<std::string> &input : Input) {
    ASSERT_TRUE(server.Xdotool(input));
    // Let the slowed-down demo take each part in before the next arrives.
    std::this_thread::sleep_for(1s);
  }
  EXPECT_EQ(server.ShownProperty(window, "_NET_WM_NAME").Text, ProgramTitle);
  ASSERT_TRUE(server.Xdotool({"key", "Escape"}));
  ASSERT_TRUE(demo.WaitForExit(EndLimit)) << "Esc did not end the demo under valgrind";
  const std::string log = ReadFile(MEMCHECK_LOG);
  EXPECT_EQ(demo.Outcome(), "exit code 0") << "valgrind's log, " MEMCHECK_LOG ":\n" << log;
  EXPECT_NE(log.find("ERROR SUMMARY: 0 errors"), std::string::npos) << log;
  EXPECT_EQ(demo.Stdout(), "");
}

} // namespace
