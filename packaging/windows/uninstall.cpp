// uninstall.exe, what Add or Remove Programs and an unattended removal run. The installer's own
// uninstaller (uninstall-core.exe beside it), started as it is, copies itself to the temporary
// folder, starts the copy and returns at once, long before the removal is done. This program runs
// it in place instead (_?=FOLDER) and waits for it, so that it returns when the removal is done,
// with the uninstaller's exit code, and removes what the uninstaller cannot: the uninstaller's own
// file and the folder. Being a file of that folder itself, it first moves out of it into the
// temporary folder (a running program's file can be moved, though not deleted), where Windows
// deletes it at the next restart; it moves back when the uninstaller removed nothing.
//
// Without the uninstaller (deleted by hand, or by a cleaning tool) it removes the installation
// itself, from the list the installer wrote beside it (uninstall.lst): the Add/Remove entry, the
// shortcut, the files and the folders, each that is still there. A copy that is not silent (/S)
// asks first, as the uninstaller's confirmation page does.

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The exit code when neither the uninstaller nor its list can be used; those of the uninstaller,
// and of the removal from the list, are 0 (removed), 1 (cancelled by the user) and 2 (a file in
// use: nothing removed).
constexpr DWORD NotStarted = 3;
// The removal is done but for this program and its folder, which go at the next restart:
// Windows' ERROR_SUCCESS_REBOOT_REQUIRED, as installers report it.
constexpr DWORD RestartNeeded = 3010;
constexpr DWORD Cancelled = 1;
constexpr DWORD InUse = 2;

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

bool IsSilent(const std::wstring &arguments) {
  return (L" " + arguments + L" ").find(L" /S ") != std::wstring::npos;
}

// One line of uninstall.lst: what it names ("key", "shortcut", "file" or "folder") and its path.
struct TRemoval {
  std::wstring Kind;
  std::wstring Path;
};

// The installer writes the list in UTF-16 with a byte order mark, one "KIND PATH" a line.
std::vector<TRemoval> ReadRemovals(const std::wstring &listPath) {
  std::ifstream file(listPath.c_str(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  std::wstring text(bytes.size() / 2, L'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = wchar_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  std::vector<TRemoval> removals;
  size_t start = text.compare(0, 1, L"\xFEFF") == 0 ? 1 : 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos)
      end = text.size();
    const std::wstring line = text.substr(start, end - start);
    const size_t space = line.find(L' ');
    if (space != std::wstring::npos)
      removals.push_back({line.substr(0, space), line.substr(space + 1)});
    start = end + 2;
  }
  return removals;
}

// A listed file that cannot be opened for writing: a running program's, or one another holds.
bool AnyFileInUse(const std::vector<TRemoval> &removals) {
  for (const TRemoval &removal : removals) {
    if (removal.Kind != L"file" ||
        GetFileAttributesW(removal.Path.c_str()) == INVALID_FILE_ATTRIBUTES)
      continue;
    const HANDLE file =
        CreateFileW(removal.Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return true;
    CloseHandle(file);
  }
  return false;
}

// "HKLM\Software\..." or "HKCU\Software\...", as the installer names its entry.
void DeleteEntry(const std::wstring &key) {
  const HKEY root = key.compare(0, 5, L"HKCU\\") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  RegDeleteKeyExW(root, key.substr(5).c_str(), KEY_WOW64_64KEY, 0);
}

// Removes what the list names and is still there, in its order: the folders come after their files.
DWORD RemoveListed(const std::wstring &listPath, const std::wstring &arguments) {
  const std::vector<TRemoval> removals = ReadRemovals(listPath);
  if (removals.empty())
    return NotStarted;
  if (!IsSilent(arguments) &&
      MessageBoxW(nullptr, L"Earth Demo's uninstaller is missing. Remove Earth Demo anyway?",
                  L"Earth Demo Uninstall", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return Cancelled;
  if (AnyFileInUse(removals))
    return InUse;
  for (const TRemoval &removal : removals) {
    if (removal.Kind == L"key")
      DeleteEntry(removal.Path);
    else if (removal.Kind == L"folder")
      RemoveDirectoryW(removal.Path.c_str());
    else
      DeleteFileW(removal.Path.c_str());
  }
  DeleteFileW(listPath.c_str());
  return 0;
}

// Runs the uninstaller in place, or without it removes what the list names.
DWORD Uninstall(const std::wstring &folder) {
  const std::wstring core = folder + L"\\uninstall-core.exe";
  if (GetFileAttributesW(core.c_str()) == INVALID_FILE_ATTRIBUTES)
    return RemoveListed(folder + L"\\uninstall.lst", Arguments());
  const DWORD code = RunToEnd(L"\"" + core + L"\" " + Arguments() + L" _?=" + folder);
  if (code == 0)
    DeleteFileW(core.c_str());
  return code;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::wstring program = ProgramPath();
  const std::wstring folder = program.substr(0, program.rfind(L'\\'));

  std::wstring moved = TemporaryFile();
  if (!moved.empty() && !MoveFileExW(program.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(moved.c_str());
    moved.clear();
  }
  const DWORD code = Uninstall(folder);
  if (code != 0) {
    if (!moved.empty())
      MoveFileExW(moved.c_str(), program.c_str(), 0);
    return int(code);
  }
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
