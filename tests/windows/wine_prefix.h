#pragma once

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// A Wine prefix of the test's own: a copy of the prefix that the windows_prefix test makes once per
// run (WINE_PREFIX), its files hard links to that prefix's but its registry its own. Wine starts
// one server per prefix, and that server takes the screen size from the X display of the first
// program that starts, so tests that share a prefix cannot run side by side on screens of their
// own. Every Wine process in it is ended, and the copy removed, when the object goes away.
class TWinePrefix {
public:
  TWinePrefix();
  ~TWinePrefix();
  TWinePrefix(const TWinePrefix &) = delete;
  TWinePrefix &operator=(const TWinePrefix &) = delete;

  // False, with the reason in Error(), when the run's prefix could not be copied.
  bool Ready() const { return !Root.empty(); }
  const std::string &Error() const { return Problem; }
  const std::string &Path() const { return Root; }

  // wine64 with args, for a TProcess in Environment().
  std::vector<std::string> Command(const std::vector<std::string> &args) const;
  // The environment entries that put a Wine process into this prefix, quiet, and keep Wine from
  // writing menu entries for the prefix's shortcuts into the user's home.
  std::vector<std::string> Environment() const;
  // Waits until every process of this prefix has ended and the server has saved the registry;
  // false when they still run after timeout.
  bool WaitUntilIdle(std::chrono::milliseconds timeout);
  // Where a Windows path such as C:\Program Files\x lies on this machine.
  std::string UnixPath(const std::string &windowsPath) const;
  // The files and folders below the prefix's drive C:, relative to it, sorted.
  std::vector<std::string> DriveContents() const;
  // Text of the registry as the server saved it (the machine's and the user's hives together).
  std::string SavedRegistry() const;

private:
  void EndServer();

  std::string Root;
  std::string Problem;
};
