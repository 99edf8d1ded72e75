/*
 * Helpers for checking a program from outside: the error lines expected of it, a search of its
 * captured text, and what /proc tells of a running process. ChildRunning joins ParentOf and
 * ExecutableOf to find a process id, which ResidentKb can take. No state is kept between calls; a
 * failed lookup gives -1 or an empty string.
 */
#include "demo_checks.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

const std::string ProgramTitle = "Звёздочки, звёздочки, звёздочки вокруг...";

std::string ErrorLineFor(const std::string &image) {
  return "Error loading image: data/" + image + "\n";
}

std::string WindowsErrorLineFor(const std::string &image) {
  return "Error loading image: data\\" + image + "\r\n";
}

// The line comes without its '\n': in "a\nbc\n" the mark "c" is at 3, the line starts at 2, and
// "bc" is returned.
std::string FirstLineWith(const std::string &text, const std::string &mark) {
  const size_t at = text.find(mark);
  if (at == std::string::npos)
    return {};
  const size_t start = text.rfind('\n', at);
  const size_t lineStart = start == std::string::npos ? 0 : start + 1;
  // On an unterminated last line find gives npos, and substr cuts the oversized count at the
  // text's end.
  return text.substr(lineStart, text.find('\n', at) - lineStart);
}

namespace {

// The parent's id from /proc/PID/stat; the command name before it is in parentheses and may hold
// spaces, so the fields are counted from the last ')'.
pid_t ParentOf(const std::string &pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos)
    return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

std::string ExecutableOf(const std::string &pid) {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the returned length bounds the string.
  const ssize_t length = readlink(("/proc/" + pid + "/exe").c_str(), path, sizeof path - 1);
  return length > 0 ? std::string(path, size_t(length)) : std::string();
}

} // namespace

pid_t ChildRunning(const std::string &program) {
  DIR *proc = opendir("/proc");
  if (!proc)
    return -1;
  std::error_code ignored;
  // The exe link holds a resolved path, so symbolic links in program must be resolved before
  // comparing.
  const std::string executable = std::filesystem::canonical(program, ignored).string();
  pid_t found = -1;
  while (dirent *entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    // Only direct children match, not grandchildren.
    if (pid.find_first_not_of("0123456789") == std::string::npos && ParentOf(pid) == getpid() &&
        ExecutableOf(pid) == executable) {
      found = pid_t(std::atoi(pid.c_str()));
      break;
    }
  }
  closedir(proc);
  return found;
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // From "VmRSS:   1234 kB" strtol skips the blanks and stops at the unit, giving 1234.
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 6, "VmRSS:") == 0)
      return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// The order of the marks decides which line is returned, not their order in the text.
std::string SanitizerReportIn(const std::string &standardError) {
  for (const char *mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                           "runtime error:", "ERROR: UndefinedBehaviorSanitizer"})
    if (const std::string line = FirstLineWith(standardError, mark); !line.empty())
      return line;
  return {};
}
