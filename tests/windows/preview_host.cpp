// A stand-in for the Screen Saver settings' preview: a top-level window whose handle the program
// prints in decimal, as Windows passes it after /p. The window is destroyed once the file named by
// the first argument exists, and the program ends once the file named by the second one exists,
// so that a test can tell the preview's end from its host's.
#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT_PTR PollTimer = 1;
const char *DestroyWhen = nullptr;
const char *EndWhen = nullptr;

bool Exists(const char *path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && Exists(DestroyWhen))
    DestroyWindow(window);
  return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    return 2;
  DestroyWhen = argv[1];
  EndWhen = argv[2];
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "PreviewHost";
  // Dark blue: not a drawn frame, and not the saver's black.
  windowClass.hbrBackground = CreateSolidBrush(RGB(0, 0, 48));
  RegisterClassA(&windowClass);
  HWND window = CreateWindowA("PreviewHost", "Preview host", WS_POPUP | WS_VISIBLE, 100, 80, 320,
                              240, nullptr, nullptr, windowClass.hInstance, nullptr);
  SetTimer(window, PollTimer, 50, nullptr);
  std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
  std::fflush(stdout);
  while (!Exists(EndWhen)) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
    Sleep(20);
  }
  return 0;
}
