#include "demo.h"
#include "saver_options.h"
#include "shutdown.h"
#include "window_system.h"

#include "scene00.h"

#include <cstdio>

namespace {

// "Звёздочки, звёздочки, звёздочки вокруг..." in Windows-1251.
constexpr char ProgramTitle[] = "\xC7\xE2\xB8\xE7\xE4\xEE\xF7\xEA\xE8, \xE7\xE2\xB8\xE7\xE4\xEE\xF7"
                                "\xEA\xE8, \xE7\xE2\xB8\xE7\xE4\xEE\xF7\xEA\xE8 \xE2\xEE\xEA\xF0"
                                "\xF3\xE3...";
static_assert(sizeof(ProgramTitle) == 42, "41 title bytes and the terminator");

} // namespace

int main(int argc, char **argv) {
  const TSaverOptions saver = TakeSaverOptions(argc, argv);
  if (!saver.Error.empty()) {
    std::printf("%s\n", saver.Error.c_str());
    Shutdown(1);
  }
  if (saver.Settings) {
    ShowNothingToSet(saver.SettingsOwner);
    Shutdown(0);
  }
  StartModule([&] { StartDriver(argc, argv, saver); }, StopDriver);
  StartModule(StartEarthScene, StopEarthScene);
  if (saver.Saver)
    Scene->TurnRate = SaverTurnRate;
  Demo->SetTitle(ProgramTitle);
  Demo->AddScene(*Scene);
  Demo->Run();
  Shutdown(0);
}
