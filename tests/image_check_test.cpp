#include "image_check.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int MaxTexture = 16384;
constexpr uint64_t MiB = uint64_t(1) << 20;

// ---- Fixture bytes, built here rather than copied in.

std::string Be16(unsigned v) {
  return {char(v >> 8), char(v)};
}
std::string Le16(unsigned v) {
  return {char(v), char(v >> 8)};
}
std::string Be32(uint32_t v) {
  return Be16(v >> 16) + Be16(v & 0xffff);
}

uint32_t Crc32(const std::string &bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A zlib stream of n zero bytes: one fixed-Huffman deflate block of a literal 0 followed by copies
// of 258 bytes at distance 1, so that even a large image takes few bytes.
std::string ZlibZeros(uint64_t n) {
  std::string out = "\x78\x01";
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t value, int length) { // deflate packs bits from the low end
    bits |= value << count;
    for (count += length; count >= 8; count -= 8, bits >>= 8)
      out += char(bits & 0xff);
  };
  auto code = [&](uint32_t value, int length) { // Huffman codes go most significant bit first
    for (int i = length - 1; i >= 0; --i)
      put((value >> i) & 1, 1);
  };
  put(1, 1); // the final block
  put(1, 2); // fixed Huffman codes
  for (uint64_t left = n; left > 0;) {
    if (left < n && left >= 258) {
      code(0xc5, 8); // length 258
      code(0, 5);    // distance 1
      left -= 258;
    } else {
      code(0x30, 8); // literal 0
      --left;
    }
  }
  code(0, 7); // end of block
  put(0, 7);  // flush to a byte
  const uint32_t adler = uint32_t(n % 65521) << 16 | 1;
  return out + Be32(adler);
}

std::string PngChunk(const std::string &type, const std::string &data) {
  return Be32(uint32_t(data.size())) + type + data + Be32(Crc32(type + data));
}

// An RGBA PNG of zero pixels with ancillary chunks before its image data; `rows` limits how many
// rows of pixel data it holds.
std::string Png(uint32_t width, uint32_t height, uint32_t rows = UINT32_MAX) {
  const uint64_t rowBytes = 1 + uint64_t(width) * 4;
  const std::string ihdr = Be32(width) + Be32(height) + "\x08\x06" + std::string(3, '\0');
  return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) + PngChunk("gAMA", Be32(45455)) +
         PngChunk("tEXt", std::string("Comment\0", 8) + std::string(60, 'c')) +
         PngChunk("IDAT", ZlibZeros(rowBytes * std::min(rows, height))) + PngChunk("IEND", "");
}

// A three-component JPEG of zero coefficients: baseline for SOF0, progressive (a DC scan, then an
// AC scan per component) for SOF2. Its Huffman tables have one 1-bit code each, so a block costs
// a bit per scan. `blocks` limits how many blocks of data each scan holds.
std::string Jpeg(uint8_t sof, unsigned width, unsigned height, uint64_t blocks = UINT64_MAX) {
  auto segment = [](uint8_t marker, const std::string &data) {
    return std::string{char(0xff), char(marker)} + Be16(unsigned(data.size() + 2)) + data;
  };
  auto scanData = [](uint64_t bits) { // zero bits, padded with ones to a byte
    std::string data(bits / 8, '\0');
    if (bits % 8)
      data += char((1u << (8 - bits % 8)) - 1);
    return data;
  };
  const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + '\0';
  std::string out = "\xff\xd8";
  out += segment(0xe0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  out += segment(0xfe, "made by a test");
  out += segment(0xdb, std::string(1, '\0') + std::string(64, '\x01'));
  out += segment(0xc4, '\x00' + oneCode + '\x10' + oneCode); // DHT before SOF, as allowed
  std::string frame = "\x08" + Be16(height) + Be16(width) + "\x03";
  for (char id = 1; id <= 3; ++id)
    frame += std::string{id, '\x11', '\0'};
  out += segment(sof, frame);
  const uint64_t perComponent =
      std::min<uint64_t>(blocks, uint64_t((width + 7) / 8) * ((height + 7) / 8));
  const std::string allComponents = std::string("\x03\x01\0\x02\0\x03\0", 7);
  if (sof == 0xc2) {
    out += segment(0xda, allComponents + std::string("\0\0\0", 3)) + scanData(3 * perComponent);
    for (char id = 1; id <= 3; ++id)
      out += segment(0xda, std::string{'\x01', id, '\0', '\x01', '\x3f', '\0'}) +
             scanData(perComponent);
  } else {
    out += segment(0xda, allComponents + std::string("\0\x3f\0", 3)) + scanData(6 * perComponent);
  }
  return out + "\xff\xd9";
}

// A TGA of zero pixels: types 2 and 3 uncompressed, 10 and 11 run-length encoded. `dataBytes`
// limits how many bytes of pixel data it holds.
std::string Tga(uint8_t type, uint8_t bitsPerPixel, unsigned width, unsigned height,
                const std::string &id = "", size_t dataBytes = SIZE_MAX) {
  const uint8_t alphaBits = bitsPerPixel == 32 ? 8 : 0;
  std::string out = {char(id.size()), '\0', char(type)};
  out += std::string(9, '\0') + Le16(width) + Le16(height);
  out += {char(bitsPerPixel), char(alphaBits)};
  out += id;
  const size_t pixelBytes = (bitsPerPixel + 7) / 8;
  std::string data;
  for (uint64_t left = uint64_t(width) * height; left > 0 && data.size() < dataBytes;) {
    if (type == 2 || type == 3) {
      data.append(std::min<uint64_t>(left, 4096) * pixelBytes, '\0');
      left -= std::min<uint64_t>(left, 4096);
    } else {
      const uint64_t run = std::min<uint64_t>(left, 128);
      data += char(0x80 | (run - 1));
      data.append(pixelBytes, '\0');
      left -= run;
    }
  }
  return out + data.substr(0, dataBytes);
}

std::string RandomBytes(size_t n) {
  std::string out;
  for (uint32_t x = 12345; out.size() < n;) {
    x = x * 1103515245u + 12345u;
    out += char(x >> 16);
  }
  return out;
}

// ---- Cases.

struct TCase {
  enum THow { Write, Nothing, Directory, Symlink };
  std::string Name, File, Bytes;
  int MaxTextureSize = MaxTexture;
  THow How = Write;
  uint64_t ExtendTo = 0; // when set, the file is extended (sparsely) to this size
};

void PrintTo(const TCase &c, std::ostream *os) {
  *os << c.Name;
}

TCase File(std::string name, std::string file, std::string bytes, int maxTexture = MaxTexture) {
  return {std::move(name), std::move(file), std::move(bytes), maxTexture};
}

TCase Special(std::string name, std::string file, TCase::THow how, std::string target = "") {
  return {std::move(name), std::move(file), std::move(target), MaxTexture, how};
}

TCase Extended(std::string name, std::string file, std::string bytes, uint64_t size) {
  TCase c = File(std::move(name), std::move(file), std::move(bytes));
  c.ExtendTo = size;
  return c;
}

std::vector<TCase> RejectedCases() {
  const std::string png = Png(16, 16), jpeg = Jpeg(0xc0, 64, 32), tga = Tga(2, 24, 16, 16);
  const std::string tgaWithId = Tga(2, 32, 16, 16, "an ID field"), rle = Tga(10, 24, 300, 2);
  // Type 1: a palette of two colours, and indices past it.
  std::string colourMapped = Tga(2, 8, 16, 16).substr(0, 18) + std::string(6, '\0');
  colourMapped[1] = colourMapped[2] = 1;
  colourMapped[5] = 2;
  colourMapped[7] = 24;
  colourMapped += std::string(16 * 16, '\xfe');
  return {
      // Not a regular file, or empty.
      Special("Missing", "missing.png", TCase::Nothing),
      Special("Directory", "dir.png", TCase::Directory),
      File("ZeroBytes", "empty.png", ""),
      Special("DevZero", "/dev/zero", TCase::Nothing),
      Special("SymlinkToDevZero", "zero.tga", TCase::Symlink, "/dev/zero"),
      // The extension picks the decoder; only PNG, JPEG and TGA are allowed.
      File("PngNamedJpg", "png.jpg", png),
      File("JpegNamedPng", "jpeg.png", jpeg),
      File("PngNamedTga", "png.tga", png),
      File("PngNamedBmp", "png.bmp", png),
      File("PngWithoutExtension", "png", png),
      File("RandomBytesPng", "random.png", RandomBytes(256)),
      File("RandomBytesJpg", "random.jpg", RandomBytes(256)),
      File("RandomBytesTga", "random.tga", RandomBytes(256)),
      // Structure running past the end of the file.
      File("PngCutInAncillaryChunk", "cut.png", png.substr(0, 80)),
      File("PngWithoutIend", "noend.png", png.substr(0, png.size() - 12)),
      File("JpegCutInFrameHeader", "cut.jpg", jpeg.substr(0, jpeg.find("\xff\xc0") + 8)),
      File("TgaRawOneByteShort", "short.tga", tga.substr(0, tga.size() - 1)),
      File("TgaRawWithIdOneByteShort", "shortid.tga", tgaWithId.substr(0, tgaWithId.size() - 1)),
      File("TgaRleHeaderOnly", "rleheader.tga", rle.substr(0, 18)),
      File("TgaRleOneByteShort", "rleshort.tga", rle.substr(0, rle.size() - 1)),
      File("TgaColourMappedIndexPastPalette", "palette.tga", colourMapped),
      // Dimensions.
      File("Png32768x32769", "huge.png", Png(32768, 32769, 4), 65536),
      File("PngWiderThanMaxTexture", "wide.png", Png(17, 16), 16),
      File("PngZeroHeight", "flat.png", Png(16, 0)),
      File("Jpeg60000x60000", "huge.jpg", Jpeg(0xc0, 60000, 60000, 1), 65536),
      File("TgaRle32768x32768In1KiB", "huge.tga", Tga(10, 24, 32768, 32768, "", 1024), 65536),
      File("TgaRaw60000x60000In1KiB", "huge2.tga", Tga(2, 24, 60000, 60000, "", 1024), 65536),
      File("Tga16BitRle65535x33023In40Bytes", "over.tga", Tga(10, 16, 65535, 33023, "", 22), 65536),
      File("TgaRle16384x16384In100Bytes", "slow.tga", Tga(10, 32, 16384, 16384, "", 100)),
      File("TgaOnePixelRowOverLimit", "rows.tga", Tga(11, 8, 8192, 8193)),
      // File size.
      Extended("PngOver64MiB", "long.png", png, 64 * MiB + 1),
  };
}

std::vector<TCase> AcceptedCases() {
  return {
      File("PngRgbaWithAncillaryChunks", "atmosphere.png", Png(16, 16), 16),
      File("PngUpperCaseExtension", "SUN.PNG", Png(8, 4)),
      File("JpegBaseline", "earth.jpg", Jpeg(0xc0, 64, 32)),
      File("JpegProgressive", "earth.JPEG", Jpeg(0xc2, 64, 32)),
      File("TgaRaw24", "sky.tga", Tga(2, 24, 16, 16)),
      File("TgaRaw32WithId", "sky32.tga", Tga(2, 32, 16, 16, "sky")),
      File("TgaRaw16", "sky16.tga", Tga(2, 16, 16, 16)),
      File("TgaRawGrey", "grey.tga", Tga(3, 8, 16, 16)),
      File("TgaRle24", "rle24.tga", Tga(10, 24, 300, 2)),
      File("TgaRle32WithId", "rle32.TGA", Tga(10, 32, 300, 2, "sky")),
      File("TgaAtPixelLimit", "limit.tga", Tga(11, 8, 8192, 8192)),
      Extended("PngOf64MiB", "long.png", Png(16, 16), 64 * MiB),
  };
}

// Makes the case's file in dir (an absolute name is used as it is) and returns its path.
std::string MakeFixture(const TCase &c, const fs::path &dir) {
  if (!c.File.empty() && c.File[0] == '/')
    return c.File;
  const fs::path path = dir / c.File;
  switch (c.How) {
  case TCase::Write: {
    std::ofstream(path, std::ios::binary) << c.Bytes;
    if (c.ExtendTo)
      fs::resize_file(path, c.ExtendTo);
    break;
  }
  case TCase::Directory:
    fs::create_directory(path);
    break;
  case TCase::Symlink:
    fs::create_symlink(c.Bytes, path);
    break;
  case TCase::Nothing:
    break;
  }
  return path.string();
}

class TempDirTest : public testing::Test {
protected:
  void SetUp() override {
    Dir = MakeTemporaryDirectory("image_check_test.");
    ASSERT_FALSE(Dir.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
  }
  fs::path Dir;
};

class Rejected : public TempDirTest, public testing::WithParamInterface<TCase> {};
class Accepted : public TempDirTest, public testing::WithParamInterface<TCase> {};

TEST_P(Rejected, IsNotLoadable) {
  const std::string path = MakeFixture(GetParam(), Dir);
  EXPECT_FALSE(ImageFileLooksLoadable(path.c_str(), GetParam().MaxTextureSize));
}

TEST_P(Accepted, IsLoadable) {
  const std::string path = MakeFixture(GetParam(), Dir);
  EXPECT_TRUE(ImageFileLooksLoadable(path.c_str(), GetParam().MaxTextureSize));
}

auto CaseName = [](const testing::TestParamInfo<TCase> &info) { return info.param.Name; };
INSTANTIATE_TEST_SUITE_P(Cases, Rejected, testing::ValuesIn(RejectedCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, Accepted, testing::ValuesIn(AcceptedCases()), CaseName);

// A FIFO with no writer would block open() for ever: the check must refuse it at once.
TEST_F(TempDirTest, FifoIsRefusedWithoutBlocking) {
  const std::string path = (Dir / "fifo.png").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  auto result = std::make_shared<std::promise<bool>>();
  std::future<bool> done = result->get_future();
  // Detached, so that a check stuck in open() fails this test instead of hanging the run.
  std::thread([result, path] {
    result->set_value(ImageFileLooksLoadable(path.c_str(), 64));
  }).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked";
  EXPECT_FALSE(done.get());
}

} // namespace
