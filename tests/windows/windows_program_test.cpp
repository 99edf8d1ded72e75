// The Windows program as a user meets it: the zip unpacked into a fresh folder, the program started
// there under Wine on an X server of the test's own. Wine hands the GL calls to the same Mesa as
// the Linux program's, so both draw the same pictures.

#include "demo_checks.h"
#include "earth_view.h"
#include "wine_prefix.h"
#include "work_dir.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

constexpr int ScreenWidth = 1024, ScreenHeight = 576;

// Wine starts its server and services first in a new prefix: seconds on a busy machine.
constexpr auto WineStart = 60s;
constexpr auto WineExit = 30s;

// Both programs draw with the same Mesa, decode the same images with the same libjpeg-turbo and
// libpng versions, and compute their vertices with different maths libraries (glibc's, and Wine's
// for the Windows program's C runtime and GLU): a value may round the other way now and then, so
// that a shade is one or two steps off, or an edge pixel or a star lands one pixel over. Measured
// here: 58 of 589 824 pixels differ in the starting view, none by more than two steps. A shade off
// everywhere, a missing star field or glare, a moved Earth all go far beyond these bounds.
constexpr int RoundingStep = 2;
constexpr double DifferentShare = 0.01;
constexpr int MovedPixels = 64;

int ChannelDifference(const TRgb &a, const TRgb &b) {
  return std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
}

// Pixels that differ by more than a rounding step between two pictures of the same size.
int CountFarPixels(const TPicture &a, const TPicture &b) {
  int count = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i)
    count += ChannelDifference(a.Pixels[i], b.Pixels[i]) > RoundingStep;
  return count;
}

void ExpectSamePicture(const TPicture &windows, const TPicture &onLinux, const std::string &name) {
  ASSERT_EQ(windows.Width, onLinux.Width);
  ASSERT_EQ(windows.Height, onLinux.Height);
  const int different = CountDifferentPixels(windows, onLinux);
  const int far = CountFarPixels(windows, onLinux);
  EXPECT_LE(different, DifferentShare * windows.Width * windows.Height) << name;
  EXPECT_LE(far, MovedPixels) << name << ": by more than " << RoundingStep << " steps";
  std::cout << name << ": " << different << " pixels differ, " << far << " of them by more than "
            << RoundingStep << " steps" << std::endl;
  SaveShotIfFailed(windows, "windows-" + name);
  SaveShotIfFailed(onLinux, "linux-" + name);
}

// A drag with the left button to the right and upwards in steps: the view turns by about 70 degrees
// of yaw and 7 of pitch.
std::vector<std::string> Drag() {
  std::vector<std::string> args{"mousemove", "100", "400", "mousedown", "1"};
  for (int step = 1; step <= 4; ++step)
    args.insert(args.end(),
                {"mousemove", std::to_string(100 + 90 * step), std::to_string(400 - 5 * step)});
  args.insert(args.end(), {"mouseup", "1"});
  return args;
}

// The picture once the demo has drawn what the input sent just before asked for.
TPicture AfterInput(TXServer &server) {
  std::this_thread::sleep_for(500ms);
  return server.SettledPicture([](const TPicture &) { return true; });
}

class WindowsProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Ready()) << Server.Error();
    ASSERT_TRUE(Wine.Ready()) << Wine.Error();
    ASSERT_FALSE(Package.Path().empty())
        << "cannot unpack " PACKAGE_ZIP " (scripts/package-windows makes it)";
  }

  // The Windows demo from the package in folder, with its first settled frame.
  TEarthDemoRun Start(const std::string &folder) {
    return TEarthDemoRun(Wine.Command({"earth-demo.exe"}), Server, folder, Wine.Environment(),
                         WineStart);
  }

  TXServer Server{ScreenWidth, ScreenHeight};
  TWinePrefix Wine;
  TWorkDir Package{PACKAGE_ZIP, PACKAGE_NAME};
};

TEST_F(WindowsProgram, DrawsTheLinuxPicturesBeforeAndAfterADragFullScreenUnderItsTitle) {
  TXServer linuxServer(ScreenWidth, ScreenHeight);
  ASSERT_TRUE(linuxServer.Ready()) << linuxServer.Error();
  TWorkDir linuxDir;
  TEarthDemoRun onLinux(LINUX_PROGRAM, linuxServer, linuxDir.Path());
  ASSERT_TRUE(ShowsFrame(onLinux.FirstFrame)) << "the Linux demo: " << onLinux.Demo.Outcome();

  TEarthDemoRun windows = Start(Package.Path());
  ASSERT_TRUE(ShowsFrame(windows.FirstFrame))
      << "nothing drawn; the demo: " << windows.Demo.Outcome() << ", " << windows.Demo.Stdout()
      << windows.Demo.Stderr();
  ExpectSamePicture(windows.FirstFrame, onLinux.FirstFrame, "starting-view");

  const TWindow window = Server.WaitForTopWindowOfClass("earth-demo.exe", 1s);
  ASSERT_NE(window, 0u) << "no window of the class earth-demo.exe";
  const TPlacement placement = Server.PlacementOf(window);
  EXPECT_EQ(placement.X, 0);
  EXPECT_EQ(placement.Y, 0);
  EXPECT_EQ(placement.Width, ScreenWidth);
  EXPECT_EQ(placement.Height, ScreenHeight);
  EXPECT_EQ(Server.ShownProperty(window, "_NET_WM_NAME").Text, ProgramTitle);
  EXPECT_EQ(Server.ShownProperty(window, "WM_NAME").Text, ProgramTitle);

  ASSERT_TRUE(linuxServer.Xdotool(Drag()));
  ASSERT_TRUE(Server.Xdotool(Drag()));
  const TPicture linuxTurned = AfterInput(linuxServer);
  const TPicture windowsTurned = AfterInput(Server);
  ASSERT_GT(CountFarPixels(linuxTurned, onLinux.FirstFrame), 0.05 * ScreenWidth * ScreenHeight)
      << "the drag did not turn the Linux demo's view";
  ExpectSamePicture(windowsTurned, linuxTurned, "after-drag");

  ASSERT_TRUE(Server.Xdotool({"key", "Escape"}));
  EXPECT_TRUE(windows.Demo.WaitForExit(WineExit)) << "Esc did not end the demo";
  EXPECT_EQ(windows.Demo.Outcome(), "exit code 0") << windows.Demo.Stderr();
  EXPECT_EQ(windows.Demo.Stdout(), "");
}

TEST_F(WindowsProgram, EndsWithZeroWhenItsWindowIsClosed) {
  TEarthDemoRun windows = Start(Package.Path());
  ASSERT_TRUE(ShowsFrame(windows.FirstFrame)) << "the demo: " << windows.Demo.Outcome();
  const TWindow window = Server.WaitForTopWindowOfClass("earth-demo.exe", 1s);
  ASSERT_NE(window, 0u) << "no window of the class earth-demo.exe";
  Server.SendDeleteWindow(window);
  EXPECT_TRUE(windows.Demo.WaitForExit(WineExit)) << "closing the window did not end the demo";
  EXPECT_EQ(windows.Demo.Outcome(), "exit code 0") << windows.Demo.Stderr();
  EXPECT_EQ(windows.Demo.Stdout(), "");
}

struct TUnusableImage {
  const char *Name;
  std::string Image;
  std::function<void(const TWorkDir &, const std::string &image)> Make;
};

void Remove(const TWorkDir &dir, const std::string &image) {
  dir.Remove(image);
}

// Each run takes a freshly unpacked package and the same Wine server, one after the other.
TEST_F(WindowsProgram, EndsWithOneAndTheErrorLineForEachUnusableImage) {
  std::vector<TUnusableImage> cases;
  for (const std::string &image : ImageNames)
    cases.push_back({"missing", image, Remove});
  cases.push_back(
      {"cut after 80 bytes", "shine.png", [](const TWorkDir &dir, const std::string &image) {
         std::vector<uint8_t> png = RepositoryImage(image);
         png.resize(80);
         dir.Write(image, png);
       }});
  cases.push_back({"a folder", "sky.tga", [](const TWorkDir &dir, const std::string &image) {
                     dir.Remove(image);
                     std::filesystem::create_directory(dir.DataFile(image));
                   }});
  for (const TUnusableImage &unusable : cases) {
    SCOPED_TRACE(std::string(unusable.Name) + " as " + unusable.Image);
    TWorkDir dir(PACKAGE_ZIP, PACKAGE_NAME);
    unusable.Make(dir, unusable.Image);
    TProcess demo(Wine.Command({"earth-demo.exe"}), dir.Path(), Server.Name(), Wine.Environment());
    EXPECT_TRUE(demo.WaitForExit(WineStart)) << "the demo did not end";
    EXPECT_EQ(demo.Outcome(), "exit code 1") << demo.Stderr();
    EXPECT_EQ(demo.Stdout(), WindowsErrorLineFor(unusable.Image));
  }
}

// As Explorer starts a console program on a double-click: Wine's start hands the program to the
// shell (ShellExecuteEx) with a console of its own, which no other process shares, as cmd's start
// does on Windows; /wait waits for the program and ends with its exit code.
std::vector<std::string> DoubleClick() {
  return {"start", "/wait", "earth-demo.exe"};
}

// Whether Wine's console window, which shows while the program has a console, is gone or goes
// within timeout.
bool NoConsoleWindowWithin(TXServer &server, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (server.WaitForTopWindowOfClass("conhost.exe", 0ms) != 0) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The environment with Wine's trace of the message boxes it shows, which names each box's text.
std::vector<std::string> TracingMessageBoxes(std::vector<std::string> environment) {
  for (std::string &entry : environment)
    if (entry.compare(0, 10, "WINEDEBUG=") == 0)
      entry = "WINEDEBUG=-all,trace+msgbox";
  return environment;
}

// Double-clicked, the program hides the console made for it: only the demo's window is seen. An
// image error, which nobody would read in that console, shows in a message box with the
// program's title until the user closes it; the program then ends with 1. From cmd, whose console
// the user reads, the error line goes to standard output, with no box to wait for.
TEST_F(WindowsProgram, DoubleClickedShowsNoConsoleAndTheErrorLineInAMessageBox) {
  {
    TEarthDemoRun demo(Wine.Command(DoubleClick()), Server, Package.Path(), Wine.Environment(),
                       WineStart);
    ASSERT_TRUE(ShowsFrame(demo.FirstFrame)) << "the demo: " << demo.Demo.Outcome();
    EXPECT_TRUE(NoConsoleWindowWithin(Server, WineExit))
        << "a console window stands beside the demo";
    ASSERT_TRUE(Server.Xdotool({"key", "Escape"}));
    EXPECT_TRUE(demo.Demo.WaitForExit(WineExit)) << "Esc did not end the demo";
    EXPECT_EQ(demo.Demo.Outcome(), "exit code 0");
  }

  TWorkDir dir(PACKAGE_ZIP, PACKAGE_NAME);
  const std::string text = "not an image\n";
  dir.Write("earth.jpg", std::vector<uint8_t>(text.begin(), text.end()));
  TProcess doubleClicked(Wine.Command(DoubleClick()), dir.Path(), Server.Name(),
                         TracingMessageBoxes(Wine.Environment()));
  const TWindow box = Server.WaitForTopWindowTitled(ProgramTitle, WineStart);
  ASSERT_NE(box, 0u) << "no message box titled " << ProgramTitle
                     << "; the program: " << doubleClicked.Outcome();
  EXPECT_TRUE(doubleClicked.Running()) << "the program did not wait for the box to be closed";
  ASSERT_TRUE(Server.Xdotool({"key", "--window", WindowId(box), "Return"}));
  EXPECT_TRUE(doubleClicked.WaitForExit(WineExit)) << "closing the box did not end the program";
  EXPECT_EQ(doubleClicked.Outcome(), "exit code 1");
  EXPECT_NE(
      doubleClicked.Stderr().find("MSGBOX_OnInit L\"Error loading image: data\\\\earth.jpg\""),
      std::string::npos)
      << "the box does not show the error line; Wine's trace: " << doubleClicked.Stderr();

  // From a Command Prompt: cmd has a console of its own, which the program shares, and sends the
  // program's standard output to a file; the line goes there, and no box waits.
  TProcess fromCmd(Wine.Command({"start", "/wait", "cmd", "/c", "earth-demo.exe > out.txt"}),
                   dir.Path(), Server.Name(), Wine.Environment());
  EXPECT_TRUE(fromCmd.WaitForExit(WineStart)) << "the program did not end from cmd";
  EXPECT_EQ(fromCmd.Outcome(), "exit code 1");
  EXPECT_EQ(ReadFile(dir.Path() + "/out.txt"), WindowsErrorLineFor("earth.jpg"));
}

// What the zip must hold besides the program: its images, its licence, a README, and for each DLL
// the licence of the library it belongs to, named in licenses\README.txt with its source.
TEST(WindowsPackage, HoldsTheImagesTheReadmeAndALicenceForEachDll) {
  const TWorkDir package(PACKAGE_ZIP, PACKAGE_NAME);
  ASSERT_FALSE(package.Path().empty())
      << "cannot unpack " PACKAGE_ZIP " (scripts/package-windows makes it)";
  const std::filesystem::path folder = package.Path();
  for (const std::string &image : ImageNames) {
    const std::vector<uint8_t> bytes = RepositoryImage(image);
    EXPECT_EQ(ReadFile(package.DataFile(image)), std::string(bytes.begin(), bytes.end())) << image;
  }
  for (const char *file : {"earth-demo.exe", "LICENSE.txt", "README.txt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / file)) << file;

  const std::string licences = ReadFile((folder / "licenses" / "README.txt").string());
  int dlls = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".dll") {
      ++dlls;
      const std::string dll = entry.path().filename().string();
      const size_t named = licences.find(dll);
      ASSERT_NE(named, std::string::npos) << dll << " is not in licenses\\README.txt";
      // The entry's licence line follows its heading.
      const size_t line = licences.find("licence: ", named);
      const std::string licence = licences.substr(line + 9, licences.find('\r', line) - line - 9);
      EXPECT_TRUE(std::filesystem::is_regular_file(folder / "licenses" / licence))
          << dll << ": no licenses\\" << licence;
    }
  EXPECT_GT(dlls, 0) << "no DLLs beside the program";
  EXPECT_NE(licences.find("LGPL"), std::string::npos) << "DevIL's licence is not named";
}

// The paths that text names, such as data\earth.jpg or licenses\README.txt: words with a slash or
// backslash in them and a dot or a closing separator (not "and/or"), that are not addresses,
// without the punctuation around them.
std::vector<std::string> NamedPaths(const std::string &text) {
  std::vector<std::string> paths;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    word.erase(0, word.find_first_not_of("(\"'"));
    word.erase(word.find_last_not_of(").,;:\"'") + 1);
    const bool file =
        word.find('.') != std::string::npos || word.back() == '/' || word.back() == '\\';
    if (word.find_first_of("/\\") != std::string::npos && file &&
        word.find("://") == std::string::npos)
      paths.push_back(word);
  }
  return paths;
}

// The licence texts, which the installer's licence page shows too, name only files the download
// holds.
TEST(WindowsPackage, LicenceTextsNameOnlyFilesTheDownloadHolds) {
  const TWorkDir package(PACKAGE_ZIP, PACKAGE_NAME);
  ASSERT_FALSE(package.Path().empty()) << "cannot unpack " PACKAGE_ZIP;
  for (const char *text : {"LICENSE.txt", "licenses/README.txt"}) {
    const std::vector<std::string> paths = NamedPaths(ReadFile(package.Path() + "/" + text));
    EXPECT_FALSE(paths.empty()) << text << " names no file";
    for (std::string path : paths) {
      std::replace(path.begin(), path.end(), '\\', '/');
      EXPECT_TRUE(std::filesystem::exists(package.Path() + "/" + path))
          << text << " names " << path << ", which the download does not hold";
    }
  }
}

// Whether text is UTF-8: each lead byte followed by as many continuation bytes as it announces.
bool IsUtf8(const std::string &text) {
  for (size_t at = 0; at < text.size();) {
    const uint8_t lead = text[at];
    const size_t length = lead < 0x80       ? 1
                          : lead >> 5 == 6  ? 2
                          : lead >> 4 == 14 ? 3
                          : lead >> 3 == 30 ? 4
                                            : 0;
    if (length == 0 || at + length > text.size())
      return false;
    for (size_t i = 1; i < length; ++i)
      if (uint8_t(text[at + i]) >> 6 != 2)
        return false;
    at += length;
  }
  return true;
}

// Every Notepad shows the text files as they are: with a byte order mark a UTF-8 file is read as
// UTF-8 also by those before Windows 10 1903, which take a file without one for the ANSI code
// page; and with Windows line ends.
TEST(WindowsPackage, TextFilesAreUtf8WithAByteOrderMarkAndWindowsLineEnds) {
  const TWorkDir package(PACKAGE_ZIP, PACKAGE_NAME);
  ASSERT_FALSE(package.Path().empty()) << "cannot unpack " PACKAGE_ZIP;
  const std::string bom = "\xef\xbb\xbf";
  int texts = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(package.Path())) {
    if (entry.path().extension() != ".txt")
      continue;
    ++texts;
    const std::string name = std::filesystem::relative(entry.path(), package.Path()).string();
    const std::string text = ReadFile(entry.path().string());
    EXPECT_EQ(text.compare(0, bom.size(), bom), 0) << name << " has no byte order mark";
    EXPECT_TRUE(IsUtf8(text)) << name << " is not UTF-8";
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1))
      if (end == 0 || text[end - 1] != '\r') {
        ADD_FAILURE() << name << ": a line without a Windows line end at byte " << end;
        break;
      }
  }
  EXPECT_GE(texts, 3) << "LICENSE.txt, README.txt and the libraries' licences";

  // The README's title is underlined to its length, the version in it included.
  std::istringstream readme(ReadFile(package.Path() + "/README.txt").substr(bom.size()));
  std::string title, underline;
  std::getline(readme, title);
  std::getline(readme, underline);
  EXPECT_NE(title.find(VERSION), std::string::npos) << title;
  EXPECT_EQ(underline, std::string(title.size() - 1, '=') + "\r") << title;
}

} // namespace
