// The demo's start-up with its five images: a clean run that only Esc ends, and every way an image
// can fail to load, each of which must end the program at once with the one error line.

#include "demo_checks.h"
#include "earth_view.h"
#include "fixture_bytes.h"
#include "process.h"
#include "work_dir.h"
#include "x_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace {

// Start-up (GLUT, the GL context, the images before the failing one) takes about a second on a
// software renderer. A decoder that blocks, loops or allocates gigabytes takes far longer.
constexpr auto FailureTimeout = 10s;

// Runs the demo in dir and expects it to end by itself naming failing, as with a missing image.
void ExpectLoadFailure(const TWorkDir &dir, const std::string &failing) {
  TXServer server(640, 480);
  ASSERT_TRUE(server.Ready()) << server.Error();
  TProcess demo({PROGRAM_PATH}, dir.Path(), server.Name());
  EXPECT_TRUE(demo.WaitForExit(FailureTimeout)) << "the demo did not end";
  EXPECT_EQ(demo.Outcome(), "exit code 1") << "stderr: " << demo.Stderr();
  EXPECT_EQ(demo.Stdout(), ErrorLineFor(failing));
}

// A drag of a fifth of the width to the right, which turns the view by 40 degrees.
std::vector<std::string> DragRight(const TXServer &server) {
  const int y = server.Height() / 2, from = server.Width() / 5, to = 2 * from;
  return {"mousemove", std::to_string(from), std::to_string(y), "mousedown", "1",
          "mousemove", std::to_string(to),   std::to_string(y), "mouseup",   "1"};
}

// Runs the demo in dir and expects it to draw the scene under its title, to go on drawing what
// input asks for, and to end with 0 on Esc.
void ExpectRunUntilEscape(const TWorkDir &dir) {
  TXServer server(800, 600);
  ASSERT_TRUE(server.Ready()) << server.Error();
  TProcess demo({PROGRAM_PATH}, dir.Path(), server.Name());
  const TWindow window = server.WaitForTopWindow(10s);
  ASSERT_NE(window, 0u) << "no window; the demo: " << demo.Outcome() << ", " << demo.Stdout();
  const TPicture first = server.SettledPicture(ShowsFrame);
  ASSERT_TRUE(ShowsFrame(first)) << "the scene was never drawn";
  EXPECT_EQ(server.ShownProperty(window, "_NET_WM_NAME").Text, ProgramTitle);
  EXPECT_EQ(server.ShownProperty(window, "WM_NAME").Text, ProgramTitle);
  ASSERT_TRUE(server.Xdotool(DragRight(server)));
  const TPicture turned = server.SettledPicture(
      [&](const TPicture &picture) { return CountDifferentPixels(picture, first) > 0; });
  EXPECT_GT(CountDifferentPixels(turned, first), 0) << "a drag did not turn the view";
  ASSERT_TRUE(demo.Running()) << demo.Outcome() << ", " << demo.Stdout();
  ASSERT_TRUE(server.Xdotool({"key", "Escape"}));
  EXPECT_TRUE(demo.WaitForExit(5s)) << "Esc did not end the demo";
  EXPECT_EQ(demo.Outcome(), "exit code 0") << "stderr: " << demo.Stderr();
  EXPECT_EQ(demo.Stdout(), "");
}

TEST(EarthDemoImages, AllPresentRunsWithProgramTitleUntilEscapeWritingNothing) {
  ExpectRunUntilEscape(TWorkDir());
}

struct TMissingCase {
  std::vector<std::string> Missing;
  std::string Named;
};

void PrintTo(const TMissingCase &missing, std::ostream *out) {
  for (const std::string &image : missing.Missing)
    *out << image << " ";
  *out << "missing";
}

class EarthDemoMissingImages : public ::testing::TestWithParam<TMissingCase> {};

TEST_P(EarthDemoMissingImages, NameTheFirstInLoadOrderAndEndWithOne) {
  TWorkDir dir;
  for (const std::string &image : GetParam().Missing)
    dir.Remove(image);
  ExpectLoadFailure(dir, GetParam().Named);
}

std::string NameOfCase(const TMissingCase &missing) {
  std::string name;
  for (const std::string &image : missing.Missing)
    name += (name.empty() ? "" : "And") + image.substr(0, image.find('.'));
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarthDemoMissingImages,
    ::testing::Values(TMissingCase{{"atmosphere.png"}, "atmosphere.png"},
                      TMissingCase{{"earth.jpg"}, "earth.jpg"},
                      TMissingCase{{"sun.png"}, "sun.png"},
                      TMissingCase{{"shine.png"}, "shine.png"},
                      TMissingCase{{"sky.tga"}, "sky.tga"},
                      TMissingCase{{"sky.tga", "earth.jpg", "shine.png"}, "earth.jpg"},
                      TMissingCase{{"shine.png", "sun.png"}, "sun.png"},
                      TMissingCase{{"sky.tga", "atmosphere.png"}, "atmosphere.png"}),
    [](const auto &info) { return NameOfCase(info.param); });

// The atmosphere image with its IHDR claiming width x height, under a correct CRC, so that the
// size is the file's only fault.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = RepositoryImage("atmosphere.png");
  // Signature (8), IHDR length (4), type (4) at 12, data (13) at 16, CRC at 29.
  PutBe32(png, 16, width);
  PutBe32(png, 20, height);
  PutBe32(png, 29, Crc32(png.data() + 12, 17));
  return png;
}

bool IsFrameHeader(uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xc2;
}

// The earth image cut down to its tables, its frame header (claiming width x height) and the start
// of its scan.
std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height) {
  const std::vector<uint8_t> real = RepositoryImage("earth.jpg");
  std::vector<uint8_t> jpeg{0xff, 0xd8};
  for (size_t at = 2; at + 4 <= real.size();) {
    const uint8_t marker = real[at + 1];
    const size_t end = at + 2 + (size_t(real[at + 2]) << 8 | real[at + 3]);
    const bool scan = marker == 0xda;
    if (marker == 0xdb || marker == 0xc4 || scan || IsFrameHeader(marker)) {
      const size_t keep = scan ? std::min(end + 64, real.size()) : end;
      jpeg.insert(jpeg.end(), real.begin() + long(at), real.begin() + long(keep));
    }
    if (IsFrameHeader(marker)) {
      // Marker (2), length (2), precision (1), then lines and samples per line.
      const size_t frame = jpeg.size() - (end - at);
      jpeg[frame + 5] = uint8_t(height >> 8);
      jpeg[frame + 6] = uint8_t(height);
      jpeg[frame + 7] = uint8_t(width >> 8);
      jpeg[frame + 8] = uint8_t(width);
    }
    if (scan)
      break;
    at = end;
  }
  jpeg.insert(jpeg.end(), {0xff, 0xd9});
  return jpeg;
}

constexpr uint8_t UncompressedTrueColour = 2, RleTrueColour = 10;

std::vector<uint8_t> UncompressedTgaWithOneKiB(uint16_t width, uint16_t height) {
  std::vector<uint8_t> tga = ToBytes(TgaHeader(UncompressedTrueColour, width, height, 24));
  tga.resize(tga.size() + 1024, 0x40);
  return tga;
}

// 40 bytes: the header and a few run packets of 128 pixels each.
std::vector<uint8_t> SmallRleTga(uint16_t width, uint16_t height) {
  std::vector<uint8_t> tga = ToBytes(TgaHeader(RleTrueColour, width, height, 16));
  for (int packet = 0; packet < 7; ++packet)
    tga.insert(tga.end(), {0xff, 0x1f, 0x7c});
  tga.push_back(0x00);
  return tga;
}

std::vector<uint8_t> Prefix(const std::string &image, size_t size) {
  std::vector<uint8_t> bytes = RepositoryImage(image);
  bytes.resize(std::min(size, bytes.size()));
  return bytes;
}

std::vector<uint8_t> RandomBytes(size_t size) {
  std::mt19937 random(20240601);
  std::vector<uint8_t> bytes(size);
  for (uint8_t &byte : bytes)
    byte = uint8_t(random());
  return bytes;
}

// A 512x256 sky with 8-bit indices into a map of 64 24-bit entries (blue-grey shades): type 1
// holds the indices as they are, type 9 as runs of eight.
std::vector<uint8_t> ColourMappedTga(uint8_t imageType) {
  constexpr uint16_t Width = 512, Height = 256, Entries = 64;
  std::vector<uint8_t> tga = ToBytes(TgaHeader(imageType, Width, Height, 8));
  tga[1] = 1; // a colour map: entries 0 to 63, 24 bits each
  tga[5] = uint8_t(Entries);
  tga[7] = 24;
  for (unsigned entry = 0; entry < Entries; ++entry)
    tga.insert(tga.end(), {uint8_t(entry * 4), uint8_t(entry * 3), uint8_t(entry * 2)});
  for (unsigned y = 0; y < Height; ++y)
    for (unsigned x = 0; x < Width; x += 8) {
      const uint8_t index = uint8_t((x / 8 + y / 8) % Entries);
      if (imageType == 9)
        tga.insert(tga.end(), {0x87, index});
      else
        tga.insert(tga.end(), 8, index);
    }
  return tga;
}

// A 256x128 CMYK JPEG as libjpeg writes it, with the Adobe marker that names its colour space.
std::vector<uint8_t> CmykJpeg() {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 256;
  info.image_height = 128;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(256 * 4);
  for (unsigned y = 0; y < 128; ++y) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = JSAMPLE(i * 7 + y);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> jpeg(buffer, buffer + size);
  std::free(buffer);
  return jpeg;
}

// Entropy-coded bits, most significant first, with a zero stuffed after each 0xff byte.
class TBitWriter {
public:
  void Put(uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) {
      Byte = uint8_t(Byte << 1 | (value >> i & 1));
      if (++Count == 8) {
        Bytes.push_back(Byte);
        if (Byte == 0xff)
          Bytes.push_back(0);
        Byte = 0;
        Count = 0;
      }
    }
  }
  std::vector<uint8_t> Finish() { // padded with ones
    if (Count)
      Put((1u << (8 - Count)) - 1, 8 - Count);
    return Bytes;
  }

private:
  std::vector<uint8_t> Bytes;
  uint8_t Byte = 0;
  int Count = 0;
};

void AppendSegment(std::vector<uint8_t> &jpeg, uint8_t marker, const std::vector<uint8_t> &data) {
  jpeg.insert(jpeg.end(),
              {0xff, marker, uint8_t((data.size() + 2) >> 8), uint8_t(data.size() + 2)});
  jpeg.insert(jpeg.end(), data.begin(), data.end());
}

// A progressive 8192x8192 grey JPEG of 2000 scans, 270 KB: a DC scan, then AC scans whose every
// block ends at once, in end-of-band runs of 32767 blocks. DevIL takes 24 s to decode it.
std::vector<uint8_t> ManyScanJpeg() {
  constexpr uint32_t Side = 8192, Blocks = Side / 8 * (Side / 8), Scans = 2000;
  std::vector<uint8_t> jpeg = {0xff, 0xd8};
  std::vector<uint8_t> table(65, 1);
  table[0] = 0;
  AppendSegment(jpeg, 0xdb, table);
  AppendSegment(jpeg, 0xc2, {8, Side >> 8, 0, Side >> 8, 0, 1, 1, 0x11, 0});
  // DC: one 1-bit code for a difference of 0. AC: '0' for EOB14 (32767 blocks with 14 extra
  // bits of ones), '10' for EOB5 (32 blocks with 5 extra bits of zeros).
  std::vector<uint8_t> dc(17, 0), ac(17, 0);
  dc[1] = ac[1] = ac[2] = 1;
  dc.push_back(0);
  ac[0] = 0x10;
  ac.insert(ac.end(), {0xe0, 0x50});
  AppendSegment(jpeg, 0xc4, dc);
  AppendSegment(jpeg, 0xc4, ac);
  TBitWriter dcBits;
  for (uint32_t block = 0; block < Blocks; ++block)
    dcBits.Put(0, 1);
  AppendSegment(jpeg, 0xda, {1, 1, 0, 0, 0, 0});
  const std::vector<uint8_t> dcData = dcBits.Finish();
  jpeg.insert(jpeg.end(), dcData.begin(), dcData.end());
  TBitWriter acBits;
  for (uint32_t left = Blocks; left >= 32;)
    if (left >= 32767) {
      acBits.Put(0, 1);
      acBits.Put(0x3fff, 14);
      left -= 32767;
    } else {
      acBits.Put(2, 2);
      acBits.Put(0, 5);
      left -= 32;
    }
  const std::vector<uint8_t> acData = acBits.Finish();
  for (uint32_t scan = 1; scan < Scans; ++scan) {
    const uint8_t band = uint8_t(1 + scan % 63);
    AppendSegment(jpeg, 0xda, {1, 1, 0, band, band, 0});
    jpeg.insert(jpeg.end(), acData.begin(), acData.end());
  }
  jpeg.insert(jpeg.end(), {0xff, 0xd9});
  return jpeg;
}

// The earth image with its EOI replaced by a COM marker and the segment's two length bytes: the
// file ends in a segment after the scan data.
std::vector<uint8_t> JpegEndingInCommentLength() {
  std::vector<uint8_t> jpeg = RepositoryImage("earth.jpg");
  jpeg.resize(jpeg.size() - 2);
  jpeg.insert(jpeg.end(), {0xff, 0xfe, 0x00, 0x10});
  return jpeg;
}

// A 1x1 colour-mapped TGA whose colour map has 32768 24-bit entries, all there (98 KB).
std::vector<uint8_t> TgaWithColourMapOf32768() {
  std::vector<uint8_t> tga = ToBytes(TgaHeader(1, 1, 1, 8));
  tga[1] = 1;
  tga[6] = 0x80; // 32768 entries, from entry 0
  tga[7] = 24;
  tga.resize(tga.size() + 32768 * 3 + 1, 0x40);
  tga.back() = 0;
  return tga;
}

// A 4x4 palette PNG whose PLTE has one entry and whose pixels index 0 to 3: the image data in
// one stored deflate block.
std::vector<uint8_t> PngWithIndicesPastPlte() {
  std::string rows;
  for (int y = 0; y < 4; ++y)
    rows += std::string{0, 0, 1, 2, 3}; // filter type none, then the indices
  return ToBytes(PngSignature + PngChunk("IHDR", Be32(4) + Be32(4) + std::string{8, 3, 0, 0, 0}) +
                 PngChunk("PLTE", "\xff\xc0\x40") + PngChunk("IDAT", ZlibStored(rows)) +
                 PngChunk("IEND", ""));
}

// A PNG of width x height zero pixels, 8 or 16 bits a sample, of the colour type, with the given
// chunks (type and data) before its image data.
std::vector<uint8_t> ZeroPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                             const std::vector<std::pair<std::string, std::string>> &chunks) {
  std::string png = PngSignature + PngChunk("IHDR", Be32(width) + Be32(height) + char(depth) +
                                                        char(colourType) + std::string(3, '\0'));
  for (const auto &[type, data] : chunks)
    png += PngChunk(type, data);
  const uint64_t channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
  png += PngChunk("IDAT", ZlibZeros((1 + width * channels * depth / 8) * uint64_t(height)));
  return ToBytes(png + PngChunk("IEND", ""));
}

// 16384x12147 palette indices with tRNS, 1.3 MB: DevIL's indices, ILUT's RGBA copy and the
// texture together took 1.8 GB.
std::vector<uint8_t> LargePalettePngWithTransparency() {
  return ZeroPng(16384, 12147, 8, 3,
                 {{"PLTE", std::string(3 * 256, '\x40')}, {"tRNS", std::string(256, '\x80')}});
}

// 16384x12276 16-bit RGBA, 10 MB: DevIL's image and ILUT's flipped copy took 3.2 GB.
std::vector<uint8_t> Large16BitRgbaPng() {
  return ZeroPng(16384, 12276, 16, 6, {});
}

// 16384x12150 run-length encoded indices into a map of 256 32-bit entries, 3.1 MB: DevIL's
// indices, ILUT's RGBA copy and the texture together took 1.8 GB.
std::vector<uint8_t> LargeColourMappedRleTga() {
  constexpr uint16_t Width = 16384, Height = 12150;
  std::vector<uint8_t> tga = ToBytes(TgaHeader(9, Width, Height, 8));
  tga[1] = 1;
  tga[6] = 1; // 256 entries
  tga[7] = 32;
  tga.resize(tga.size() + 256 * 4, 0x40);
  for (uint64_t packet = 0; packet < uint64_t(Width) * Height / 128; ++packet)
    tga.insert(tga.end(), {0xff, 0x00});
  return tga;
}

// The atmosphere image with an empty iTXt chunk after its IHDR.
std::vector<uint8_t> PngWithEmptyItxt() {
  constexpr size_t AfterIhdr = 8 + 25;
  std::vector<uint8_t> png = RepositoryImage("atmosphere.png");
  const std::string chunk = PngChunk("iTXt", "");
  png.insert(png.begin() + AfterIhdr, chunk.begin(), chunk.end());
  return png;
}

using TMakeBadImage = std::function<void(const TWorkDir &, const std::string &image)>;

TMakeBadImage WriteBytes(std::function<std::vector<uint8_t>()> bytes) {
  return [bytes](const TWorkDir &dir, const std::string &image) { dir.Write(image, bytes()); };
}

struct TBadImageCase {
  const char *Name;
  const char *Image;
  TMakeBadImage Make;
};

void PrintTo(const TBadImageCase &bad, std::ostream *out) {
  *out << bad.Name << " as " << bad.Image;
}

class EarthDemoBadImages : public ::testing::TestWithParam<TBadImageCase> {};

TEST_P(EarthDemoBadImages, FailPromptlyLikeMissingOnes) {
  TWorkDir dir;
  GetParam().Make(dir, GetParam().Image);
  ExpectLoadFailure(dir, GetParam().Image);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarthDemoBadImages,
    ::testing::Values(
        TBadImageCase{"Fifo", "atmosphere.png",
                      [](const TWorkDir &dir, const std::string &image) {
                        dir.Remove(image);
                        ASSERT_EQ(mkfifo(dir.DataFile(image).c_str(), 0644), 0);
                      }},
        TBadImageCase{"EmptyFile", "earth.jpg", WriteBytes([] { return std::vector<uint8_t>(); })},
        TBadImageCase{"Directory", "sun.png",
                      [](const TWorkDir &dir, const std::string &image) {
                        dir.Remove(image);
                        std::filesystem::create_directory(dir.DataFile(image));
                      }},
        TBadImageCase{"RandomBytes", "shine.png", WriteBytes([] { return RandomBytes(4096); })},
        TBadImageCase{"LinkToDevZero", "sky.tga",
                      [](const TWorkDir &dir, const std::string &image) {
                        dir.Remove(image);
                        std::filesystem::create_symlink("/dev/zero", dir.DataFile(image));
                      }},
        TBadImageCase{"PngCutAfter80Bytes", "sun.png",
                      WriteBytes([] { return Prefix("sun.png", 80); })},
        TBadImageCase{"JpegOf60000Squared", "earth.jpg",
                      WriteBytes([] { return JpegClaiming(60000, 60000); })},
        TBadImageCase{"TgaOf32768SquaredWithOneKiB", "sky.tga",
                      WriteBytes([] { return UncompressedTgaWithOneKiB(32768, 32768); })},
        TBadImageCase{"TgaOf60000SquaredWithOneKiB", "sky.tga",
                      WriteBytes([] { return UncompressedTgaWithOneKiB(60000, 60000); })},
        TBadImageCase{"PngOf32768By32769", "shine.png",
                      WriteBytes([] { return PngClaiming(32768, 32769); })},
        TBadImageCase{"RleTga16BitOf65535By33023", "sky.tga",
                      WriteBytes([] { return SmallRleTga(65535, 33023); })},
        TBadImageCase{"TgaCutHalfwayThroughPixels", "sky.tga", WriteBytes([] {
                        return Prefix("sky.tga", 18 + RepositoryImage("sky.tga").size() / 2);
                      })},
        TBadImageCase{"CmykJpeg", "earth.jpg", WriteBytes(CmykJpeg)},
        TBadImageCase{"ProgressiveJpegOf2000Scans", "earth.jpg", WriteBytes(ManyScanJpeg)},
        TBadImageCase{"JpegEndingInCommentLengthAfterScan", "earth.jpg",
                      WriteBytes(JpegEndingInCommentLength)},
        TBadImageCase{"TgaWithColourMapOf32768", "sky.tga", WriteBytes(TgaWithColourMapOf32768)},
        TBadImageCase{"PngWithIndicesPastPlte", "sun.png", WriteBytes(PngWithIndicesPastPlte)},
        TBadImageCase{"LargePalettePngWithTransparency", "atmosphere.png",
                      WriteBytes(LargePalettePngWithTransparency)},
        TBadImageCase{"Large16BitRgbaPng", "atmosphere.png", WriteBytes(Large16BitRgbaPng)},
        TBadImageCase{"LargeColourMappedRleTga", "sky.tga", WriteBytes(LargeColourMappedRleTga)}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- Holes a second fuzzer and a hand search found: small files the check must refuse, which
// DevIL loads wrongly (a texture without its transparency) or at a cost far past the budget
// (1.67 GiB for 106 bytes).

// A 2x1 RGB PNG with a suggested palette and a tRNS key matching its first pixel.
std::vector<uint8_t> RgbPngWithSuggestedPaletteAndTrns() {
  const std::string row = {0, 0x10, 0x20, 0x30, char(0x80), char(0x80), char(0x80)};
  return ToBytes(PngSignature + PngChunk("IHDR", Be32(2) + Be32(1) + std::string{8, 2, 0, 0, 0}) +
                 PngChunk("PLTE", "\xff\xc0\x40") +
                 PngChunk("tRNS", std::string{0, 0x10, 0, 0x20, 0, 0x30}) +
                 PngChunk("IDAT", ZlibStored(row)) + PngChunk("IEND", ""));
}

// An arithmetic-coded progressive JPEG of 16384x11600 with only its DC scan: libjpeg keeps all
// its coefficients, 1.1 GiB, beside DevIL's 544 MiB image.
std::vector<uint8_t> OneScanJpegKeepingItsCoefficients() {
  std::vector<uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xdb, 0, 67, 0};
  jpeg.resize(jpeg.size() + 64, 1);
  jpeg.insert(jpeg.end(), {0xff, 0xca, 0, 17, 8, 0x2d, 0x50, 0x40, 0, 3});
  for (uint8_t id = 1; id <= 3; ++id)
    jpeg.insert(jpeg.end(), {id, 0x11, 0});
  jpeg.insert(jpeg.end(), {0xff, 0xda, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0xff, 0xd9});
  return jpeg;
}

// ---- Files just past what the budget allows by what DevIL spends on a PNG's chunks before its
// image data and on a JPEG's coded bytes, each of which DevIL would take seconds or gigabytes on.
// The zeros in them are holes in sparse files, which cost neither disk nor time to write; the
// check reads them, so the error line comes within the failure timeout only if the check's own
// walk is cheap.

// Pieces of a file: the bytes, written after a hole of Hole zero bytes.
struct TPiece {
  uint64_t Hole;
  std::string Bytes;
};

TMakeBadImage WriteSparse(std::function<std::vector<TPiece>()> pieces) {
  return [pieces](const TWorkDir &dir, const std::string &image) {
    std::ofstream file(dir.DataFile(image), std::ios::binary | std::ios::trunc);
    uint64_t offset = 0;
    for (const TPiece &piece : pieces()) {
      offset += piece.Hole;
      file.seekp(std::streamoff(offset));
      file << piece.Bytes;
      offset += piece.Bytes.size();
    }
    ASSERT_TRUE(file.good()) << image;
  };
}

// A 16x16 RGBA PNG with n chunks of the type, each of 8,000,000 zero bytes (the most the check
// takes in one chunk), before its image data.
std::vector<TPiece> PngWithZeroChunks(const std::string &type, int n) {
  constexpr uint32_t Length = 8'000'000;
  const std::string head = Be32(Length) + type;
  const std::string crc = Be32(Crc32(type + std::string(Length, '\0')));
  const std::vector<uint8_t> png = ZeroPng(16, 16, 8, 6, {});
  const std::string bytes(png.begin(), png.end());
  const size_t idat = bytes.find("IDAT") - 4;
  std::vector<TPiece> pieces = {{0, bytes.substr(0, idat) + head}};
  for (int i = 1; i < n; ++i)
    pieces.push_back({Length, crc + head});
  pieces.push_back({Length, crc + bytes.substr(idat)});
  return pieces;
}

// The earth image with 570 MB of zeros before its EOI: libjpeg reads every byte of coded data.
std::vector<TPiece> JpegWithZeroCodedBytes() {
  const std::vector<uint8_t> jpeg = RepositoryImage("earth.jpg");
  return {{0, std::string(jpeg.begin(), jpeg.end() - 2)}, {570'000'000, "\xff\xd9"}};
}

// tIME chunks past the most the check takes before the image data, 1.2 MB.
std::vector<uint8_t> PngWithTooManyChunks() {
  return ZeroPng(16, 16, 8, 6,
                 std::vector<std::pair<std::string, std::string>>(
                     65536, {"tIME", Be16(2026) + std::string{12, 21, 17, 0, 0}}));
}

INSTANTIATE_TEST_SUITE_P(
    ChargedChunksAndBytes, EarthDemoBadImages,
    ::testing::Values(
        // Held five times over (one sPLT of 420 MB took 1.8 GiB): 1.4 GB.
        TBadImageCase{"PngWithSuggestedPalettesPastThePeak", "atmosphere.png",
                      WriteSparse([] { return PngWithZeroChunks("sPLT", 35); })},
        // Charged twice, as an eXIf is held (a text once): 1.36 GB.
        TBadImageCase{"PngWithTextsPastThePeak", "atmosphere.png",
                      WriteSparse([] { return PngWithZeroChunks("tEXt", 85); })},
        // Read a byte at a time, 31-43 ns a byte: 160 MB, over 9 s at the model's 58 ns.
        TBadImageCase{"PngWithExifsPastTheTime", "atmosphere.png",
                      WriteSparse([] { return PngWithZeroChunks("eXIf", 20); })},
        TBadImageCase{"PngWithTooManyChunksBeforeItsImageData", "atmosphere.png",
                      WriteBytes(PngWithTooManyChunks)},
        // About 11 ns a coded byte measured, 16 charged: over 9 s.
        TBadImageCase{"JpegWithCodedBytesPastTheTime", "earth.jpg",
                      WriteSparse(JpegWithZeroCodedBytes)}),
    [](const auto &info) { return std::string(info.param.Name); });

INSTANTIATE_TEST_SUITE_P(
    CheckHoles, EarthDemoBadImages,
    ::testing::Values(TBadImageCase{"RgbPngWithSuggestedPaletteAndTrns", "shine.png",
                                    WriteBytes(RgbPngWithSuggestedPaletteAndTrns)},
                      TBadImageCase{"OneScanJpegKeepingItsCoefficients", "earth.jpg",
                                    WriteBytes(OneScanJpegKeepingItsCoefficients)}),
    [](const auto &info) { return std::string(info.param.Name); });

struct TGoodImageCase {
  const char *Name;
  const char *Image;
  std::function<std::vector<uint8_t>()> Bytes;
};

void PrintTo(const TGoodImageCase &good, std::ostream *out) {
  *out << good.Name << " as " << good.Image;
}

class EarthDemoOwnImages : public ::testing::TestWithParam<TGoodImageCase> {};

TEST_P(EarthDemoOwnImages, RunUntilEscape) {
  TWorkDir dir;
  dir.Write(GetParam().Image, GetParam().Bytes());
  ExpectRunUntilEscape(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, EarthDemoOwnImages,
                         ::testing::Values(TGoodImageCase{"ColourMappedTga", "sky.tga",
                                                          [] { return ColourMappedTga(1); }},
                                           TGoodImageCase{"ColourMappedRleTga", "sky.tga",
                                                          [] { return ColourMappedTga(9); }},
                                           TGoodImageCase{"PngWithEmptyItxt", "atmosphere.png",
                                                          PngWithEmptyItxt}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
