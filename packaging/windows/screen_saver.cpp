// earth-demo.scr in the system folder, where the Screen Saver settings list screen savers and
// Windows starts the chosen one. The program needs its DLLs beside it and its images in data\ of
// its working folder, so this stand-in starts the installed copy, earth-demo.scr in the folder the
// installer wrote to the registry, there, with the same arguments (/s, /p HWND, /c:HWND), and
// returns its exit code. The program's console stays hidden: an idle screen shows no window.

#include <windows.h>

#include <string>

namespace {

// The exit code when no installed program can be started.
constexpr DWORD NotInstalled = 1;

const wchar_t SaverKey[] = L"Software\\earth-demo";
const wchar_t FolderValue[] = L"ScreenSaverFolder";

// The installation's folder, from the 64-bit registry: the user's own entry first, then the
// machine's.
std::wstring InstalledFolder() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t folder[MAX_PATH];
    DWORD size = sizeof folder;
    if (RegGetValueW(root, SaverKey, FolderValue, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr,
                     folder, &size) == ERROR_SUCCESS)
      return folder;
  }
  return {};
}

DWORD RunInFolder(const std::wstring &folder, const wchar_t *arguments) {
  const std::wstring program = folder + L"\\earth-demo.scr";
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process))
    return NotInstalled;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = NotInstalled;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitCode;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t *arguments, int) {
  const std::wstring folder = InstalledFolder();
  return int(folder.empty() ? NotInstalled : RunInFolder(folder, arguments));
}
