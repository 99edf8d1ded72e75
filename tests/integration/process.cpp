/*
 * Starts a program with its output going to files, then polls for its end or its output. The
 * constructor prepares arguments and environment, forks, and lets the child redirect itself and
 * exec. Running() collects the exit status without blocking, and WaitForExit, Outcome and Kill
 * build on it. RunTool ties start, wait and result together for short-lived tools.
 */
#include "process.h"

#include "test_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char **environ;

namespace {

// The '=' takes part in the comparison, so the name DISPLAY does not match an entry DISPLAY_X=1.
bool HasName(const std::string &entry, const std::string &name) {
  return entry.compare(0, name.size() + 1, name + "=") == 0;
}

// The test's environment with DISPLAY and the extra entries taking the place of any inherited ones.
std::vector<std::string> EnvironmentFor(const std::string &display,
                                        const std::vector<std::string> &extra) {
  std::vector<std::string> replacements = extra;
  replacements.push_back("DISPLAY=" + display);
  std::vector<std::string> result;
  for (char **entry = environ; *entry; ++entry) {
    bool replaced = false;
    for (const std::string &replacement : replacements)
      replaced = replaced || HasName(*entry, replacement.substr(0, replacement.find('=')));
    if (!replaced)
      result.push_back(*entry);
  }
  result.insert(result.end(), replacements.begin(), replacements.end());
  return result;
}

// The pointers lead into strings, which must outlive them and stay unchanged; the null at the end
// is the terminator that exec expects.
std::vector<char *> PointersTo(std::vector<std::string> &strings) {
  std::vector<char *> pointers;
  for (std::string &s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void RedirectTo(int fd, const std::string &path) {
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(file, fd);
  close(file);
}

} // namespace

TProcess::TProcess(const std::vector<std::string> &command, const std::string &workDir,
                   const std::string &display, const std::vector<std::string> &extraEnvironment)
    : OutputDir(MakeTemporaryDirectory("earth-it-")) {
  std::vector<std::string> arguments = command;
  std::vector<std::string> environment = EnvironmentFor(display, extraEnvironment);
  std::vector<char *> argv = PointersTo(arguments);
  std::vector<char *> envp = PointersTo(environment);
  const std::string out = OutputDir + "/stdout", err = OutputDir + "/stderr";
  Pid = fork();
  if (Pid == 0) {
    // The child leaves through _exit, so it neither runs the test process's exit handlers nor
    // flushes its copied buffers. The outcome shows 126 for a bad working directory and 127 for a
    // failed exec.
    if (chdir(workDir.c_str()) != 0)
      _exit(126);
    RedirectTo(STDOUT_FILENO, out);
    RedirectTo(STDERR_FILENO, err);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // After a failed fork, Ended keeps waitpid and kill from being called with pid -1, which would
  // address other processes.
  Ended = Pid < 0;
}

TProcess::~TProcess() {
  Kill();
  std::error_code ignored;
  std::filesystem::remove_all(OutputDir, ignored);
}

bool TProcess::Running() {
  // Once the child is reaped its pid may be reused, so Ended prevents a second waitpid and
  // WaitStatus keeps the result.
  if (!Ended && waitpid(Pid, &WaitStatus, WNOHANG) == Pid)
    Ended = true;
  return !Ended;
}

bool TProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  // Asked once more, so an exit during the last sleep still counts.
  return !Running();
}

bool TProcess::WaitForStdout(const std::string &text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Stdout() != text && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  return Stdout() == text;
}

std::string TProcess::Outcome() {
  if (Pid < 0)
    return "not started";
  if (Running())
    return "still running";
  if (WIFEXITED(WaitStatus))
    return "exit code " + std::to_string(WEXITSTATUS(WaitStatus));
  return "killed by signal " + std::to_string(WTERMSIG(WaitStatus)) + " (" +
         strsignal(WTERMSIG(WaitStatus)) + ")";
}

std::string TProcess::Stdout() const {
  return ReadFile(OutputDir + "/stdout");
}

std::string TProcess::Stderr() const {
  return ReadFile(OutputDir + "/stderr");
}

void TProcess::Kill() {
  if (Running()) {
    kill(Pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
    waitpid(Pid, &WaitStatus, 0);
    Ended = true;
  }
}

TToolResult RunTool(const std::vector<std::string> &command, const std::string &display,
                    const std::vector<std::string> &extraEnvironment,
                    std::chrono::milliseconds timeout) {
  TProcess tool(command, "/", display, extraEnvironment);
  tool.WaitForExit(timeout);
  // The outcome is taken before the destructor kills the tool, which is why a hanging one reads
  // "still running".
  return {tool.Outcome(), tool.Stdout()};
}

bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // done() is asked before the deadline is looked at, so it runs at least once even with a zero
  // timeout.
  for (;;) {
    if (done())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(50ms);
  }
}
