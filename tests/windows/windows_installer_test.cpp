// The Windows installer under Wine: it installs silently what the zip holds, registers the program
// for Add or Remove Programs, puts a Start-menu shortcut that starts the demo in its folder, and
// its silent uninstaller returns once it has taken away every trace of it. Installed again, it
// upgrades the installation where it is; while the demo runs, neither it nor the uninstaller,
// silent or not, removes anything. Page by page, it ends with a page that runs the demo.

#include "earth_view.h"
#include "shell_link.h"
#include "wine_prefix.h"
#include "work_dir.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr auto WineStart = 60s;
constexpr auto WineExit = 30s;
const std::string UninstallKey =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\earth-demo";
const std::string InstallFolder = "C:\\Program Files\\Earth Demo";
const std::string Shortcut =
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Earth Demo.lnk";
// Besides what the zip holds: uninstall.exe, which waits for the uninstaller, the uninstaller, and
// the list from which uninstall.exe removes the installation without it.
const std::vector<std::string> Uninstallers{"uninstall.exe", "uninstall-core.exe", "uninstall.lst"};

// A Windows command line as wine64 is to be given it: Wine joins its arguments with spaces and
// quotes those that hold one, so the line split at its spaces outside quotes comes out as it was.
std::vector<std::string> CommandWords(const std::string &line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  for (const char c : line + ' ') {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!word.empty())
        words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The values of a registry key as `reg query` lists them, "    NAME    TYPE    DATA", by name.
std::map<std::string, std::string> RegistryValues(const std::string &listing) {
  std::map<std::string, std::string> values;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t type = line.find("    REG_", 4);
    if (line.compare(0, 4, "    ") != 0 || type == std::string::npos)
      continue;
    const size_t data = line.find("    ", type + 4);
    values[line.substr(4, type - 4)] = data == std::string::npos ? "" : line.substr(data + 4);
  }
  return values;
}

// Every file below folder, by its path relative to it, with its content.
std::map<std::string, std::string> FilesBelow(const std::string &folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path().string());
  return files;
}

std::vector<std::string> Missing(const std::vector<std::string> &from,
                                 const std::vector<std::string> &in) {
  std::vector<std::string> missing;
  std::set_difference(from.begin(), from.end(), in.begin(), in.end(), std::back_inserter(missing));
  return missing;
}

// The pixels of the blue picture at the left of the installer's first and last page, which the
// pages between do not show.
std::vector<size_t> WizardPicture(const TPicture &page) {
  std::vector<size_t> blue;
  for (size_t i = 0; i < page.Pixels.size(); ++i) {
    const TRgb &pixel = page.Pixels[i];
    if (pixel.B >= 96 && pixel.B >= pixel.R + 64)
      blue.push_back(i);
  }
  return blue;
}

// Whether page shows the same blue picture at the same place as the first page did.
bool ShowsWizardPicture(const TPicture &page, const TPicture &first,
                        const std::vector<size_t> &picture) {
  const size_t same = std::count_if(picture.begin(), picture.end(),
                                    [&](size_t i) { return page.Pixels[i] == first.Pixels[i]; });
  return same > 0.95 * picture.size();
}

class WindowsInstaller : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Ready()) << Server.Error();
    ASSERT_TRUE(Wine.Ready()) << Wine.Error();
    ASSERT_TRUE(fs::is_regular_file(INSTALLER))
        << "no " INSTALLER " (scripts/package-windows makes it)";
  }

  // Runs a Windows program of the prefix with args to its end; its outcome.
  std::string RunToEnd(const std::vector<std::string> &args) {
    TProcess program(Wine.Command(args), "/", Server.Name(), Wine.Environment());
    program.WaitForExit(WineStart);
    return program.Outcome();
  }

  TToolResult QueryUninstallKey(const std::string &key = UninstallKey) {
    return RunTool(Wine.Command({"reg", "query", key}), Server.Name(), Wine.Environment(),
                   WineStart);
  }

  // Runs the Add/Remove entry's QuietUninstallString, as a deployment script does; its outcome.
  std::string UninstallQuietly(const std::string &key = UninstallKey) {
    const std::string command =
        RegistryValues(QueryUninstallKey(key).Stdout)["QuietUninstallString"];
    if (command.empty())
      return "no QuietUninstallString";
    return RunToEnd(CommandWords(command));
  }

  // The installation folder's files, without the uninstallers.
  std::map<std::string, std::string> InstalledFiles(const std::string &folder) {
    std::map<std::string, std::string> files = FilesBelow(Wine.UnixPath(folder));
    for (const std::string &uninstaller : Uninstallers)
      EXPECT_EQ(files.erase(uninstaller), 1u) << "no " << uninstaller << " in " << folder;
    return files;
  }

  TXServer Server{800, 600};
  TWinePrefix Wine;
};

TEST_F(WindowsInstaller, InstallsSilentlyStartsFromItsShortcutAndUninstallsWithoutTraceAtOnce) {
  const std::vector<std::string> before = Wine.DriveContents();

  ASSERT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 0");
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  const TWorkDir package(PACKAGE_ZIP, PACKAGE_NAME);
  ASSERT_FALSE(package.Path().empty()) << "cannot unpack " PACKAGE_ZIP;
  EXPECT_TRUE(InstalledFiles(InstallFolder) == FilesBelow(package.Path()))
      << "the installation folder does not hold what the zip holds";

  const TToolResult key = QueryUninstallKey();
  ASSERT_EQ(key.Outcome, "exit code 0") << "no key " << UninstallKey;
  std::map<std::string, std::string> values = RegistryValues(key.Stdout);
  EXPECT_EQ(values["DisplayName"], "Earth Demo");
  EXPECT_EQ(values["DisplayVersion"], VERSION);
  EXPECT_EQ(values["InstallLocation"], InstallFolder);
  const std::string uninstaller = InstallFolder + "\\uninstall.exe";
  EXPECT_EQ(values["UninstallString"], "\"" + uninstaller + "\"");
  EXPECT_EQ(values["QuietUninstallString"], "\"" + uninstaller + "\" /S");
  // The program's icon (windows_resources_test reads it from the program).
  const std::string program = InstallFolder + "\\earth-demo.exe";
  EXPECT_EQ(values["DisplayIcon"], program);
  // The size in KB of every file of the folder, the uninstallers too.
  uintmax_t bytes = 0;
  for (const auto &[name, content] : FilesBelow(Wine.UnixPath(InstallFolder)))
    bytes += content.size();
  EXPECT_NEAR(double(std::stoul(values["EstimatedSize"], nullptr, 16)), bytes / 1024.0, 1.0);

  const TShellLink link = ReadShellLink(ReadFile(Wine.UnixPath(Shortcut)));
  EXPECT_EQ(link.Target, program);
  EXPECT_EQ(link.WorkingFolder, InstallFolder);
  EXPECT_EQ(link.IconLocation, program);
  {
    // As the shell starts a shortcut: its target, in its working folder.
    TEarthDemoRun demo(Wine.Command({link.Target}), Server, Wine.UnixPath(link.WorkingFolder),
                       Wine.Environment(), WineStart);
    EXPECT_TRUE(ShowsFrame(demo.FirstFrame))
        << "the shortcut's demo: " << demo.Demo.Outcome() << ", " << demo.Demo.Stdout();
    ASSERT_TRUE(Server.Xdotool({"key", "Escape"}));
    EXPECT_TRUE(demo.Demo.WaitForExit(WineExit)) << "Esc did not end the demo";
    EXPECT_EQ(demo.Demo.Outcome(), "exit code 0");
  }

  // Done when it returns: a script that checks right after finds nothing left.
  EXPECT_EQ(UninstallQuietly(), "exit code 0");
  EXPECT_FALSE(fs::exists(Wine.UnixPath(InstallFolder)))
      << "the silent uninstaller returned before it removed the installation folder";
  // uninstall.exe leaves itself in the temporary folder for the next start of Windows to remove;
  // Wine does that when a prefix's server starts, as with reg below.
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  EXPECT_EQ(QueryUninstallKey().Outcome, "exit code 1") << "the key " << UninstallKey << " stays";
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  const std::vector<std::string> after = Wine.DriveContents();
  EXPECT_EQ(Missing(after, before), std::vector<std::string>()) << "left behind on drive C:";
  EXPECT_EQ(Missing(before, after), std::vector<std::string>()) << "taken away from drive C:";
  const std::string registry = Wine.SavedRegistry();
  for (const char *name : {"earth-demo", "Earth Demo"})
    EXPECT_EQ(registry.find(name), std::string::npos) << "the registry still names " << name;
}

const std::string UserUninstallKey = "HKCU" + UninstallKey.substr(4);

// For the current user alone, with /CurrentUser: the user's own programs folder, the entry in
// HKCU and the user's Start menu, none of which needs an administrator (the resources test reads
// the manifest, which asks for elevation of an administrator's account only); nothing in HKLM.
// Installed again without a switch, it keeps the installed version's mode: an upgrade in place.
TEST_F(WindowsInstaller, InstallsForTheCurrentUserAloneAndUpgradesThereLeavingHklmAlone) {
  ASSERT_EQ(RunToEnd({INSTALLER, "/S", "/CurrentUser"}), "exit code 0");
  const TToolResult key = QueryUninstallKey(UserUninstallKey);
  ASSERT_EQ(key.Outcome, "exit code 0") << "no key " << UserUninstallKey;
  std::map<std::string, std::string> values = RegistryValues(key.Stdout);
  const std::string folder = values["InstallLocation"];
  const size_t profile = folder.find("\\AppData\\Local\\Programs\\Earth Demo");
  ASSERT_NE(profile, std::string::npos) << "not in the user's programs folder: " << folder;
  EXPECT_EQ(values["DisplayVersion"], VERSION);
  const TWorkDir package(PACKAGE_ZIP, PACKAGE_NAME);
  ASSERT_FALSE(package.Path().empty()) << "cannot unpack " PACKAGE_ZIP;
  EXPECT_TRUE(InstalledFiles(folder) == FilesBelow(package.Path()))
      << folder << " does not hold what the zip holds";
  const std::string shortcut =
      folder.substr(0, profile) +
      "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Earth Demo.lnk";
  EXPECT_EQ(ReadShellLink(ReadFile(Wine.UnixPath(shortcut))).Target, folder + "\\earth-demo.exe")
      << "no shortcut in the user's Start menu";

  ASSERT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 0");
  EXPECT_EQ(RegistryValues(QueryUninstallKey(UserUninstallKey).Stdout)["InstallLocation"], folder);
  EXPECT_TRUE(InstalledFiles(folder) == FilesBelow(package.Path()))
      << folder << " does not hold what the zip holds after the upgrade";
  EXPECT_FALSE(fs::exists(Wine.UnixPath(InstallFolder))) << "files in " << InstallFolder;
  // The system folder, where the Screen Saver settings look, takes an administrator's rights.
  EXPECT_FALSE(fs::exists(Wine.UnixPath("C:\\windows\\system32\\earth-demo.scr")))
      << "a screen saver in the system folder";
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  const std::string machine = ReadFile(Wine.Path() + "/system.reg");
  for (const char *name : {"earth-demo", "Earth Demo"})
    EXPECT_EQ(machine.find(name), std::string::npos) << "HKLM names " << name;
}

// The entry's uninstaller takes an installation for the current user away without a trace but
// the user's programs folder, a folder of the system's own that the installation made.
TEST_F(WindowsInstaller, UninstallsAnInstallationForTheCurrentUserWithoutTrace) {
  const std::vector<std::string> before = Wine.DriveContents();
  ASSERT_EQ(RunToEnd({INSTALLER, "/S", "/CurrentUser"}), "exit code 0");

  EXPECT_EQ(UninstallQuietly(UserUninstallKey), "exit code 0");
  // uninstall.exe leaves itself in the temporary folder for the next start of Windows to remove,
  // which Wine does when the prefix's server starts again, as with reg here.
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  EXPECT_EQ(QueryUninstallKey(UserUninstallKey).Outcome, "exit code 1")
      << "the key " << UserUninstallKey << " stays";
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  std::vector<std::string> after = Wine.DriveContents();
  const std::regex programs("users/[^/]+/AppData/Local/Programs");
  after.erase(
      std::remove_if(after.begin(), after.end(),
                     [&](const std::string &path) { return std::regex_match(path, programs); }),
      after.end());
  EXPECT_EQ(Missing(after, before), std::vector<std::string>()) << "left behind on drive C:";
  const std::string registry = Wine.SavedRegistry();
  for (const char *name : {"earth-demo", "Earth Demo"})
    EXPECT_EQ(registry.find(name), std::string::npos) << "the registry still names " << name;
}

// A folder of the test's own for the older installer, removed with everything in it.
struct TOlderFolder {
  const std::string Path = MakeTemporaryDirectory("earth-older-");
  ~TOlderFolder() { fs::remove_all(Path); }
};

// An older version's installer: this one's script with the same files and one the newer
// version no longer ships, which its uninstaller removes.
std::string MakeOlderInstaller(const std::string &folder) {
  const std::string lists = WINDOWS_BUILD_DIR "/installer-lists", retired = folder + "/retired.dll";
  std::ofstream(retired) << "a DLL of the older version";
  std::ofstream(folder + "/files.nsh")
      << ReadFile(lists + "/files.nsh") << "SetOutPath \"$INSTDIR\"\nFile \"" << retired << "\"\n";
  std::ofstream(folder + "/removals.nsh")
      << "!insertmacro InstalledFile \"$INSTDIR\\retired.dll\"\n"
      << ReadFile(lists + "/removals.nsh");
  const std::string installer = folder + "/earth-demo-0.0.9-win64-setup.exe";
  const TToolResult made = RunTool(
      {MAKENSIS, "-V1", "-NOCD", "-DVERSION=0.0.9", "-DOUTFILE=" + installer,
       "-DCOPYRIGHT=Copyright (c) 2026",
       "-DICON=" WINDOWS_BUILD_DIR "/packaging/windows/earth-demo.ico",
       "-DLICENCE=" + lists + "/licence.txt", "-DUNINSTALL=" + lists + "/uninstall.exe",
       "-DFILES=" + folder + "/files.nsh", "-DREMOVALS=" + folder + "/removals.nsh", NSIS_SCRIPT},
      "", {}, 120s);
  return made.Outcome == "exit code 0" ? installer : "";
}

TEST_F(WindowsInstaller, InstallingAgainUpgradesWhereTheInstalledVersionIs) {
  TOlderFolder older;
  const std::string olderInstaller = MakeOlderInstaller(older.Path);
  ASSERT_FALSE(olderInstaller.empty()) << "makensis could not make the older installer";
  const std::string custom = "C:\\Games\\My Earth Demo";

  ASSERT_EQ(RunToEnd(CommandWords("\"" + olderInstaller + "\" /S /D=" + custom)), "exit code 0");
  ASSERT_TRUE(fs::exists(Wine.UnixPath(custom + "\\retired.dll")))
      << "the older version is not installed in " << custom;
  ASSERT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 0");
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));

  const TWorkDir package(PACKAGE_ZIP, PACKAGE_NAME);
  ASSERT_FALSE(package.Path().empty()) << "cannot unpack " PACKAGE_ZIP;
  EXPECT_TRUE(InstalledFiles(custom) == FilesBelow(package.Path()))
      << custom << " does not hold what the zip holds, and only that";
  EXPECT_FALSE(fs::exists(Wine.UnixPath(InstallFolder))) << "a second copy in " << InstallFolder;
  std::map<std::string, std::string> values = RegistryValues(QueryUninstallKey().Stdout);
  EXPECT_EQ(values["InstallLocation"], custom);
  EXPECT_EQ(values["DisplayVersion"], VERSION);
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  const std::string registry = Wine.SavedRegistry();
  const std::string entry = "\"DisplayName\"=\"Earth Demo\"";
  const size_t first = registry.find(entry);
  EXPECT_NE(first, std::string::npos) << "no Add/Remove entry";
  EXPECT_EQ(registry.find(entry, first + 1), std::string::npos) << "two Add/Remove entries";

  EXPECT_EQ(UninstallQuietly(), "exit code 0");
  EXPECT_FALSE(fs::exists(Wine.UnixPath(custom))) << custom << " stays";
}

// A file it cannot write fails the installation with exit code 3: a folder stands where
// README.txt goes, which the files before it in the list are written before. What was written is
// removed, and neither the Add/Remove entry nor the shortcut is made.
TEST_F(WindowsInstaller, FailsWithThreeWhenAFileCannotBeWrittenAndLeavesNothingBehind) {
  fs::create_directories(Wine.UnixPath(InstallFolder + "\\README.txt"));
  const std::vector<std::string> before = Wine.DriveContents();

  EXPECT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 3");
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  EXPECT_EQ(QueryUninstallKey().Outcome, "exit code 1") << "an Add/Remove entry was made";
  EXPECT_FALSE(fs::exists(Wine.UnixPath(Shortcut))) << "a Start-menu shortcut was made";
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  const std::vector<std::string> after = Wine.DriveContents();
  EXPECT_EQ(Missing(after, before), std::vector<std::string>()) << "left behind on drive C:";
}

// An older version does not replace a newer one unasked: silently exit code 4 and nothing
// changed, unless /ALLOWDOWNGRADE says so; interactively a question.
TEST_F(WindowsInstaller, RefusesASilentDowngradeWithFourUnlessAllowed) {
  TOlderFolder older;
  const std::string olderInstaller = MakeOlderInstaller(older.Path);
  ASSERT_FALSE(olderInstaller.empty()) << "makensis could not make the older installer";
  ASSERT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 0");
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  const std::map<std::string, std::string> installed = FilesBelow(Wine.UnixPath(InstallFolder));

  EXPECT_EQ(RunToEnd({olderInstaller, "/S"}), "exit code 4");
  EXPECT_TRUE(FilesBelow(Wine.UnixPath(InstallFolder)) == installed)
      << "the refused downgrade changed the installation";
  EXPECT_EQ(RegistryValues(QueryUninstallKey().Stdout)["DisplayVersion"], VERSION);

  // Interactively it asks first, in a message box with the setup's caption; No (N) ends it so.
  TProcess asked(Wine.Command({olderInstaller}), "/", Server.Name(), Wine.Environment());
  const TWindow question = Server.WaitForTopWindowTitled("Earth Demo 0.0.9 Setup", WineStart);
  ASSERT_NE(question, 0u) << "no question before the downgrade; the setup: " << asked.Outcome();
  ASSERT_TRUE(Server.Xdotool({"key", "--window", WindowId(question), "n"}));
  EXPECT_TRUE(asked.WaitForExit(WineExit)) << "No did not end the setup";
  EXPECT_EQ(asked.Outcome(), "exit code 4");
  EXPECT_TRUE(FilesBelow(Wine.UnixPath(InstallFolder)) == installed)
      << "the refused downgrade changed the installation";

  EXPECT_EQ(RunToEnd({olderInstaller, "/S", "/ALLOWDOWNGRADE"}), "exit code 0");
  EXPECT_EQ(RegistryValues(QueryUninstallKey().Stdout)["DisplayVersion"], "0.0.9");
  EXPECT_TRUE(fs::exists(Wine.UnixPath(InstallFolder + "\\retired.dll")))
      << "the allowed downgrade did not install the older version";
}

// A copy whose uninstaller was deleted is installed over, and uninstall.exe removes such a copy
// without it: files, folder, Add/Remove entry and shortcut, once the demo no longer runs.
TEST_F(WindowsInstaller, InstallsOverAndUninstallsACopyWhoseUninstallerIsMissing) {
  const std::string core = Wine.UnixPath(InstallFolder + "\\uninstall-core.exe");
  ASSERT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 0");
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  ASSERT_TRUE(fs::remove(core));

  EXPECT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 0");
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  const TWorkDir package(PACKAGE_ZIP, PACKAGE_NAME);
  ASSERT_FALSE(package.Path().empty()) << "cannot unpack " PACKAGE_ZIP;
  EXPECT_TRUE(InstalledFiles(InstallFolder) == FilesBelow(package.Path()))
      << "the installation folder does not hold what the zip holds";

  ASSERT_TRUE(fs::remove(core));
  {
    // Not while the demo runs: exit code 2, nothing removed.
    const std::string folder = Wine.UnixPath(InstallFolder);
    const std::map<std::string, std::string> installed = FilesBelow(folder);
    TEarthDemoRun demo(Wine.Command({InstallFolder + "\\earth-demo.exe"}), Server, folder,
                       Wine.Environment(), WineStart);
    ASSERT_TRUE(ShowsFrame(demo.FirstFrame)) << "the demo: " << demo.Demo.Outcome();
    EXPECT_EQ(UninstallQuietly(), "exit code 2");
    EXPECT_TRUE(FilesBelow(folder) == installed)
        << "uninstall.exe removed part of the running demo";
    ASSERT_TRUE(Server.Xdotool({"key", "Escape"}));
    ASSERT_TRUE(demo.Demo.WaitForExit(WineExit)) << "Esc did not end the demo";
  }
  EXPECT_EQ(UninstallQuietly(), "exit code 0");
  EXPECT_FALSE(fs::exists(Wine.UnixPath(InstallFolder))) << "the installation folder stays";
  EXPECT_EQ(QueryUninstallKey().Outcome, "exit code 1") << "the key " << UninstallKey << " stays";
  EXPECT_FALSE(fs::exists(Wine.UnixPath(Shortcut))) << "the Start-menu shortcut stays";
}

TEST_F(WindowsInstaller, UninstallingWhileTheDemoRunsRemovesNothingAndFailsThenAllOnceItEnds) {
  ASSERT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 0");
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  const std::map<std::string, std::string> installed = FilesBelow(Wine.UnixPath(InstallFolder));
  {
    const std::string folder = Wine.UnixPath(InstallFolder);
    TEarthDemoRun demo(Wine.Command({InstallFolder + "\\earth-demo.exe"}), Server, folder,
                       Wine.Environment(), WineStart);
    ASSERT_TRUE(ShowsFrame(demo.FirstFrame)) << "the demo: " << demo.Demo.Outcome();

    // Exit code 2: a file in use, nothing removed.
    EXPECT_EQ(UninstallQuietly(), "exit code 2");
    EXPECT_TRUE(FilesBelow(folder) == installed) << "the uninstaller removed part of the demo";
    EXPECT_EQ(QueryUninstallKey().Outcome, "exit code 0") << "the Add/Remove entry is gone";
    EXPECT_TRUE(fs::exists(Wine.UnixPath(Shortcut))) << "the Start-menu shortcut is gone";
    // Nor does installing again, which would first remove the running version.
    EXPECT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 2");
    EXPECT_TRUE(FilesBelow(folder) == installed) << "the installer changed the running demo";

    // Interactively: Enter on the confirmation page, then Cancel (Esc) in the message that the
    // demo runs, and Enter on the page that says the removal was cancelled.
    TProcess uninstaller(Wine.Command({InstallFolder + "\\uninstall.exe"}), "/", Server.Name(),
                         Wine.Environment());
    TPicture shown = demo.FirstFrame;
    for (const char *key : {"Return", "Escape", "Return"}) {
      shown =
          Server.SettledPicture([&](const TPicture &now) { return !(now == shown); }, WineStart);
      ASSERT_TRUE(Server.Xdotool({"key", key}));
    }
    EXPECT_TRUE(uninstaller.WaitForExit(WineExit)) << "the uninstaller did not end";
    EXPECT_EQ(uninstaller.Outcome(), "exit code 2");
    EXPECT_TRUE(FilesBelow(folder) == installed) << "the uninstaller removed part of the demo";

    const TWindow window = Server.WaitForTopWindowOfClass("earth-demo.exe", 1s);
    ASSERT_NE(window, 0u) << "no window of the class earth-demo.exe";
    Server.SendDeleteWindow(window);
    ASSERT_TRUE(demo.Demo.WaitForExit(WineExit)) << "closing its window did not end the demo";
  }
  EXPECT_EQ(UninstallQuietly(), "exit code 0");
  EXPECT_FALSE(fs::exists(Wine.UnixPath(InstallFolder))) << "the installation folder stays";
  EXPECT_EQ(QueryUninstallKey().Outcome, "exit code 1") << "the key " << UninstallKey << " stays";
  EXPECT_FALSE(fs::exists(Wine.UnixPath(Shortcut))) << "the Start-menu shortcut stays";
}

// As a user installs it: the welcome, licence and folder pages each go on with Enter, and the last
// page's Finish, with "Run Earth Demo" ticked as it starts, runs the demo in its folder.
TEST_F(WindowsInstaller, InstallsPageByPageAndRunsTheDemoFromItsLastPage) {
  TProcess setup(Wine.Command({INSTALLER}), "/", Server.Name(), Wine.Environment());
  const TPicture welcome = Server.SettledPicture(
      [](const TPicture &shown) { return WizardPicture(shown).size() > 10000; }, WineStart);
  const std::vector<size_t> picture = WizardPicture(welcome);
  ASSERT_GT(picture.size(), 10000u) << "no welcome page";
  TPicture page = welcome;
  for (const char *next :
       {"licence page", "page for every user or the current one", "folder page"}) {
    ASSERT_TRUE(Server.Xdotool({"key", "Return"}));
    page = Server.SettledPicture([&](const TPicture &shown) { return !(shown == page); });
    EXPECT_FALSE(ShowsWizardPicture(page, welcome, picture)) << "no " << next;
  }
  ASSERT_TRUE(Server.Xdotool({"key", "Return"}));
  page = Server.SettledPicture(
      [&](const TPicture &shown) {
        return !(shown == welcome) && ShowsWizardPicture(shown, welcome, picture);
      },
      WineStart);
  ASSERT_TRUE(ShowsWizardPicture(page, welcome, picture)) << "no last page after the installation";
  ASSERT_TRUE(Server.Xdotool({"key", "Return"}));
  EXPECT_TRUE(setup.WaitForExit(WineExit)) << "Finish did not end the installer";
  EXPECT_EQ(setup.Outcome(), "exit code 0");

  EXPECT_NE(Server.WaitForTopWindowOfClass("earth-demo.exe", WineStart), 0u)
      << "Finish did not start the demo";
  EXPECT_TRUE(ShowsFrame(Server.SettledPicture(ShowsFrame, WineStart)))
      << "the demo shows nothing: not started in its folder, where data\\ is?";
  ASSERT_TRUE(Server.Xdotool({"key", "Escape"}));
  EXPECT_TRUE(Wine.WaitUntilIdle(WineExit)) << "Esc did not end the demo";
}

} // namespace
