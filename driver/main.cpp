/*
 * Takes the saver options from argv first, because a bad option or a settings request ends the
 * program before the driver opens a window.
 */
#include "demo.h"
#include "program_title.h"
#include "saver_options.h"
#include "shutdown.h"
#include "window_system.h"

#include "scene00.h"

#include <cstdio>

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
  // Follows the driver because the scene's constructor loads textures into the window's GL
  // context.
  StartModule(StartEarthScene, StopEarthScene);
  if (saver.Saver)
    Scene->TurnRate = SaverTurnRate;
  Demo->SetTitle(ProgramTitle);
  Demo->AddScene(*Scene);
  Demo->Run();
  Shutdown(0);
}
