#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// True once done() has held, asked every 50 ms until timeout.
bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout);

// A program under test: started in a working directory of the test's choosing, on the test's own
// X display, with standard output and standard error redirected to files of its own. A process
// still running when the object goes away is killed.
class TProcess {
public:
  TProcess(const std::vector<std::string> &command, const std::string &workDir,
           const std::string &display, const std::vector<std::string> &extraEnvironment = {});
  ~TProcess();
  TProcess(const TProcess &) = delete;
  TProcess &operator=(const TProcess &) = delete;

  pid_t Id() const { return Pid; }
  bool Running();
  // True once the process has ended within timeout; false while it still runs.
  bool WaitForExit(std::chrono::milliseconds timeout);
  // True once the process's standard output is text within timeout, while it runs or after.
  bool WaitForStdout(const std::string &text, std::chrono::milliseconds timeout);
  // How the process ended: "exit code N", "killed by signal N", or "still running".
  std::string Outcome();
  std::string Stdout() const;
  std::string Stderr() const;

private:
  void Kill();

  std::string OutputDir;
  pid_t Pid = -1;
  bool Ended = false;
  int WaitStatus = 0;
};

struct TToolResult {
  std::string Outcome;
  std::string Stdout;
};

// Runs a command-line tool (xdotool, xprop, xkill) against display and waits for it; a tool that
// hangs is killed after timeout and reported as "still running".
TToolResult RunTool(const std::vector<std::string> &command, const std::string &display,
                    const std::vector<std::string> &extraEnvironment = {},
                    std::chrono::milliseconds timeout = 10s);
