// uninstall.exe, what Add or Remove Programs and an unattended removal run. The installer's own
// uninstaller (uninstall-core.exe beside it), started as it is, copies itself to the temporary
// folder, starts the copy and returns at once, long before the removal is done. This program runs
// it in place instead (_?=FOLDER) and waits for it, so that it returns when the removal is done,
// with the uninstaller's exit code, and removes what the uninstaller cannot: the uninstaller's own
// file and the folder. Being a file of that folder itself, it first moves out of it into the
// temporary folder (a running program's file can be moved, though not deleted), where Windows
// deletes it at the next restart; it moves back when the uninstaller removed nothing.

#include <windows.h>

#include <string>

namespace {

// The exit code when the uninstaller cannot be started; those of the uninstaller are 0 (removed),
// 1 (cancelled by the user) and 2 (a file in use: nothing removed).
constexpr DWORD NotStarted = 3;
// The removal is done but for this program and its folder, which go at the next restart:
// Windows' ERROR_SUCCESS_REBOOT_REQUIRED, as installers report it.
constexpr DWORD RestartNeeded = 3010;

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(2 * path.size());
  }
}

// What follows the program's name on its command line.
std::wstring Arguments() {
  const wchar_t *line = GetCommandLineW();
  if (*line == L'"') {
    for (++line; *line && *line != L'"'; ++line) {
    }
    if (*line)
      ++line;
  }
  while (*line && *line != L' ' && *line != L'\t')
    ++line;
  while (*line == L' ' || *line == L'\t')
    ++line;
  return line;
}

// A new, empty file of the temporary folder, or "".
std::wstring TemporaryFile() {
  wchar_t folder[MAX_PATH + 1], file[MAX_PATH];
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"ed", 0, file))
    return {};
  return file;
}

DWORD RunToEnd(std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return NotStarted;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = NotStarted;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::wstring program = ProgramPath();
  const std::wstring folder = program.substr(0, program.rfind(L'\\'));
  const std::wstring core = folder + L"\\uninstall-core.exe";

  std::wstring moved = TemporaryFile();
  if (!moved.empty() && !MoveFileExW(program.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(moved.c_str());
    moved.clear();
  }
  const DWORD code = RunToEnd(L"\"" + core + L"\" " + Arguments() + L" _?=" + folder);
  if (code != 0) {
    if (!moved.empty())
      MoveFileExW(moved.c_str(), program.c_str(), 0);
    return int(code);
  }
  DeleteFileW(core.c_str());
  if (moved.empty()) {
    // The temporary folder is on another drive.
    MoveFileExW(program.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return int(RestartNeeded);
  }
  MoveFileExW(moved.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  // Only when empty: files the user put there stay, and so does the folder.
  RemoveDirectoryW(folder.c_str());
  return 0;
}
