// The driver in a real program (driver_probe) under a real X server: how the program ends, the
// window it opens and the titles the window shows.

#include "demo_checks.h"
#include "process.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const std::string Started = "probe scene started\n";
const std::string Destroyed = "probe scene destroyed\n";
const std::string DefaultTitle = "Just a little demo =)";

// What the probe scene fills its window with: 0.2, 0.6 and 1.0 in 8 bits per channel.
constexpr TRgb ProbeColour{51, 153, 255};

// One step of 8-bit colour either way, for the float-to-framebuffer rounding of the renderer.
bool IsProbeColour(const TRgb &pixel) {
  return std::abs(pixel.R - ProbeColour.R) <= 1 && std::abs(pixel.G - ProbeColour.G) <= 1 &&
         std::abs(pixel.B - ProbeColour.B) <= 1;
}

int CountPixels(const TPicture &picture, const std::function<bool(const TRgb &)> &matches) {
  int count = 0;
  for (const TRgb &pixel : picture.Pixels)
    count += matches(pixel);
  return count;
}

int CountOtherThanProbeColour(const TPicture &picture) {
  return CountPixels(picture, [](const TRgb &pixel) { return !IsProbeColour(pixel); });
}

// The probe in the given mode on a server of its own, with its window up and its scene drawn.
class DriverProbe : public ::testing::Test {
protected:
  void StartProbe(const std::string &mode, int width = 1280, int height = 720) {
    Server = std::make_unique<TXServer>(width, height);
    ASSERT_TRUE(Server->Ready()) << Server->Error();
    Probe = std::make_unique<TProcess>(std::vector<std::string>{PROGRAM_PATH, mode}, "/",
                                       Server->Name());
    ProbeWindow = Server->WaitForTopWindow(10s);
    ASSERT_NE(ProbeWindow, 0u) << "no window; the probe: " << Probe->Outcome()
                               << ", its stderr: " << Probe->Stderr();
    const int centre = (height / 2) * width + width / 2;
    Frame = Server->SettledPicture(
        [&](const TPicture &picture) { return IsProbeColour(picture.Pixels[centre]); });
    ASSERT_TRUE(IsProbeColour(Frame.Pixels[centre])) << "the probe scene was never drawn";
  }

  // The probe ends within a few seconds as outcome tells, having written exactly output.
  void ExpectEnd(const std::string &outcome, const std::string &output) {
    EXPECT_TRUE(Probe->WaitForExit(5s)) << "the probe did not end";
    EXPECT_EQ(Probe->Outcome(), outcome) << "stderr: " << Probe->Stderr();
    EXPECT_EQ(Probe->Stdout(), output);
  }

  std::unique_ptr<TXServer> Server;
  std::unique_ptr<TProcess> Probe;
  TWindow ProbeWindow = 0;
  TPicture Frame;
};

TEST(DriverWithoutScene, EndsAtOnceWithZeroThroughShutdownPath) {
  TXServer server(640, 480);
  ASSERT_TRUE(server.Ready()) << server.Error();
  TProcess probe({PROGRAM_PATH, "empty"}, "/", server.Name());
  EXPECT_TRUE(probe.WaitForExit(5s)) << "the probe did not end";
  EXPECT_EQ(probe.Outcome(), "exit code 0") << "stderr: " << probe.Stderr();
  EXPECT_EQ(probe.Stdout(), "marker module shut down\n");
}

// Before its first frame the window shows black, not the screen behind it nor what its buffers
// held: on a white screen, while the probe pauses before Run as a scene's loading would.
TEST(DriverBeforeFirstFrame, WindowIsBlackOnAWhiteScreen) {
  TXServer server(640, 480, TRootColour::White);
  ASSERT_TRUE(server.Ready()) << server.Error();
  TProcess probe({PROGRAM_PATH, "late"}, "/", server.Name());
  ASSERT_NE(server.WaitForTopWindow(10s), 0u)
      << "no window; the probe: " << probe.Outcome() << ", its stderr: " << probe.Stderr();
  const TPicture early = server.SettledPicture([](const TPicture &) { return true; });
  ASSERT_EQ(CountPixels(early, IsProbeColour), 0)
      << "the probe drew its first frame before the picture was taken";
  EXPECT_EQ(CountPixels(early, [](const TRgb &pixel) { return !(pixel == TRgb{}); }), 0)
      << "screen pixels that are not black";
  SaveShotIfFailed(early, "driver-before-first-frame");

  const TPicture frame = server.SettledPicture(
      [](const TPicture &picture) { return CountPixels(picture, IsProbeColour) > 0; });
  EXPECT_EQ(CountPixels(frame, IsProbeColour), server.Width() * server.Height())
      << "the probe scene did not fill the screen";
}

struct TKey {
  const char *Name; // as xdotool names it
  int Code;         // as GLUT hands it on
};

// The probe tells each key before the driver handles it, so that the test knows when the driver
// has had it.
TEST_F(DriverProbe, RunningSceneStaysThroughOtherKeysAndEscapeEndsItWithoutFinish) {
  StartProbe("keys");
  std::string told;
  for (const TKey key : {TKey{"a", 'a'}, TKey{"q", 'q'}, TKey{"space", ' '}, TKey{"Return", '\r'},
                         TKey{"BackSpace", '\b'}, TKey{"Delete", 127}}) {
    ASSERT_TRUE(Server->Xdotool({"key", key.Name}));
    told += "key " + std::to_string(key.Code) + "\n";
    ASSERT_TRUE(Probe->WaitForStdout(Started + told, 5s))
        << "after " << key.Name << " the probe wrote \"" << Probe->Stdout() << "\" and is "
        << Probe->Outcome();
    EXPECT_TRUE(Probe->Running()) << "the key " << key.Name << " ended the probe";
  }
  ASSERT_TRUE(Server->Xdotool({"key", "Escape"}));
  ExpectEnd("exit code 0", Started + told + "key 27\n" + Destroyed);
}

TEST_F(DriverProbe, WindowCloseRequestEndsWithZeroAfterSceneIsDestroyed) {
  StartProbe("scene");
  Server->SendDeleteWindow(ProbeWindow);
  ExpectEnd("exit code 0", Started + Destroyed);
}

// xkill makes the X server drop the program's connection: Xlib then ends the process itself with
// exit code 1. The shutdown steps must not run inside that exit (GLUT's exit handler calls the
// close callback), so the scene is never destroyed.
TEST_F(DriverProbe, LostServerConnectionEndsPromptlyWithoutCrashing) {
  StartProbe("scene");
  EXPECT_EQ(RunTool({"xkill", "-id", WindowId(ProbeWindow)}, Server->Name()).Outcome,
            "exit code 0");
  ExpectEnd("exit code 1", Started);
}

class DriverWindow : public DriverProbe, public ::testing::WithParamInterface<TScreenSize> {};

TEST_P(DriverWindow, CoversTheWholeScreen) {
  StartProbe("scene", GetParam().Width, GetParam().Height);
  const TPlacement placement = Server->PlacementOf(ProbeWindow);
  EXPECT_EQ(placement.X, 0);
  EXPECT_EQ(placement.Y, 0);
  EXPECT_EQ(placement.Width, Server->Width());
  EXPECT_EQ(placement.Height, Server->Height());
  EXPECT_EQ(CountOtherThanProbeColour(Frame), 0) << "screen pixels that the window does not fill";
  SaveShotIfFailed(Frame, "driver-window-" + SizeText(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, DriverWindow,
                         ::testing::Values(TScreenSize{1280, 720}, TScreenSize{1024, 768},
                                           TScreenSize{1920, 1080}),
                         [](const auto &info) { return SizeText(info.param); });

struct TTitleCase {
  const char *Name;
  const char *Mode;
  const std::string *Title;
  // The driver's own title comes from GLUT, which sets WM_NAME alone.
  bool NetNameRequired;
};

void PrintTo(const TTitleCase &title, std::ostream *out) {
  *out << title.Name;
}

class DriverTitle : public DriverProbe, public ::testing::WithParamInterface<TTitleCase> {};

TEST_P(DriverTitle, WindowShowsTitle) {
  StartProbe(GetParam().Mode);
  EXPECT_EQ(Server->ShownProperty(ProbeWindow, "WM_NAME").Text, *GetParam().Title);
  // Window managers prefer _NET_WM_NAME where a window has it.
  const TShownProperty netName = Server->ShownProperty(ProbeWindow, "_NET_WM_NAME");
  if (GetParam().NetNameRequired || !netName.Type.empty()) {
    EXPECT_EQ(netName.Type, "UTF8_STRING");
    EXPECT_EQ(netName.Text, *GetParam().Title);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Titles, DriverTitle,
    ::testing::Values(TTitleCase{"WithoutSetTitle", "untitled", &DefaultTitle, false},
                      TTitleCase{"AfterSetTitle", "scene", &ProgramTitle, true}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
