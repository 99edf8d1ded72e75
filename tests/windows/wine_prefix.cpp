/*
 * Gives a test a private Wine prefix by hard-linking the shared one and replacing the registry
 * hives with real copies. Root is set only once the whole copy has succeeded, so an empty Root
 * marks a failed set-up and leaves the destructor nothing to do. Commands run in the prefix only
 * when started with Environment(), which names Root.
 */
#include "wine_prefix.h"

#include "process.h"
#include "test_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

TWinePrefix::TWinePrefix() {
  const std::string copy = MakeTemporaryDirectory("earth-wine-");
  std::error_code error;
  if (copy.empty() || !fs::is_regular_file(fs::path(WINE_PREFIX) / "system.reg")) {
    Problem = "no Wine prefix at " WINE_PREFIX " (the windows_prefix test makes it)";
    return;
  }
  // Links, not copies, of the 700 MB of Wine's DLLs; symbolic links stay links, so that the
  // drive letters (dosdevices/z: points at /) are not followed.
  fs::copy(WINE_PREFIX, copy,
           fs::copy_options::recursive | fs::copy_options::create_hard_links |
               fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing,
           error);
  // The server rewrites the registry files, so each prefix has copies of its own.
  for (const char *hive : {"system.reg", "user.reg", "userdef.reg"})
    if (!error) {
      // Removing the name first breaks the hard link; copy_file refuses an existing target, and
      // writing through the link would change the shared prefix.
      fs::remove(fs::path(copy) / hive, error);
      fs::copy_file(fs::path(WINE_PREFIX) / hive, fs::path(copy) / hive, error);
    }
  if (error) {
    // The message is built before remove_all, which overwrites error.
    Problem = "cannot copy the Wine prefix " WINE_PREFIX ": " + error.message();
    fs::remove_all(copy, error);
    return;
  }
  Root = copy;
}

TWinePrefix::~TWinePrefix() {
  if (Root.empty())
    return;
  // The server must end before the removal, or it could still write its registry into the folder.
  EndServer();
  std::error_code ignored;
  fs::remove_all(Root, ignored);
}

std::vector<std::string> TWinePrefix::Command(const std::vector<std::string> &args) const {
  std::vector<std::string> command{WINE64};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::vector<std::string> TWinePrefix::Environment() const {
  return {"WINEPREFIX=" + Root, "WINEDEBUG=-all", "WINEDLLOVERRIDES=winemenubuilder.exe=d"};
}

bool TWinePrefix::WaitUntilIdle(std::chrono::milliseconds timeout) {
  return RunTool({WINESERVER, "-w"}, "", Environment(), timeout).Outcome == "exit code 0";
}

void TWinePrefix::EndServer() {
  RunTool({WINESERVER, "-k"}, "", Environment());
  // The kill request is followed by a wait of up to 10 seconds for the server to go.
  WaitUntilIdle(10s);
}

std::string TWinePrefix::UnixPath(const std::string &windowsPath) const {
  if (windowsPath.size() < 2 || windowsPath[1] != ':')
    return {};
  // With C:\windows\a.scr this gives Root/dosdevices/c:/windows/a.scr: only the drive letter is
  // lowered, and a path without a drive gives an empty string.
  std::string path =
      Root + "/dosdevices/" + char(std::tolower(windowsPath[0])) + ":" + windowsPath.substr(2);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::vector<std::string> TWinePrefix::DriveContents() const {
  const fs::path drive = fs::path(Root) / "drive_c";
  std::vector<std::string> contents;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(drive))
    contents.push_back(fs::relative(entry.path(), drive).string());
  std::sort(contents.begin(), contents.end());
  return contents;
}

std::string TWinePrefix::SavedRegistry() const {
  // Changes by running programs may be missing until WaitUntilIdle has returned true.
  return ReadFile(Root + "/system.reg") + ReadFile(Root + "/user.reg");
}
