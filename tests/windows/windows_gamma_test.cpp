// A PNG with a gAMA chunk draws on Windows what it draws on Linux. The Linux program's DevIL
// ignores the chunk; the Windows build's DevIL would correct such a file's samples for a display
// gamma of 2.2 unless built without that correction. The atmosphere's texture, which covers the
// Earth in the starting view, is replaced by a grey ramp with and without the chunk: each program
// must draw the same with it as without it, and the two programs the same as each other.

#include "earth_view.h"
#include "fixture_bytes.h"
#include "wine_prefix.h"
#include "work_dir.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr int ScreenWidth = 1024, ScreenHeight = 576;
constexpr auto WineStart = 60s;
const std::string Image = "atmosphere.png";
// The two programs' pictures differ in a few thousand pixels at most (2157 measured with the ramp,
// from rounding, see windows_program_test); a corrected ramp changes about 49 000.
constexpr double DifferentShare = 0.01;

// A 256x16 RGB image whose columns run through every grey level, with a gAMA chunk of the given
// value (gamma times 100000) unless it is 0. Gamma correction moves every level but 0 and 255.
std::vector<uint8_t> GreyRamp(uint32_t gamma) {
  constexpr uint32_t Width = 256, Height = 16;
  std::string rows;
  for (uint32_t y = 0; y < Height; ++y) {
    rows += '\0'; // no filter
    for (uint32_t x = 0; x < Width; ++x)
      rows.append(3, char(x));
  }
  // 8 bits, RGB, deflate, no filter, no interlace
  std::string png = PngSignature + PngChunk("IHDR", Be32(Width) + Be32(Height) +
                                                        std::string("\x08\x02\x00\x00\x00", 5));
  if (gamma != 0)
    png += PngChunk("gAMA", Be32(gamma));
  return ToBytes(png + PngChunk("IDAT", ZlibStored(rows)) + PngChunk("IEND", ""));
}

// The first settled frame of a program in its own folder, on an X server of its own, with the
// grey ramp of that gamma as the atmosphere: the Linux program in a folder of the repository's
// images, or the Windows one in the unpacked package.
TPicture FirstFrame(bool windows, uint32_t gamma) {
  TXServer server(ScreenWidth, ScreenHeight);
  EXPECT_TRUE(server.Ready()) << server.Error();
  const TWorkDir dir = windows ? TWorkDir(PACKAGE_ZIP, PACKAGE_NAME) : TWorkDir();
  EXPECT_FALSE(dir.Path().empty()) << "cannot make the program's folder";
  dir.Write(Image, GreyRamp(gamma));
  if (!windows)
    return TEarthDemoRun(LINUX_PROGRAM, server, dir.Path()).FirstFrame;
  TWinePrefix wine;
  EXPECT_TRUE(wine.Ready()) << wine.Error();
  TEarthDemoRun run(wine.Command({"earth-demo.exe"}), server, dir.Path(), wine.Environment(),
                    WineStart);
  EXPECT_TRUE(ShowsFrame(run.FirstFrame)) << "nothing drawn: " << run.Demo.Outcome();
  return run.FirstFrame;
}

// File gammas for which a correction for a 2.2 display would darken the levels (0.22), brighten
// them (0.67, 1.0) or keep them (1/2.2).
TEST(WindowsGamma, APngWithAGammaChunkDrawsWhatItDrawsOnLinux) {
  const TPicture linuxPlain = FirstFrame(false, 0);
  const TPicture windowsPlain = FirstFrame(true, 0);
  for (uint32_t gamma : {22000u, 67000u, 100000u, 45455u}) {
    SCOPED_TRACE("gAMA " + std::to_string(gamma));
    const TPicture onLinux = FirstFrame(false, gamma);
    const TPicture windows = FirstFrame(true, gamma);
    EXPECT_EQ(CountDifferentPixels(onLinux, linuxPlain), 0)
        << "the chunk changed the Linux picture";
    const int changed = CountDifferentPixels(windows, windowsPlain);
    EXPECT_EQ(changed, 0) << "the chunk changed the Windows picture";
    ASSERT_EQ(windows.Width, onLinux.Width);
    ASSERT_EQ(windows.Height, onLinux.Height);
    const int different = CountDifferentPixels(windows, onLinux);
    EXPECT_LE(different, DifferentShare * windows.Width * windows.Height);
    std::cout << "gAMA " << gamma << ": the chunk changed " << changed
              << " pixels of the Windows picture; " << different
              << " pixels differ from the Linux one" << std::endl;
    SaveShotIfFailed(windows, "windows-gamma-" + std::to_string(gamma));
    SaveShotIfFailed(onLinux, "linux-gamma-" + std::to_string(gamma));
  }
}

} // namespace
