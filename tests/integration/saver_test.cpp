// The screen saver mode: drawing into a host window that the test makes, following its size,
// turning by itself, and its ends: the host window destroyed, SIGTERM, bad images.

#include "earth_view.h"
#include "work_dir.h"

#include "demo_checks.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace {

constexpr int ScreenWidth = 800, ScreenHeight = 600;
// Dark blue: no frame (ShowsFrame needs pixels brighter than 20), and not the saver's black.
constexpr unsigned long HostColour = 0x000030;
// Leaves screen free on every side, where MarkedOutside can see stray drawing. The largest size
// the tests give the host, 500x360, still fits: it ends at 620 and 450 on the 800x600 screen.
const TPlacement HostPlacement{120, 90, 400, 300};

// The interactive demo's first frame on a screen of the given size: the starting view, which the
// saver's first frame shows too.
TPicture StartingViewAt(int width, int height) {
  // A server of its own, exactly as large as the wanted picture, so the result can be compared
  // block by block with a cut of the same size.
  TXServer server(width, height);
  EXPECT_TRUE(server.Ready()) << server.Error();
  TWorkDir dir;
  TEarthDemoRun run(PROGRAM_PATH, server, dir.Path());
  EXPECT_TRUE(ShowsFrame(run.FirstFrame)) << "the demo drew nothing: " << run.Demo.Outcome();
  EXPECT_TRUE(server.Xdotool({"key", "Escape"}));
  EXPECT_TRUE(run.Demo.WaitForExit(5s));
  return run.FirstFrame;
}

// Every test gets a fresh server and working directory. Members are destroyed in reverse order, so
// the saver is killed before its directory and its display go away; keep Saver declared after
// both.
class EarthSaver : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Ready()) << Server.Error(); }

  // The saver started into the test's own host window, with its first frame there.
  void StartInHost() {
    Host = Server.CreateWindow(HostPlacement, HostColour);
    Saver.emplace(std::vector<std::string>{PROGRAM_PATH, "--window-id", WindowId(Host)}, Dir.Path(),
                  Server.Name());
    // ScreenshotWhen returns its last shot even when the time runs out, so the condition has to be
    // checked again below.
    FirstShot = Server.ScreenshotWhen(
        [](const TPicture &shot) { return ShowsFrame(TXServer::Cut(shot, HostPlacement)); }, 30s);
    ASSERT_TRUE(ShowsFrame(TXServer::Cut(FirstShot, HostPlacement)))
        << "nothing drawn in the host window; the saver: " << Saver->Outcome();
  }

  // MarkedOutside counts every pixel that is not white, so the root has to be white here.
  TXServer Server{ScreenWidth, ScreenHeight, TRootColour::White};
  TWorkDir Dir;
  TWindow Host = 0;
  std::optional<TProcess> Saver;
  TPicture FirstShot;
};

TEST_F(EarthSaver, DrawsTheStartingViewInTheHostWindowAloneAndTurns) {
  // Taken before the saver starts, because the saver's view moves on while the demo runs.
  const TPicture reference = StartingViewAt(HostPlacement.Width, HostPlacement.Height);
  StartInHost();
  const TPicture first = TXServer::Cut(FirstShot, HostPlacement);
  // The frames until the screenshot may have turned the view by a degree or two.
  EXPECT_LT(ShareOfBlocksApart(first, reference), 0.05);
  // With a white root, one coloured pixel beyond the host's edges would make this count nonzero.
  EXPECT_EQ(TXServer::MarkedOutside(FirstShot, HostPlacement), 0);
  SaveShotIfFailed(FirstShot, "saver-first-in-host");

  // Moving stars change thousands of pixels; a still view redrawn changes none.
  const int area = HostPlacement.Width * HostPlacement.Height;
  // The host covers 400 * 300 = 120000 pixels, so more than 1200 of them must differ from the
  // first frame.
  const TPicture later = Server.ScreenshotWhen(
      [&](const TPicture &shot) {
        return CountDifferentPixels(TXServer::Cut(shot, HostPlacement), first) > area / 100;
      },
      15s);
  EXPECT_GT(CountDifferentPixels(TXServer::Cut(later, HostPlacement), first), area / 100)
      << "the view did not turn";
  EXPECT_EQ(TXServer::MarkedOutside(later, HostPlacement), 0);
  // Rules out a saver that drew both pictures and then ended.
  EXPECT_EQ(Saver->Outcome(), "still running");
}

TEST_F(EarthSaver, FollowsTheHostWindowsSize) {
  StartInHost();
  const std::vector<TWindow> children = Server.ChildrenOf(Host);
  ASSERT_FALSE(children.empty()) << "the saver's window is not inside the host's";
  // The X server lists children from bottom to top, so the last one is the topmost.
  const TWindow own = children.back();
  // PlacementOf gives screen coordinates, so a child that fills the host exactly has the host's
  // own X and Y.
  const auto placementIs = [&](int width, int height) {
    const TPlacement placement = Server.PlacementOf(own);
    return placement.X == HostPlacement.X && placement.Y == HostPlacement.Y &&
           placement.Width == width && placement.Height == height;
  };
  EXPECT_TRUE(placementIs(HostPlacement.Width, HostPlacement.Height));

  // One size below the initial 400x300 and one above it, to cover shrinking and growing.
  for (const auto &[width, height] : {std::pair{300, 200}, std::pair{500, 360}}) {
    Server.ResizeWindow(Host, width, height);
    // The saver learns of the new size through its own connection, some time after ResizeWindow
    // returns, hence the polling.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!placementIs(width, height) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(placementIs(width, height)) << width << "x" << height;
  }
}

TEST_F(EarthSaver, EndsWithZeroWhenTheHostWindowIsDestroyed) {
  StartInHost();
  // Destroying a window destroys its subwindows too, so the saver loses its own window without
  // having asked for it.
  Server.DestroyWindow(Host);
  EXPECT_TRUE(Saver->WaitForExit(10s)) << "the saver outlived its host window";
  EXPECT_EQ(Saver->Outcome(), "exit code 0");
  // Xlib's default error handler reports "X Error of failed request" on standard error, so a
  // request to the vanished window would show here.
  EXPECT_EQ(FirstLineWith(Saver->Stderr(), "X Error"), "");
}

TEST_F(EarthSaver, EndsWithZeroOnSigterm) {
  StartInHost();
  // Without a handler the signal would give "killed by signal 15"; exit code 0 means that the
  // saver ended by itself.
  kill(Saver->Id(), SIGTERM);
  EXPECT_TRUE(Saver->WaitForExit(10s)) << "SIGTERM did not end the saver";
  EXPECT_EQ(Saver->Outcome(), "exit code 0");
}

TEST(EarthSaverOnTheRoot, FillsTheScreenAndEndsWithZeroOnSigterm) {
  TXServer server(ScreenWidth, ScreenHeight);
  ASSERT_TRUE(server.Ready()) << server.Error();
  TWorkDir dir;
  TProcess saver({PROGRAM_PATH, "-root"}, dir.Path(), server.Name());
  const TPicture shot = server.ScreenshotWhen(ShowsFrame, 30s);
  EXPECT_TRUE(ShowsFrame(shot)) << "nothing drawn; the saver: " << saver.Outcome();
  // Here the saver has the whole screen, so the shot is compared uncut with a demo run at 800x600.
  EXPECT_LT(ShareOfBlocksApart(shot, StartingViewAt(ScreenWidth, ScreenHeight)), 0.05);
  kill(saver.Id(), SIGTERM);
  EXPECT_TRUE(saver.WaitForExit(10s)) << "SIGTERM did not end the saver";
  EXPECT_EQ(saver.Outcome(), "exit code 0");
}

// One way to damage a data folder: Spoil changes the named image in the working directory it is
// given, before the saver starts there.
struct TBadImage {
  const char *Name;
  const char *Image;
  std::function<void(const TWorkDir &, const std::string &)> Spoil;
};

TEST_F(EarthSaver, ABadImageEndsWithItsErrorLineAndOne) {
  const TBadImage cases[] = {
      {"missing", "earth.jpg",
       [](const TWorkDir &dir, const std::string &image) { dir.Remove(image); }},
      {"truncated", "sun.png",
       [](const TWorkDir &dir, const std::string &image) {
         std::vector<uint8_t> bytes = RepositoryImage(image);
         // The file still exists and begins as before, but its data stops halfway.
         bytes.resize(bytes.size() / 2);
         dir.Write(image, bytes);
       }},
      {"a folder", "sky.tga",
       [](const TWorkDir &dir, const std::string &image) {
         // The file has to go first, since a folder of the same name cannot be created beside it.
         dir.Remove(image);
         std::filesystem::create_directory(dir.DataFile(image));
       }},
  };
  // The cases share one host window, as each saver is expected to end before the next starts. Its
  // id is passed in decimal after -window-id, while StartInHost uses hexadecimal after
  // --window-id, so both forms are exercised.
  const TWindow host = Server.CreateWindow(HostPlacement, HostColour);
  for (const TBadImage &bad : cases) {
    // A new directory for each case, so that the damage does not add up and the error line names
    // the image meant.
    TWorkDir dir;
    bad.Spoil(dir, bad.Image);
    TProcess saver({PROGRAM_PATH, "-window-id", std::to_string(host)}, dir.Path(), Server.Name());
    EXPECT_TRUE(saver.WaitForExit(30s)) << bad.Name << ": the saver hangs";
    EXPECT_EQ(saver.Outcome(), "exit code 1") << bad.Name;
    EXPECT_EQ(saver.Stdout(), ErrorLineFor(bad.Image)) << bad.Name;
  }
}

TEST_F(EarthSaver, AMalformedWindowIdEndsWithItsErrorLineAndOne) {
  // The text starts as a valid hexadecimal number, so a parser that stops at the first bad
  // character would wrongly accept 0x12.
  TProcess saver({PROGRAM_PATH, "-window-id", "0x12zz"}, Dir.Path(), Server.Name());
  EXPECT_TRUE(saver.WaitForExit(10s));
  EXPECT_EQ(saver.Outcome(), "exit code 1");
  EXPECT_EQ(saver.Stdout(), "Bad window id after -window-id: 0x12zz\n");
}

} // namespace
