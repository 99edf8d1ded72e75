// The Windows installer under Wine: it installs silently what the zip holds, registers the program
// for Add or Remove Programs, puts a Start-menu shortcut that starts the demo in its folder, and
// its uninstaller takes away every trace of it.

#include "earth_view.h"
#include "shell_link.h"
#include "wine_prefix.h"
#include "work_dir.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr auto WineStart = 60s;
constexpr auto WineExit = 30s;
const std::string UninstallKey =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\earth-demo";
const std::string InstallFolder = "C:\\Program Files\\earth-demo";
const std::string Shortcut =
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Earth Demo.lnk";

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

  TToolResult QueryUninstallKey() {
    return RunTool(Wine.Command({"reg", "query", UninstallKey}), Server.Name(), Wine.Environment(),
                   WineStart);
  }

  TXServer Server{800, 600};
  TWinePrefix Wine;
};

TEST_F(WindowsInstaller, InstallsSilentlyStartsFromItsShortcutAndUninstallsWithoutTrace) {
  const std::vector<std::string> before = Wine.DriveContents();

  ASSERT_EQ(RunToEnd({INSTALLER, "/S"}), "exit code 0");
  ASSERT_TRUE(Wine.WaitUntilIdle(WineExit));
  TWorkDir package(PACKAGE_ZIP, PACKAGE_NAME);
  ASSERT_FALSE(package.Path().empty()) << "cannot unpack " PACKAGE_ZIP;
  std::map<std::string, std::string> installed = FilesBelow(Wine.UnixPath(InstallFolder));
  EXPECT_EQ(installed.erase("uninstall.exe"), 1u) << "no uninstaller";
  EXPECT_TRUE(installed == FilesBelow(package.Path()))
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

  const TShellLink link = ReadShellLink(ReadFile(Wine.UnixPath(Shortcut)));
  EXPECT_EQ(link.Target, InstallFolder + "\\earth-demo.exe");
  EXPECT_EQ(link.WorkingFolder, InstallFolder);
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

  // The uninstaller runs a copy of itself from the temporary folder, which it leaves for the next
  // start of Windows to remove; Wine does that when a prefix's server starts, as with reg below.
  EXPECT_EQ(RunToEnd({uninstaller, "/S"}), "exit code 0");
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

} // namespace
