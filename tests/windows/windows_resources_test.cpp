// What Explorer shows of the Windows program and its installer, read back from the built files
// with Debian's tools: the icon group (wrestool, of icoutils), the version (the cross binutils'
// windres, which writes a module's resources out as a resource script) and the application
// manifest (wrestool).

#include "process.h"
#include "work_dir.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <set>

namespace {

// The icon group of that name in a module as an icon file with the group's images, as wrestool
// extracts it; "" when the module has none.
std::string IconGroup(const std::string &module, const std::string &name) {
  return RunTool({WRESTOOL, "--extract", "--type=14", "--name=" + name, module}, "").Stdout;
}

// The bytes of the resource of type and name in a module; "" when it has none.
std::string RawResource(const std::string &module, const std::string &type,
                        const std::string &name) {
  return RunTool({WRESTOOL, "--extract", "--raw", "--type=" + type, "--name=" + name, module}, "")
      .Stdout;
}

// The square sizes of the images of an icon file, as its directory lists them (0 stands for 256).
std::multiset<int> IconSizes(const std::string &icon) {
  const auto byte = [&](size_t at) { return at < icon.size() ? uint8_t(icon[at]) : 0; };
  std::multiset<int> sizes;
  const size_t count = byte(4) | byte(5) << 8;
  for (size_t entry = 6; entry < 6 + 16 * count && entry + 16 <= icon.size(); entry += 16) {
    const int width = byte(entry) ? byte(entry) : 256,
              height = byte(entry + 1) ? byte(entry + 1) : 256;
    sizes.insert(width == height ? width : -1);
  }
  return sizes;
}

// The string values of a module's version resource, from windres' resource script: the lines
// VALUE "NAME", "TEXT", and FILEVERSION and PRODUCTVERSION as "1, 2, 3, 0".
std::map<std::string, std::string> VersionValues(const std::string &module) {
  const TToolResult script = RunTool({WINDRES, "--input=" + module, "--output-format=rc"}, "");
  std::map<std::string, std::string> values;
  const std::regex line(
      R"re(\n\s*(?:VALUE "([^"]+)", "([^"]*)"|(FILEVERSION|PRODUCTVERSION) ([0-9, ]+)))re");
  for (std::sregex_iterator match(script.Stdout.begin(), script.Stdout.end(), line), end;
       match != end; ++match)
    values[(*match)[1].matched ? (*match)[1].str() : (*match)[3].str()] =
        (*match)[1].matched ? (*match)[2].str() : (*match)[4].str();
  return values;
}

class WindowsResources : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(Package.Path().empty())
        << "cannot unpack " PACKAGE_ZIP " (scripts/package-windows makes it)";
  }

  const TWorkDir Package{PACKAGE_ZIP, PACKAGE_NAME};
  const std::string Program = Package.Path() + "/earth-demo.exe";
};

TEST_F(WindowsResources, ProgramAndInstallerShowTheOneIconAtTheSizesWindowsUses) {
  const std::string icon = IconGroup(Program, "1");
  ASSERT_FALSE(icon.empty()) << "earth-demo.exe has no icon group 1, which Explorer shows";
  EXPECT_EQ(IconSizes(icon), (std::multiset<int>{16, 32, 48, 256}));
  // NSIS keeps the group of its own installer icon under its own name.
  EXPECT_TRUE(IconGroup(INSTALLER, "103") == icon) << "the installer's icon is not the program's";
}

TEST_F(WindowsResources, ProgramTellsItsNameVersionAndCopyright) {
  const std::string version = VERSION;
  const std::string numbers = std::regex_replace(version, std::regex("\\."), ", ") + ", 0";
  const std::map<std::string, std::string> expected{{"ProductName", "Earth Demo"},
                                                    {"FileDescription", "Earth Demo"},
                                                    {"FileVersion", version},
                                                    {"ProductVersion", version},
                                                    {"OriginalFilename", "earth-demo.exe"},
                                                    {"FILEVERSION", numbers},
                                                    {"PRODUCTVERSION", numbers}};
  std::map<std::string, std::string> values = VersionValues(Program);
  for (const auto &[name, value] : expected)
    EXPECT_EQ(values[name], value) << name;
  EXPECT_TRUE(std::regex_match(values["LegalCopyright"],
                               std::regex("Copyright \\(c\\) [0-9]{4} The earth-demo developers")))
      << "LegalCopyright: " << values["LegalCopyright"];
}

TEST_F(WindowsResources, ProgramManifestNamesTheSupportedSystemsAndDpiAwareness) {
  const std::string manifest = RawResource(Program, "24", "1");
  ASSERT_FALSE(manifest.empty()) << "earth-demo.exe has no application manifest (type 24, id 1)";
  const std::map<std::string, std::string> systems{
      {"Windows 10 and 11", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"},
      {"Windows 8.1", "1f676c76-80e1-4239-95bb-83d0f6d0da78"},
      {"Windows 8", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38"},
      {"Windows 7", "35138b9a-5d96-4fbd-8e2d-a2440225f93a"}};
  for (const auto &[system, id] : systems)
    EXPECT_NE(manifest.find("<supportedOS Id=\"{" + id + "}\"/>"), std::string::npos) << system;
  EXPECT_TRUE(std::regex_search(manifest, std::regex(">\\s*PerMonitorV2\\b[^<]*</dpiAwareness>")))
      << "no per-monitor DPI awareness for Windows 10 1607 and later";
  EXPECT_TRUE(std::regex_search(manifest, std::regex(">\\s*true/pm\\s*</dpiAware>")))
      << "no DPI awareness for older Windows";
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
}

} // namespace
