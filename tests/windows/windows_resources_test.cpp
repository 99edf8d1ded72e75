// What Explorer shows of the Windows program and its installer, read back from the built files
// with Debian's tools: the icon group (wrestool, of icoutils), the version (the cross binutils'
// windres, which writes a module's resources out as a resource script) and the application
// manifest (wrestool).

#include "process.h"
#include "work_dir.h"

#include "test_files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <vector>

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

// One image of an icon file: its size and the opacity of each of its pixels, top row first; no
// pixels when the image has no alpha channel.
struct TIconImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Alpha;
};

uint32_t LittleEndian(const std::string &bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count && at + i < bytes.size(); ++i)
    value |= uint32_t(uint8_t(bytes[at + i])) << 8 * i;
  return value;
}

// A PNG image of an icon, decoded with libpng.
TIconImage PngIconImage(const std::string &png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  TIconImage icon;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
    return icon;
  const bool hasAlpha = image.format & PNG_FORMAT_FLAG_ALPHA;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) || !hasAlpha)
    return icon;
  icon.Width = int(image.width);
  icon.Height = int(image.height);
  for (size_t i = 3; i < rgba.size(); i += 4)
    icon.Alpha.push_back(rgba[i]);
  return icon;
}

// A bitmap image of an icon: a BITMAPINFOHEADER (its height counts the mask below the colours
// too), then the rows bottom up; only 32 bits per pixel carry alpha, in each pixel's fourth byte.
TIconImage BitmapIconImage(const std::string &bitmap) {
  TIconImage icon;
  const int width = int(LittleEndian(bitmap, 4, 4)), height = int(LittleEndian(bitmap, 8, 4)) / 2;
  const size_t header = LittleEndian(bitmap, 0, 4);
  if (LittleEndian(bitmap, 14, 2) != 32 || header + size_t(width) * height * 4 > bitmap.size())
    return icon;
  icon.Width = width;
  icon.Height = height;
  for (int row = height - 1; row >= 0; --row)
    for (int x = 0; x < width; ++x)
      icon.Alpha.push_back(uint8_t(bitmap[header + (size_t(row) * width + x) * 4 + 3]));
  return icon;
}

std::vector<TIconImage> IconImages(const std::string &icon) {
  std::vector<TIconImage> images;
  const size_t count = LittleEndian(icon, 4, 2);
  for (size_t entry = 6; entry < 6 + 16 * count && entry + 16 <= icon.size(); entry += 16) {
    const std::string data =
        icon.substr(LittleEndian(icon, entry + 12, 4), LittleEndian(icon, entry + 8, 4));
    images.push_back(data.compare(0, 4, "\x89PNG") == 0 ? PngIconImage(data)
                                                        : BitmapIconImage(data));
  }
  return images;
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

// Each image shows the globe alone: transparent in its corners, outside the globe, and opaque in
// its middle.
TEST_F(WindowsResources, IconIsTransparentOutsideTheGlobeAtEverySize) {
  const std::vector<TIconImage> images = IconImages(IconGroup(Program, "1"));
  ASSERT_FALSE(images.empty()) << "earth-demo.exe has no icon";
  for (const TIconImage &image : images) {
    SCOPED_TRACE(std::to_string(image.Width) + " pixels");
    ASSERT_FALSE(image.Alpha.empty()) << "an image without an alpha channel";
    const auto alpha = [&](int x, int y) { return int(image.Alpha[size_t(y) * image.Width + x]); };
    const int last = image.Width - 1, bottom = image.Height - 1;
    for (const auto &[x, y] : {std::pair{0, 0}, {last, 0}, {0, bottom}, {last, bottom}})
      EXPECT_EQ(alpha(x, y), 0) << "corner " << x << ", " << y;
    EXPECT_EQ(alpha(image.Width / 2, image.Height / 2), 255) << "the middle";
  }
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

// What the elevation prompt and Explorer show of uninstall.exe, and of the installer.
TEST_F(WindowsResources, UninstallerAndInstallerTellWhatTheyAre) {
  const std::string uninstaller = WINDOWS_BUILD_DIR "/installer-lists/uninstall.exe";
  EXPECT_TRUE(IconGroup(uninstaller, "1") == IconGroup(Program, "1"))
      << "uninstall.exe does not show the program's icon";
  std::map<std::string, std::string> values = VersionValues(uninstaller);
  EXPECT_EQ(values["FileDescription"], "Earth Demo Uninstall");
  EXPECT_EQ(values["OriginalFilename"], "uninstall.exe");
  EXPECT_EQ(values["ProductName"], "Earth Demo");
  EXPECT_EQ(values["ProductVersion"], VERSION);

  const std::regex copyright("Copyright \\(c\\) [0-9]{4} The earth-demo developers");
  const std::map<std::string, std::string> setup = VersionValues(INSTALLER);
  EXPECT_TRUE(
      std::regex_match(setup.count("LegalCopyright") ? setup.at("LegalCopyright") : "", copyright))
      << "the installer's LegalCopyright has no year";
  EXPECT_TRUE(
      std::regex_search(RawResource(INSTALLER, "24", "1"), std::regex(">\\s*true\\s*</dpiAware>")))
      << "the installer is not DPI-aware";
}

// Installing and uninstalling for the current user alone needs no administrator: the setup and
// uninstall.exe ask for elevation only when the account is an administrator's.
TEST_F(WindowsResources, InstallerAndUninstallerRequireNoAdministrator) {
  for (const std::string module : {INSTALLER, WINDOWS_BUILD_DIR "/installer-lists/uninstall.exe"}) {
    const std::string manifest = RawResource(module, "24", "1");
    EXPECT_NE(manifest.find("level=\"highestAvailable\""), std::string::npos)
        << module << ": " << manifest;
  }
}

} // namespace
