// The hack under the real xscreensaver: installed into a folder of its own, listed in a private
// home's ~/.xscreensaver, started and stopped by xscreensaver-command. xscreensaver starts no hack
// as root, so as root the daemon and its commands run as the user nobody.

#include "earth_view.h"
#include "work_dir.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

constexpr int ScreenWidth = 640, ScreenHeight = 480;

// The command as the user the daemon runs as.
std::vector<std::string> AsSaverUser(std::vector<std::string> command) {
  if (getuid() != 0)
    return command;
  // setpriv runs the command in its own place (no child of its own), so that ending the process
  // started ends the daemon itself.
  std::vector<std::string> wrapped{"setpriv", "--reuid=nobody", "--regid=nogroup",
                                   "--clear-groups"};
  wrapped.insert(wrapped.end(), command.begin(), command.end());
  return wrapped;
}

// The processes running the installed program, whoever they belong to.
std::vector<pid_t> ProcessesOf(const std::string &executable) {
  std::vector<pid_t> found;
  for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "exe", error) == executable)
      found.push_back(pid_t(std::stoi(pid)));
  }
  return found;
}

class EarthHackUnderXscreensaver : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Ready()) << Server.Error();
    ASSERT_FALSE(Root.empty());
    // Readable by the daemon's user, as an installed system is.
    ASSERT_EQ(chmod(Root.c_str(), 0755), 0);
    const TToolResult install = RunTool(
        {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", Prefix()}, Server.Name(), {}, 120s);
    ASSERT_EQ(install.Outcome, "exit code 0") << install.Stdout;
    std::filesystem::create_directory(Home());
    std::ofstream(Home() + "/.xscreensaver")
        << "mode: one\nselected: 0\ntimeout: 1:00:00\nlock: False\nsplash: False\n"
           "fade: False\nunfade: False\n"
           "programs: \"Earth Demo\" "
        << Prefix() << "/libexec/xscreensaver/earth-demo --root \\n\n";
    if (getuid() == 0) {
      ASSERT_EQ(std::system(("chown -R nobody:nogroup " + Home()).c_str()), 0);
    }
  }
  void TearDown() override {
    if (Daemon) {
      kill(Daemon->Id(), SIGTERM);
      Daemon->WaitForExit(10s);
    }
    std::filesystem::remove_all(Root);
  }

  std::string Prefix() const { return Root + "/prefix"; }
  std::string Home() const { return Root + "/home"; }
  std::string Program() const { return Prefix() + "/libexec/earth-demo/earth-demo"; }

  TToolResult Command(const std::string &what) {
    return RunTool(AsSaverUser({"xscreensaver-command", what}), Server.Name(), {"HOME=" + Home()});
  }

  // Starts the daemon from its home and waits until it takes commands, which its first
  // -activate tells.
  bool StartAndActivate() {
    Daemon.emplace(AsSaverUser({"xscreensaver", "-no-splash"}), Home(), Server.Name(),
                   std::vector<std::string>{"HOME=" + Home()});
    return WaitFor([&] { return Command("-activate").Outcome == "exit code 0"; }, 30s);
  }

  TXServer Server{ScreenWidth, ScreenHeight};
  std::string Root = MakeTemporaryDirectory("earth-xscreensaver-");
  std::optional<TProcess> Daemon;
};

TEST_F(EarthHackUnderXscreensaver, ShowsTheEarthTurningAndEndsWithNoProcessLeft) {
  TPicture reference;
  {
    TXServer server(ScreenWidth, ScreenHeight);
    ASSERT_TRUE(server.Ready()) << server.Error();
    TWorkDir dir;
    TEarthDemoRun run(PROGRAM_PATH, server, dir.Path());
    reference = run.FirstFrame;
    ASSERT_TRUE(ShowsFrame(reference)) << "the demo drew nothing: " << run.Demo.Outcome();
  }

  ASSERT_TRUE(StartAndActivate()) << "xscreensaver takes no commands: " << Daemon->Outcome() << "\n"
                                  << Daemon->Stderr();
  const TPicture first = Server.ScreenshotWhen(ShowsFrame, 30s);
  SaveShot(first, "xscreensaver-hack");
  ASSERT_TRUE(ShowsFrame(first)) << "nothing drawn; xscreensaver: " << Daemon->Stderr();
  // The frames until the screenshot may have turned the view by a degree or two.
  EXPECT_LT(ShareOfBlocksApart(first, reference), 0.05);
  EXPECT_EQ(ProcessesOf(Program()).size(), 1u);
  // Inside the window xscreensaver made for it, not over it on the root.
  const TWindow hack = Server.FindWindowOfClass("earth-demo");
  ASSERT_NE(hack, 0u);
  // Only the root has no parent.
  EXPECT_NE(Server.ParentOf(Server.ParentOf(hack)), 0u)
      << "the hack's window is a child of the root";

  const int area = ScreenWidth * ScreenHeight;
  const TPicture later = Server.ScreenshotWhen(
      [&](const TPicture &shot) { return CountDifferentPixels(shot, first) > area / 100; }, 15s);
  EXPECT_GT(CountDifferentPixels(later, first), area / 100) << "the view did not turn";

  EXPECT_EQ(Command("-deactivate").Outcome, "exit code 0");
  EXPECT_TRUE(WaitFor([&] { return ProcessesOf(Program()).empty(); }, 10s))
      << "the hack outlived -deactivate";
}

} // namespace
