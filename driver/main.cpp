#include "demo.h"
#include "shutdown.h"

#include "scene00.h"

namespace {

// "Звёздочки, звёздочки, звёздочки вокруг..." in Windows-1251.
constexpr char ProgramTitle[] = "\xC7\xE2\xB8\xE7\xE4\xEE\xF7\xEA\xE8, \xE7\xE2\xB8\xE7\xE4\xEE\xF7"
                                "\xEA\xE8, \xE7\xE2\xB8\xE7\xE4\xEE\xF7\xEA\xE8 \xE2\xEE\xEA\xF0"
                                "\xF3\xE3...";
static_assert(sizeof(ProgramTitle) == 42, "41 title bytes and the terminator");

} // namespace

int main(int argc, char **argv) {
  StartModule([&] { StartDriver(argc, argv); }, StopDriver);
  StartModule(StartEarthScene, StopEarthScene);
  Demo->SetTitle(ProgramTitle);
  Demo->AddScene(*Scene);
  Demo->Run();
  Shutdown(0);
}
