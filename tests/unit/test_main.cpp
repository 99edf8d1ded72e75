#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The code under test ends the process with exit code 0 on several paths. Should it do so inside
// a test that did not expect it, the test binary would end with 0 and look like a pass; this turns
// such an exit into a failure. Death tests run their statement in a child process, where the guard
// stays quiet.
pid_t TestProcess = 0;
bool InsideTest = false;

class TExitGuard : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo &) override { InsideTest = true; }
  void OnTestEnd(const testing::TestInfo &) override { InsideTest = false; }
};

void FailExitInsideTest() {
  if (InsideTest && getpid() == TestProcess) {
    std::fprintf(stderr, "The process ended in the middle of a test.\n");
    std::fflush(stderr);
    _exit(99);
  }
}

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  // A death test in the "threadsafe" style runs in a fresh copy of this program.
  if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
    TestProcess = getpid();
    std::atexit(FailExitInsideTest);
    testing::UnitTest::GetInstance()->listeners().Append(new TExitGuard);
  }
  return RUN_ALL_TESTS();
}
