#include "demo.h"
#include "program_title.h"
#include "shutdown.h"

#include "scene00.h"

int main(int argc, char **argv) {
  StartModule([&] { StartDriver(argc, argv); }, StopDriver);
  StartModule(StartEarthScene, StopEarthScene);
  Demo->SetTitle(ProgramTitle);
  Demo->AddScene(*Scene);
  Demo->Run();
  Shutdown(0);
}
