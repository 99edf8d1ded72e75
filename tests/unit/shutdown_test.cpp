/*
 * Runs StartModule and Shutdown in child processes and checks the order of the stop steps, the
 * exit code and the flushing of standard output. Each child arms its report first, because Arm
 * empties the call log and registers the handler that saves it. The parent then reads back what
 * the child left.
 */
#include "gl_recorder.h"
#include "test_support.h"

#include "shutdown.h"

#include <cstdio>

namespace {

// Module steps are started only inside the death tests' child processes, so the test process
// itself never holds a completed module.
class TShutdownDeathTest : public TRecordingTest {
protected:
  TChildReport Child;
};

void StartA() {
  GlRecorder::Record("start A");
}
void StopA() {
  GlRecorder::Record("stop A");
}
void StartB() {
  GlRecorder::Record("start B");
}
void StopB() {
  GlRecorder::Record("stop B");
}
void StopC() {
  GlRecorder::Record("stop C");
}

TEST_F(TShutdownDeathTest, CompletedModulesShutDownInReverseOrderAndAnUnfinishedOneDoesNot) {
  EXPECT_EXIT(
      {
        Child.Arm();
        StartModule(StartA, StopA);
        StartModule(StartB, StopB);
        StartModule(
            [] {
              // Shutdown runs while C's start step is still on the stack, so C has not completed
              // and "stop C" must be missing below.
              GlRecorder::Record("start C, which ends the program");
              Shutdown(3);
            },
            StopC);
      },
      testing::ExitedWithCode(3), "");
  EXPECT_EQ(Text(Child.Calls()), R"log(start A
start B
start C, which ends the program
stop B
stop A)log");
}

TEST_F(TShutdownDeathTest, TheProcessEndsWithTheRequestedExitCode) {
  for (int exitCode : {0, 1, 42, 255}) {
    EXPECT_EXIT(
        {
          Child.Arm();
          StartModule(StartA, StopA);
          Shutdown(exitCode);
        },
        testing::ExitedWithCode(exitCode), "");
    EXPECT_EQ(Text(Child.Calls()), "start A\nstop A") << "exit code " << exitCode;
  }
}

// Neither text ends in a newline and standard output goes to a file, so both stay buffered until
// something flushes them.
TEST_F(TShutdownDeathTest, StandardOutputIsFlushedAfterTheShutdownSteps) {
  EXPECT_EXIT(
      {
        Child.Arm();
        StartModule([] {}, [] { std::printf("and one from a shutdown step"); });
        std::printf("a line without its end, ");
        Shutdown(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Child.StandardOutputAtExit(), "a line without its end, and one from a shutdown step");
}

} // namespace
