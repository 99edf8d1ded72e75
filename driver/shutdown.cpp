/*
 * StartModule stacks up shutdown steps and Shutdown unwinds them, while one flag records that the
 * end has begun.
 */
#include "shutdown.h"

#include "window_system.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<void (*)()> CompletedShutdownSteps;
bool Ending = false;

} // namespace

void StartModule(const std::function<void()> &startUp, void (*shutDown)()) {
  startUp();
  CompletedShutdownSteps.push_back(shutDown);
}

void Shutdown(int exitCode) {
  Ending = true;
  StopEventLoop();
  while (!CompletedShutdownSteps.empty()) {
    auto shutDown = CompletedShutdownSteps.back();
    // Removed before it runs, so that a step which itself calls Shutdown goes on to the remaining
    // ones instead of repeating.
    CompletedShutdownSteps.pop_back();
    shutDown();
  }
  std::fflush(stdout);
  std::exit(exitCode);
}

void MarkShutdownAtExit() {
  std::atexit([] { Ending = true; });
}

bool ShutdownStarted() {
  return Ending;
}
