// A program built on the driver alone, for the driver's integration tests. Its one argument picks
// what it wires up:
//   empty     no scene; a marker module tells on standard output that its shutdown step ran
//   scene     a probe scene that stays running, and the program title
//   untitled  the probe scene without a SetTitle call, so the window keeps the driver's title
//   keys      the probe scene, and each key the driver gets told on standard output ("key 97")
//             before the driver's own handler takes it
//   late      the probe scene after a pause between the driver's start-up and Run, as loading a
//             scene's images makes one: the window is up and no frame is drawn yet
// The probe scene tells on standard output when it is started, finished and destroyed, and fills
// the window with ProbeColour.

#include "demo.h"
#include "shutdown.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// "Звёздочки, звёздочки, звёздочки вокруг..." in Windows-1251, as the demo's entry passes it.
constexpr char ProgramTitle[] = "\xC7\xE2\xB8\xE7\xE4\xEE\xF7\xEA\xE8, \xE7\xE2\xB8\xE7\xE4\xEE\xF7"
                                "\xEA\xE8, \xE7\xE2\xB8\xE7\xE4\xEE\xF7\xEA\xE8 \xE2\xEE\xEA\xF0"
                                "\xF3\xE3...";

// 51, 153, 255 in 8 bits per channel.
constexpr GLfloat ProbeColour[] = {0.2f, 0.6f, 1.0f};

constexpr std::chrono::seconds PauseBeforeRun{2};

class TProbeScene : public TScene {
public:
  ~TProbeScene() override { std::puts("probe scene destroyed"); }
  void Start() override {
    Running = true;
    std::puts("probe scene started");
  }
  void Finish() override { std::puts("probe scene finished"); }
  void Draw() override {
    glClearColor(ProbeColour[0], ProbeColour[1], ProbeColour[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

TProbeScene *ProbeScene = nullptr;

void RunWithoutScene() {
  StartModule([] {}, [] { std::puts("marker module shut down"); });
  Demo->SetTitle(ProgramTitle);
  Demo->Run();
}

void TellKeyToDriver(unsigned char key, int x, int y) {
  std::printf("key %d\n", key);
  std::fflush(stdout);
  KeyboardProc(key, x, y);
}

void RunProbeScene(bool setTitle, bool late) {
  StartModule([] { ProbeScene = new TProbeScene; },
              [] { delete static_cast<TScene *>(ProbeScene); });
  if (setTitle)
    Demo->SetTitle(ProgramTitle);
  Demo->AddScene(*ProbeScene);
  if (late)
    std::this_thread::sleep_for(PauseBeforeRun);
  Demo->Run();
}

} // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  StartModule([&] { StartDriver(argc, argv); }, StopDriver);
  if (mode == "empty") {
    RunWithoutScene();
  } else if (mode == "keys") {
    glutKeyboardFunc(TellKeyToDriver);
    RunProbeScene(true, false);
  } else if (mode == "scene" || mode == "untitled" || mode == "late") {
    RunProbeScene(mode != "untitled", mode == "late");
  } else {
    std::puts("unknown mode");
    Shutdown(2);
  }
  Shutdown(0); // as the demo's entry does, should Run ever return
}
