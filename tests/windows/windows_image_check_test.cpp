// The image check's own tests, as the Windows build compiled them, under Wine: its file access
// through the Windows API (device names such as NUL and CON, a named pipe, folders) and its rules
// with the Windows build's libpng and libjpeg.

#include "process.h"
#include "wine_prefix.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr auto TestRun = 120s;

TEST(WindowsImageCheck, PassesItsTestsUnderWine) {
  ASSERT_TRUE(std::filesystem::is_regular_file(IMAGE_CHECK_TEST))
      << "no " IMAGE_CHECK_TEST " (scripts/build-windows makes it)";
  TWinePrefix wine;
  ASSERT_TRUE(wine.Ready()) << wine.Error();
  // The tests open no window: Wine needs no X display for them.
  TProcess tests(wine.Command({IMAGE_CHECK_TEST}), WINDOWS_BUILD_DIR, "", wine.Environment());
  ASSERT_TRUE(tests.WaitForExit(TestRun)) << "still running after " << TestRun.count() << " s";
  EXPECT_EQ(tests.Outcome(), "exit code 0") << tests.Stdout() << tests.Stderr();
  EXPECT_NE(tests.Stdout().find("[  PASSED  ]"), std::string::npos) << tests.Stdout();
}

} // namespace
