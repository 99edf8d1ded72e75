// earth-demo.scr under Wine, started with the arguments Windows gives a screen saver: /p into a
// preview window of a small host program of the tests' own (preview_host.exe), /s full screen
// until the user moves or types, /c and no argument for its settings, bad images.

#include "demo_checks.h"
#include "earth_view.h"
#include "wine_prefix.h"
#include "work_dir.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace {

constexpr int ScreenWidth = 800, ScreenHeight = 600;
constexpr auto WineStart = 60s;
constexpr auto WineExit = 30s;

// The path as Wine's drive Z: shows this machine's root.
std::string OnDriveZ(std::string path) {
  for (char &c : path)
    if (c == '/')
      c = '\\';
  return "Z:" + path;
}

void Touch(const std::string &path) {
  std::ofstream{path};
}

// X windows other than except, anywhere below the root, of placement's size.
int WindowsOfSize(TXServer &server, const TPlacement &placement, TWindow except) {
  int found = 0;
  std::vector<TWindow> pending = server.ChildrenOf(server.ParentOf(except));
  while (!pending.empty()) {
    const TWindow window = pending.back();
    pending.pop_back();
    const TPlacement shown = server.PlacementOf(window);
    found += window != except && shown.Width == placement.Width && shown.Height == placement.Height;
    const std::vector<TWindow> children = server.ChildrenOf(window);
    pending.insert(pending.end(), children.begin(), children.end());
  }
  return found;
}

class WindowsSaver : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Ready()) << Server.Error();
    ASSERT_TRUE(Wine.Ready()) << Wine.Error();
    ASSERT_FALSE(Package.Path().empty())
        << "cannot unpack " PACKAGE_ZIP " (scripts/package-windows makes it)";
  }
  void TearDown() override { std::filesystem::remove_all(Signals); }

  TProcess Saver(const std::vector<std::string> &args, const std::string &folder) {
    return SaverOn(Server, args, folder);
  }
  TProcess SaverOn(TXServer &server, const std::vector<std::string> &args,
                   const std::string &folder) {
    std::vector<std::string> command{"earth-demo.scr"};
    command.insert(command.end(), args.begin(), args.end());
    return TProcess(Wine.Command(command), folder, server.Name(), Wine.Environment());
  }

  // The preview host, started, and its window's handle as it printed it; empty if it printed
  // none in time.
  std::string StartHost() {
    Host.emplace(
        Wine.Command({PREVIEW_HOST, OnDriveZ(Signals + "/destroy"), OnDriveZ(Signals + "/end")}),
        Signals, Server.Name(), Wine.Environment());
    std::string handle;
    WaitFor(
        [&] {
          handle = FirstLineWith(Host->Stdout(), "");
          return !handle.empty() || !Host->Running();
        },
        WineStart);
    // Wine's console ends lines with CR LF.
    return handle.substr(0, handle.find_first_of("\r\n"));
  }

  TXServer Server{ScreenWidth, ScreenHeight, TRootColour::White};
  TWinePrefix Wine;
  TWorkDir Package{PACKAGE_ZIP, PACKAGE_NAME};
  std::string Signals = MakeTemporaryDirectory("earth-preview-");
  std::optional<TProcess> Host;
};

// Each form of the argument gets a host of its own, ended after its preview.
TEST_F(WindowsSaver, PreviewCoversTheHostsClientAreaAndEndsWithZeroWhenItsWindowIsDestroyed) {
  using TForm = std::function<std::vector<std::string>(const std::string &)>;
  const std::pair<const char *, TForm> forms[] = {
      {"/p HWND",
       [](const std::string &window) {
         return std::vector<std::string>{"/p", window};
       }},
      {"/p:HWND",
       [](const std::string &window) { return std::vector<std::string>{"/p:" + window}; }},
  };
  for (const auto &[name, form] : forms) {
    SCOPED_TRACE(name);
    const std::string handle = StartHost();
    ASSERT_FALSE(handle.empty()) << "the preview host printed no window: " << Host->Outcome();
    // Where Wine shows the host's window, a top-level X window of the program's class.
    const TWindow hostWindow = Server.WaitForTopWindowOfClass("preview_host.exe", WineStart);
    const TPlacement host = Server.PlacementOf(hostWindow);
    ASSERT_EQ(host.Width, 320);
    ASSERT_EQ(host.Height, 240);
    TProcess saver = Saver(form(handle), Package.Path());
    // Wine draws a GL child of another process's window off the screen, so the preview's
    // picture does not show; its window, of the host's client size, does.
    EXPECT_TRUE(WaitFor([&] { return WindowsOfSize(Server, host, hostWindow) > 0; }, WineStart))
        << "no window of the preview's size; the saver: " << saver.Outcome() << saver.Stdout();
    EXPECT_EQ(TXServer::MarkedOutside(Server.Screenshot(), host), 0)
        << "drawn outside the preview window";
    EXPECT_EQ(saver.Outcome(), "still running");

    Touch(Signals + "/destroy");
    EXPECT_TRUE(saver.WaitForExit(WineExit)) << "the preview outlived its window";
    EXPECT_EQ(saver.Outcome(), "exit code 0");
    EXPECT_TRUE(Host->Running()) << "the host ended before the preview";
    Touch(Signals + "/end");
    EXPECT_TRUE(Host->WaitForExit(WineExit));
    std::filesystem::remove(Signals + "/destroy");
    std::filesystem::remove(Signals + "/end");
  }
}

// On a black screen of its own, where the white root cannot pass for a drawn frame.
TEST_F(WindowsSaver, FullScreenEndsWithZeroOnAMouseMoveAndOnAKey) {
  TXServer black(ScreenWidth, ScreenHeight);
  ASSERT_TRUE(black.Ready()) << black.Error();
  const std::vector<std::vector<std::string>> inputs{
      {"mousemove", "400", "300", "mousemove", "470", "300", "mousemove", "540", "300"},
      {"key", "x"}};
  for (const std::vector<std::string> &input : inputs) {
    SCOPED_TRACE(input[0]);
    TProcess saver = SaverOn(black, {"/s"}, Package.Path());
    const TPicture shot = black.ScreenshotWhen(ShowsFrame, WineStart);
    ASSERT_TRUE(ShowsFrame(shot)) << "nothing drawn; the saver: " << saver.Outcome();
    EXPECT_TRUE(black.Xdotool(input));
    EXPECT_TRUE(saver.WaitForExit(WineExit)) << "the saver kept running";
    EXPECT_EQ(saver.Outcome(), "exit code 0");
  }
}

TEST_F(WindowsSaver, SettingsShowAMessageThatClosesWithZero) {
  for (const std::vector<std::string> &args : {std::vector<std::string>{"/c"}, {}}) {
    SCOPED_TRACE(args.empty() ? "no argument" : "/c");
    TProcess saver = Saver(args, Package.Path());
    const TWindow message = Server.WaitForTopWindow(WineStart);
    ASSERT_NE(message, 0u) << "no window; the saver: " << saver.Outcome();
    EXPECT_TRUE(Server.Xdotool({"key", "Return"}));
    EXPECT_TRUE(saver.WaitForExit(WineExit)) << "the message stayed";
    EXPECT_EQ(saver.Outcome(), "exit code 0");
  }
}

TEST_F(WindowsSaver, ABadImageEndsFullScreenAndPreviewWithOneAndNoMessage) {
  const std::string handle = StartHost();
  ASSERT_FALSE(handle.empty());
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"/s"}, std::vector<std::string>{"/p", handle}}) {
    SCOPED_TRACE(args[0]);
    TWorkDir dir(PACKAGE_ZIP, PACKAGE_NAME);
    dir.Remove("earth.jpg");
    TProcess saver = Saver(args, dir.Path());
    EXPECT_TRUE(saver.WaitForExit(WineStart)) << "the saver waits";
    EXPECT_EQ(saver.Outcome(), "exit code 1");
    EXPECT_EQ(saver.Stdout(), WindowsErrorLineFor("earth.jpg"));
  }
}

// The pixels of the installer's welcome page that show its blue side picture, which the finish page
// shows again.
std::vector<size_t> SidePicture(const TPicture &welcome) {
  std::vector<size_t> blue;
  for (size_t i = 0; i < welcome.Pixels.size(); ++i)
    blue.insert(blue.end(), welcome.Pixels[i].B > welcome.Pixels[i].R + 40, i);
  return blue;
}

bool ShowsSidePicture(const TPicture &page, const TPicture &welcome,
                      const std::vector<size_t> &side) {
  const size_t same = std::count_if(side.begin(), side.end(),
                                    [&](size_t i) { return page.Pixels[i] == welcome.Pixels[i]; });
  return same > 0.95 * side.size();
}

// Ticked on the finish page, with "Run Earth Demo" unticked, the option makes the saver current;
// the uninstaller then restores the choice it replaced: none.
TEST_F(WindowsSaver, TheFinishPagesOptionMakesItCurrentAndTheUninstallerUndoesIt) {
  TXServer black(ScreenWidth, ScreenHeight);
  ASSERT_TRUE(black.Ready()) << black.Error();
  TProcess setup(Wine.Command({INSTALLER}), "/", black.Name(), Wine.Environment());
  const TPicture welcome = black.SettledPicture(
      [](const TPicture &shown) { return SidePicture(shown).size() > 10000; }, WineStart);
  const std::vector<size_t> side = SidePicture(welcome);
  ASSERT_GT(side.size(), 10000u) << "no welcome page";
  TPicture page = welcome;
  // Welcome, licence, for whom (everyone: Wine's user is an administrator), folder.
  for (int next = 0; next < 3; ++next) {
    ASSERT_TRUE(black.Xdotool({"key", "Return"}));
    page = black.SettledPicture([&](const TPicture &shown) { return !(shown == page); });
  }
  ASSERT_TRUE(black.Xdotool({"key", "Return"}));
  page = black.SettledPicture(
      [&](const TPicture &shown) {
        return !(shown == welcome) && ShowsSidePicture(shown, welcome, side);
      },
      WineStart);
  ASSERT_TRUE(ShowsSidePicture(page, welcome, side)) << "no finish page";
  // The focus starts on "Run Earth Demo"; the next box is the screen saver's.
  ASSERT_TRUE(black.Xdotool({"key", "space", "Tab", "space", "Return"}));
  EXPECT_TRUE(setup.WaitForExit(WineExit)) << "Finish did not end the installer";
  EXPECT_EQ(setup.Outcome(), "exit code 0");

  const std::string desktop = "HKCU\\Control Panel\\Desktop";
  const auto currentSaver = [&] {
    return RunTool(Wine.Command({"reg", "query", desktop, "/v", "SCRNSAVE.EXE"}), black.Name(),
                   Wine.Environment(), WineStart)
        .Stdout;
  };
  EXPECT_NE(currentSaver().find("C:\\windows\\system32\\earth-demo.scr"), std::string::npos);
  TProcess uninstall(Wine.Command({"C:\\Program Files\\Earth Demo\\uninstall.exe", "/S"}), "/",
                     black.Name(), Wine.Environment());
  EXPECT_TRUE(uninstall.WaitForExit(WineStart));
  EXPECT_EQ(uninstall.Outcome(), "exit code 0");
  EXPECT_EQ(currentSaver().find("SCRNSAVE.EXE"), std::string::npos) << "no choice was restored";
}

// The Screen Saver settings list the system folder's .scr files, and Windows starts the chosen one
// in a folder of its own choice; the installed one finds the program and its images all the same.
TEST_F(WindowsSaver, TheInstalledSaverRunsFromTheSystemFolderUntilTheUninstallerRestoresTheChoice) {
  const auto runToEnd = [&](const std::vector<std::string> &args) {
    TProcess program(Wine.Command(args), "/", Server.Name(), Wine.Environment());
    program.WaitForExit(WineStart);
    return program.Outcome();
  };
  const std::string saver = "C:\\windows\\system32\\earth-demo.scr";
  ASSERT_EQ(runToEnd({INSTALLER, "/S"}), "exit code 0");
  ASSERT_TRUE(std::filesystem::is_regular_file(Wine.UnixPath(saver))) << "no " << saver;
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  EXPECT_EQ(Wine.SavedRegistry().find("SCRNSAVE.EXE"), std::string::npos)
      << "made the current screen saver without being asked";

  {
    TXServer black(ScreenWidth, ScreenHeight);
    ASSERT_TRUE(black.Ready()) << black.Error();
    TProcess running(Wine.Command({saver, "/s"}), "/", black.Name(), Wine.Environment());
    const TPicture shot = black.ScreenshotWhen(ShowsFrame, WineStart);
    EXPECT_TRUE(ShowsFrame(shot)) << "nothing drawn; the saver: " << running.Outcome();
    EXPECT_TRUE(black.Xdotool({"key", "x"}));
    EXPECT_TRUE(running.WaitForExit(WineExit));
    EXPECT_EQ(running.Outcome(), "exit code 0");
  }
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));

  // As the finish page's option leaves it: ours current, the replaced choice kept.
  const std::string desktop = "HKCU\\Control Panel\\Desktop";
  ASSERT_EQ(runToEnd({"reg", "add", desktop, "/v", "SCRNSAVE.EXE", "/d", saver, "/f"}),
            "exit code 0");
  ASSERT_EQ(runToEnd({"reg", "add", "HKCU\\Software\\earth-demo", "/v", "PreviousScreenSaver", "/d",
                      "C:\\windows\\system32\\other.scr", "/f"}),
            "exit code 0");
  ASSERT_EQ(runToEnd({"C:\\Program Files\\Earth Demo\\uninstall.exe", "/S"}), "exit code 0");
  EXPECT_FALSE(std::filesystem::exists(Wine.UnixPath(saver))) << saver << " stays";
  const TToolResult current = RunTool(Wine.Command({"reg", "query", desktop, "/v", "SCRNSAVE.EXE"}),
                                      Server.Name(), Wine.Environment(), WineStart);
  EXPECT_NE(current.Stdout.find("other.scr"), std::string::npos) << current.Stdout;
}

} // namespace
