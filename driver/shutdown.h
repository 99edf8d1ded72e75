#pragma once

#include <functional>

// The program's modules start one after another; each whose start-up step has returned is counted
// as completed. Every end of the program goes through Shutdown, which runs the shutdown steps of
// the completed modules in reverse order, flushes standard output and ends the process.

void StartModule(const std::function<void()> &startUp, void (*shutDown)());

[[noreturn]] void Shutdown(int exitCode);

// Counts the process as ending once exit() begins, also when a library calls it (Xlib does when the
// X connection breaks). Exit handlers registered before this call run after that mark is set, so
// callbacks they make into the program can see it.
void MarkShutdownAtExit();

// True once Shutdown has been entered or the process has begun to exit.
bool ShutdownStarted();
