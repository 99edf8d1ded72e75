// A PNG with a gAMA chunk draws on Windows what it draws on Linux. The Linux program's DevIL
// ignores the chunk; the Windows build's DevIL would correct such a file's samples for a display
// gamma of 2.2 unless built without that correction. The atmosphere's texture, which covers the
// Earth in the starting view, is replaced by a grey ramp with and without the chunk: each program
// must draw the same with it as without it, and the two programs the same as each other.

#include "earth_view.h"
#include "png_crc.h"
#include "wine_prefix.h"
#include "work_dir.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr int ScreenWidth = 1024, ScreenHeight = 576;
constexpr auto WineStart = 60s;
const std::string Image = "atmosphere.png";
// The two programs' pictures differ in a few thousand pixels at most (2157 measured with the ramp,
// from rounding, see windows_program_test); a corrected ramp changes about 49 000.
constexpr double DifferentShare = 0.01;

void AppendBe32(std::vector<uint8_t> &bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(uint8_t(value >> shift));
}

void AppendChunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &data) {
  AppendBe32(png, uint32_t(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBe32(png, Crc32(png.data() + start, png.size() - start));
}

// A 256x16 RGB image whose columns run through every grey level, with a gAMA chunk of the given
// value (gamma times 100000) unless it is 0. Gamma correction moves every level but 0 and 255.
std::vector<uint8_t> GreyRamp(uint32_t gamma) {
  constexpr uint32_t Width = 256, Height = 16;
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  AppendBe32(header, Width);
  AppendBe32(header, Height);
  header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
  AppendChunk(png, "IHDR", header);
  if (gamma != 0) {
    std::vector<uint8_t> value;
    AppendBe32(value, gamma);
    AppendChunk(png, "gAMA", value);
  }
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < Height; ++y) {
    rows.push_back(0); // no filter
    for (uint32_t x = 0; x < Width; ++x)
      rows.insert(rows.end(), 3, uint8_t(x));
  }
  uLongf size = compressBound(uLong(rows.size()));
  std::vector<uint8_t> deflated(size);
  EXPECT_EQ(compress(deflated.data(), &size, rows.data(), uLong(rows.size())), Z_OK);
  deflated.resize(size);
  AppendChunk(png, "IDAT", deflated);
  AppendChunk(png, "IEND", {});
  return png;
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

// File gammas where a correction for a 2.2 display would move the levels far (up to 67 at 0.22),
// less (0.67) and not at all (1/2.2).
TEST(WindowsGamma, APngWithAGammaChunkDrawsWhatItDrawsOnLinux) {
  const TPicture linuxPlain = FirstFrame(false, 0);
  const TPicture windowsPlain = FirstFrame(true, 0);
  for (uint32_t gamma : {22000u, 67000u, 45455u}) {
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
