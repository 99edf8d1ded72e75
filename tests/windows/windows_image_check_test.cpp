// The image check's own tests, as the Windows build compiled them, under Wine: its file access
// through the Windows API (device names such as NUL and CON, a named pipe, folders) and its rules
// with the Windows build's libpng and libjpeg.

#include "process.h"
#include "wine_prefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

constexpr auto TestRun = 120s;

// The suite of each build's own file access; every other test both builds compile from the same
// source.
const std::string LinuxOwnSuite = "PosixSpecialFile.", WindowsOwnSuite = "WindowsSpecialFile.";

bool StartsWith(const std::string &text, const std::string &start) {
  return text.compare(0, start.size(), start) == 0;
}

// The full names of the tests that the Linux build's image check tests list, outside its own suite.
std::set<std::string> SharedTests() {
  const TToolResult list = RunTool({LINUX_IMAGE_CHECK_TEST, "--gtest_list_tests"}, "");
  std::set<std::string> names;
  std::istringstream lines(list.Stdout);
  std::string suite;
  for (std::string line; std::getline(lines, line);) {
    if (!StartsWith(line, "  "))
      suite = line.substr(0, line.find(' '));
    else if (suite != LinuxOwnSuite)
      names.insert(suite + line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

// The full names of the tests that GoogleTest's output reports as passed.
std::set<std::string> PassedTests(const std::string &output) {
  const std::string mark = "[       OK ] ";
  std::set<std::string> names;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (StartsWith(line, mark))
      names.insert(line.substr(mark.size(), line.find(" (") - mark.size()));
  return names;
}

TEST(WindowsImageCheck, PassesItsTestsUnderWine) {
  ASSERT_TRUE(std::filesystem::is_regular_file(IMAGE_CHECK_TEST))
      << "no " IMAGE_CHECK_TEST " (scripts/build-windows makes it)";
  TWinePrefix wine;
  ASSERT_TRUE(wine.Ready()) << wine.Error();
  // The tests open no window: Wine needs no X display for them.
  TProcess tests(wine.Command({IMAGE_CHECK_TEST}), WINDOWS_BUILD_DIR, "", wine.Environment());
  ASSERT_TRUE(tests.WaitForExit(TestRun)) << "still running after " << TestRun.count() << " s";
  EXPECT_EQ(tests.Outcome(), "exit code 0") << tests.Stdout() << tests.Stderr();

  // GoogleTest reports a run of no tests as passed too: every test must have run, and passed.
  const std::set<std::string> shared = SharedTests(), passed = PassedTests(tests.Stdout());
  ASSERT_FALSE(shared.empty()) << "no tests listed by " LINUX_IMAGE_CHECK_TEST;
  for (const std::string &name : shared)
    EXPECT_EQ(passed.count(name), 1u) << name << " did not pass under Wine";
  const auto own = std::count_if(passed.begin(), passed.end(), [](const std::string &name) {
    return StartsWith(name, WindowsOwnSuite);
  });
  EXPECT_GT(own, 0) << "none of the " << WindowsOwnSuite << " tests passed";
  EXPECT_EQ(passed.size(), shared.size() + size_t(own)) << tests.Stdout();
  EXPECT_NE(tests.Stdout().find("[  PASSED  ] " + std::to_string(passed.size()) + " test"),
            std::string::npos)
      << tests.Stdout();
}

} // namespace
