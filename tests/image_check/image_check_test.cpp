#include "check_peak.h"
#include "fixture_bytes.h"
#include "image_check.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int MaxTexture = 16384;
// The check's limits: compressed text chunks in a PNG, the data of any other chunk but IDAT and
// the chunks before the first IDAT (IHDR among them), scans in a JPEG.
constexpr int MaxCompressedTexts = 16;
constexpr uint32_t MaxChunkBytes = 8'000'000;
constexpr int MaxChunksBeforeImage = 65536;
constexpr int MaxJpegScans = 100;
constexpr uint64_t MiB = uint64_t(1) << 20;

// ---- Fixture bytes, built here rather than copied in.

// A PNG of zero pixels, by default 8-bit RGBA with a gAMA and a tEXt chunk before its image data:
// `Rows` limits how many rows of pixel data it holds, `End` whether IEND follows.
struct TPng {
  TPng(uint32_t width, uint32_t height, uint32_t rows = UINT32_MAX, uint8_t depth = 8)
      : Width(width), Height(height), Rows(rows), Depth(depth) {}

  uint32_t Width, Height, Rows;
  uint8_t Depth, ColourType = 6;
  std::string BeforeImage = PngChunk("gAMA", Be32(45455)) +
                            PngChunk("tEXt", std::string("Comment\0", 8) + std::string(60, 'c'));
  std::string AfterImage;
  bool End = true;

  std::string Bytes() const {
    static const unsigned Channels[] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t rowBytes = 1 + (uint64_t(Width) * Channels[ColourType] * Depth + 7) / 8;
    const std::string ihdr =
        Be32(Width) + Be32(Height) + char(Depth) + char(ColourType) + std::string(3, '\0');
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) + BeforeImage +
           PngChunk("IDAT", ZlibZeros(rowBytes * std::min(Rows, Height))) + AfterImage +
           (End ? PngChunk("IEND", "") : "");
  }
};

// n text chunks of the given type: compressed (zTXt, or iTXt with its compression flag set) or not.
std::string PngTexts(const std::string &type, int n, bool compressed = true) {
  std::string chunks;
  for (int i = 0; i < n; ++i) {
    std::string data = "Comment" + std::to_string(i) + std::string(1, '\0');
    if (type == "iTXt")
      data += std::string{char(compressed), '\0', '\0', '\0'}; // flag, method, language, key
    else
      data += '\0'; // the method
    chunks += PngChunk(type, data + (compressed ? ZlibZeros(4096) : "text"));
  }
  return chunks;
}

// The signature and IHDR of a 16x16 RGBA PNG, then the length and type of a chunk declaring
// `length` bytes, and nothing more: the file ends there.
std::string PngEndingInChunkDeclaring(const std::string &type, uint32_t length) {
  const std::string ihdr = Be32(16) + Be32(16) + std::string{8, 6, 0, 0, 0};
  return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) + Be32(length) + type;
}

// The bytes of a string literal, zeros included.
template <size_t N> std::string Literal(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// A palette PNG `width` pixels wide of the given indices (a char an index, row after row), `depth`
// bits an index, with a PLTE of `entries` entries; interlaced (Adam7) when `adam7`.
std::string PalettePng(unsigned width, const std::string &indices, unsigned entries,
                       uint8_t depth = 8, bool adam7 = false) {
  const unsigned height = unsigned(indices.size()) / width;
  // Each pass: first column and row, and the steps between them; one pass for a plain image.
  static const unsigned Adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const unsigned Plain[1][4] = {{0, 0, 1, 1}};
  std::string raw;
  for (const auto &pass : adam7 ? std::vector<const unsigned *>(Adam7, Adam7 + 7)
                                : std::vector<const unsigned *>{Plain[0]})
    for (unsigned y = pass[1]; y < height; y += pass[3]) {
      std::string row(1, '\0'); // filter type none
      unsigned bits = 0, filled = 0;
      for (unsigned x = pass[0]; x < width; x += pass[2]) {
        bits = bits << depth | uint8_t(indices[y * width + x]);
        if ((filled += depth) == 8) {
          row += char(bits);
          bits = filled = 0;
        }
      }
      if (filled)
        row += char(bits << (8 - filled));
      if (row.size() > 1)
        raw += row;
    }
  const std::string ihdr =
      Be32(width) + Be32(height) + std::string{char(depth), 3, 0, 0, char(adam7)};
  return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) +
         PngChunk("PLTE", std::string(3 * entries, '\x40')) + PngChunk("IDAT", ZlibStored(raw)) +
         PngChunk("IEND", "");
}

// A JPEG of zero coefficients, by default three components: sequential for SOF0 and SOF9 (one scan
// of all components, or with `ScanPerComponent` a scan of each), progressive for SOF2 and SOF10
// with `Scans` scans (a DC scan of all components, then AC scans of one component each), or a DC
// scan and an AC scan per component. SOF9 and SOF10 are arithmetic-coded; their data is the same.
// Its Huffman tables have one 1-bit code each, so a block costs a bit per scan. `Blocks` limits how
// many blocks of data each scan holds; `AdobeTransform`, when not negative, adds an Adobe segment
// with it; `BeforeFrame` goes just before the frame header.
struct TJpeg {
  TJpeg(uint8_t sof, unsigned width, unsigned height) : Sof(sof), Width(width), Height(height) {}

  uint8_t Sof;
  unsigned Width, Height;
  int Components = 3, Scans = 0, AdobeTransform = -1;
  bool ScanPerComponent = false;
  uint64_t Blocks = UINT64_MAX;
  std::string BeforeFrame;

  std::string Bytes() const {
    auto scanData = [](uint64_t bits) { // zero bits, padded with ones to a byte
      std::string data(bits / 8, '\0');
      if (bits % 8)
        data += char((1u << (8 - bits % 8)) - 1);
      return data;
    };
    const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + '\0';
    std::string out = "\xff\xd8";
    out += JpegSegment(0xe0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
    if (AdobeTransform >= 0)
      out += JpegSegment(0xee, std::string("Adobe\0\x64\0\0\0\0", 11) + char(AdobeTransform));
    out += JpegSegment(0xfe, "made by a test");
    out += JpegSegment(0xdb, std::string(1, '\0') + std::string(64, '\x01'));
    out += JpegSegment(0xc4, '\x00' + oneCode + '\x10' + oneCode); // DHT before SOF, as allowed
    std::string frame = "\x08" + Be16(Height) + Be16(Width) + char(Components);
    std::string allComponents(1, char(Components));
    for (char id = 1; id <= Components; ++id) {
      frame += std::string{id, '\x11', '\0'};
      allComponents += std::string{id, '\0'};
    }
    out += BeforeFrame + JpegSegment(Sof, frame);
    const uint64_t perComponent =
        std::min<uint64_t>(Blocks, uint64_t((Width + 7) / 8) * ((Height + 7) / 8));
    if (Sof != 0xc2 && Sof != 0xca && ScanPerComponent) {
      for (char id = 1; id <= Components; ++id)
        out += JpegSegment(0xda, std::string{'\x01', id, '\0', '\0', '\x3f', '\0'}) +
               scanData(2 * perComponent);
      return out + "\xff\xd9";
    }
    if (Sof != 0xc2 && Sof != 0xca)
      return out + JpegSegment(0xda, allComponents + std::string("\0\x3f\0", 3)) +
             scanData(2 * Components * perComponent) + "\xff\xd9";
    out += JpegSegment(0xda, allComponents + std::string("\0\0\0", 3)) +
           scanData(Components * perComponent);
    for (int scan = 1; scan < (Scans ? Scans : 1 + Components); ++scan) {
      const char band = char(1 + (scan - 1) / Components % 63);
      out += JpegSegment(0xda, std::string{'\x01', char(1 + (scan - 1) % Components), '\0', band,
                                           band, '\0'}) +
             scanData(perComponent);
    }
    return out + "\xff\xd9";
  }
};

// A TGA of zero pixels: types 2 and 3 uncompressed, 10 and 11 run-length encoded. `dataBytes`
// limits how many bytes of pixel data it holds.
std::string Tga(uint8_t type, uint8_t bitsPerPixel, unsigned width, unsigned height,
                const std::string &id = "", size_t dataBytes = SIZE_MAX) {
  std::string out = TgaHeader(type, width, height, bitsPerPixel) + id;
  out[0] = char(id.size());
  const size_t pixelBytes = (bitsPerPixel + 7) / 8;
  std::string data;
  for (uint64_t left = uint64_t(width) * height; left > 0 && data.size() < dataBytes;) {
    if (type < 9) {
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

// The TGA (without an ID) with a colour map of `entries` entries of `entryBits` bits, the first
// numbered `first`, before its pixels.
std::string WithColourMap(std::string tga, unsigned entries, uint8_t entryBits,
                          unsigned first = 0) {
  tga[1] = 1;
  tga.replace(3, 4, Le16(first) + Le16(entries));
  tga[7] = char(entryBits);
  return tga.insert(18, std::string(entries * ((entryBits + 7) / 8u), '\x40'));
}

// Eight indices into a map of two entries.
std::string Indices() {
  return std::string("\0\1\1\0\1\0\0\1", 8);
}

// A 4x2 colour-mapped TGA, type 1 or 9, with a map of `entries` entries and the given pixel data:
// indices, or run-length packets of indices.
std::string IndexedTga(uint8_t type, unsigned entries, uint8_t entryBits, const std::string &data,
                       unsigned first = 0) {
  std::string header = Tga(type, 8, 4, 2, "", 0);
  return WithColourMap(header, entries, entryBits, first) + data;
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
  enum THow { Write, Nothing, Directory };
  std::string Name, File, Bytes;
  int MaxTextureSize = MaxTexture;
  THow How = Write;
  uint64_t ExtendTo = 0;      // when set, the file is extended (sparsely) to this size
  std::string AfterHole = {}; // then written after the extension
};

void PrintTo(const TCase &c, std::ostream *os) {
  *os << c.Name;
}

TCase File(std::string name, std::string file, std::string bytes, int maxTexture = MaxTexture) {
  return {std::move(name), std::move(file), std::move(bytes), maxTexture};
}

TCase Special(std::string name, std::string file, TCase::THow how) {
  return {std::move(name), std::move(file), "", MaxTexture, how};
}

TCase Extended(std::string name, std::string file, std::string bytes, uint64_t size) {
  TCase c = File(std::move(name), std::move(file), std::move(bytes));
  c.ExtendTo = size;
  return c;
}

// The CRC of a chunk of `length` zero bytes, without holding them.
uint32_t CrcOfZeroChunk(const std::string &type, uint32_t length) {
  static const std::vector<Bytef> Zeros(64 * 1024);
  uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type.data()), 4);
  for (uint32_t left = length; left > 0;) {
    const uInt piece = uInt(std::min<size_t>(left, Zeros.size()));
    crc = crc32(crc, Zeros.data(), piece);
    left -= piece;
  }
  return uint32_t(crc);
}

// A 16x16 PNG with a chunk of `length` zero bytes under its CRC before or after its image data;
// the zeros are a hole in a sparse file.
TCase WithZeroChunk(const std::string &type, uint32_t length, bool beforeImage) {
  TPng png{16, 16};
  png.BeforeImage = PngChunk("gAMA", Be32(45455));
  const std::string bytes = png.Bytes();
  const size_t at = bytes.find(beforeImage ? "IDAT" : "IEND") - 4;
  const std::string name = type + (beforeImage ? "Before" : "After") + std::to_string(length);
  TCase c = Extended(name, name + ".png", bytes.substr(0, at) + Be32(length) + type,
                     at + 8 + uint64_t(length));
  c.AfterHole = Be32(CrcOfZeroChunk(type, length)) + bytes.substr(at);
  return c;
}

// Every kind of ancillary chunk libpng reads whole when DevIL asks, before the image data or after
// it, just within the limit on the data of one chunk or just past it.
std::vector<TCase> ChunkLengthCases(bool withinLimit) {
  std::vector<TCase> cases;
  for (const char *type : {"tEXt", "zTXt", "iTXt", "sPLT", "eXIf", "pCAL", "sCAL", "iCCP", "prIV"})
    for (const bool beforeImage : {true, false})
      cases.push_back(WithZeroChunk(type, MaxChunkBytes + !withinLimit, beforeImage));
  return cases;
}

// A 1x1 grey PNG with n tIME chunks before its image data, after IHDR.
std::string PngWithTimes(int n) {
  std::string times;
  for (int i = 0; i < n; ++i)
    times += PngChunk("tIME", Be16(2026) + std::string{12, 21, 17, 0, 0});
  TPng png{1, 1};
  png.ColourType = 0;
  png.BeforeImage = times;
  return png.Bytes();
}

std::vector<TCase> RejectedCases() {
  const std::string png = TPng{16, 16}.Bytes(), jpeg = TJpeg{0xc0, 64, 32}.Bytes();
  const std::string tga = Tga(2, 24, 16, 16), tgaWithId = Tga(2, 32, 16, 16, "an ID field");
  const std::string rle = Tga(10, 24, 300, 2);
  // Type 1: a palette of two colours, and indices past it.
  std::string colourMapped = Tga(2, 8, 16, 16).substr(0, 18) + std::string(6, '\0');
  colourMapped[1] = colourMapped[2] = 1;
  colourMapped[5] = 2;
  colourMapped[7] = 24;
  colourMapped += std::string(16 * 16, '\xfe');
  TPng cutInText{16, 16};
  cutInText.AfterImage = PngChunk("tEXt", std::string("Comment\0", 8) + std::string(60, 'c'));
  cutInText.End = false;
  const std::string cutInTextBytes = cutInText.Bytes();
  TPng zTexts{16, 16}, iTexts{16, 16}, zTextsAfter{16, 16}, textsAround{16, 16};
  zTexts.BeforeImage = PngTexts("zTXt", MaxCompressedTexts + 1);
  iTexts.BeforeImage = PngTexts("iTXt", MaxCompressedTexts + 1);
  zTextsAfter.AfterImage = PngTexts("zTXt", MaxCompressedTexts + 1);
  textsAround.BeforeImage = PngTexts("zTXt", MaxCompressedTexts / 2 + 1);
  textsAround.AfterImage = PngTexts("iTXt", MaxCompressedTexts / 2);
  TPng wraps{32768, 16384, 1, 16}, paletteWraps{32768, 32768, 1};
  paletteWraps.ColourType = 3; // ILUT's RGBA copy of its indices is 4 GiB
  paletteWraps.BeforeImage =
      PngChunk("PLTE", std::string(3 * 256, '\x40')) + PngChunk("tRNS", std::string(256, '\x80'));
  TJpeg cmyk{0xc0, 64, 32}, ycck{0xc0, 64, 32}, four{0xc0, 64, 32}, threeYcck{0xc0, 64, 32};
  cmyk.Components = ycck.Components = four.Components = 4;
  cmyk.AdobeTransform = 0;
  ycck.AdobeTransform = threeYcck.AdobeTransform = 2;
  TJpeg two{0xc0, 64, 32}, ten{0xc2, 8192, 8192}, manyScans{0xc2, 64, 32};
  two.Components = 2;
  ten.Components = 10;
  ten.Blocks = 1;
  manyScans.Scans = MaxJpegScans + 1;
  TJpeg jpegWraps{0xc0, 65500, 21860};
  jpegWraps.Blocks = 1;
  const std::string grey16 = Tga(3, 16, 16, 16), greyRle16 = Tga(11, 16, 16, 16);
  std::string alpha16 = Tga(2, 16, 16, 16);
  alpha16[17] = 1; // one alpha bit a pixel
  const std::string indices = Indices();
  const std::string baseline = jpeg.substr(0, jpeg.size() - 2); // without its EOI
  const std::string progressive = TJpeg{0xc2, 64, 32}.Bytes();
  const size_t secondScan = progressive.find("\xff\xda", progressive.find("\xff\xda") + 2);
  return {
      // Not a regular file, or empty.
      Special("Missing", "missing.png", TCase::Nothing),
      Special("Directory", "dir.png", TCase::Directory),
      File("ZeroBytes", "empty.png", ""),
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
      File("PngCutInTextAfterImageData", "cuttext.png",
           cutInTextBytes.substr(0, cutInTextBytes.size() - 10)),
      File("JpegCutInFrameHeader", "cut.jpg", jpeg.substr(0, jpeg.find("\xff\xc0") + 8)),
      // A segment after the first scan running past the end: DevIL's source loops for ever.
      File("JpegEndingInCommentLengthAfterScan", "cutcom.jpg", baseline + "\xff\xfe\x00\x10"),
      File("JpegEndingInAppDataBetweenScans", "cutapp.jpg",
           progressive.substr(0, secondScan) + "\xff\xe1\x01\x00" + "Exif\0\0"),
      File("JpegEndingAfterMarkerAfterScan", "cutmarker.jpg", baseline + "\xff\xe1"),
      File("JpegEndingInScanHeaderAfterScan", "cutsos.jpg", progressive.substr(0, secondScan + 7)),
      File("JpegSegmentLengthBelowTwoAfterScan", "length1.jpg",
           baseline + "\xff\xfe\x00\x01\xff\xd9"),
      File("TgaRawOneByteShort", "short.tga", tga.substr(0, tga.size() - 1)),
      File("TgaRawWithIdOneByteShort", "shortid.tga", tgaWithId.substr(0, tgaWithId.size() - 1)),
      File("TgaRleHeaderOnly", "rleheader.tga", rle.substr(0, 18)),
      File("TgaRleOneByteShort", "rleshort.tga", rle.substr(0, rle.size() - 1)),
      // Colour maps DevIL misreads, and indices beyond the map.
      File("TgaColourMappedIndexPastPalette", "palette.tga", colourMapped),
      File("TgaRawIndexPastMap", "past.tga",
           IndexedTga(1, 2, 24, std::string("\0\1\1\0\1\0\0\2", 8))),
      File("TgaRleRunIndexPastMap", "pastrun.tga",
           IndexedTga(9, 2, 24, std::string("\x83\x02\x03\0\1\0\1", 7))),
      File("TgaRleRawPacketIndexPastMap", "pastraw.tga",
           IndexedTga(9, 2, 24, std::string("\x83\x01\x03\0\1\2\1", 7))),
      File("TgaColourMapOf16BitEntries", "map16.tga", IndexedTga(1, 2, 16, indices)),
      File("TgaColourMapOf15BitEntries", "map15.tga", IndexedTga(1, 2, 15, indices)),
      File("TgaColourMapStartingAtEntry1", "first.tga", IndexedTga(1, 3, 24, indices, 1)),
      File("TgaColourMappedWith16BitIndices", "index16.tga",
           WithColourMap(Tga(1, 16, 4, 2, "", 0), 2, 24) + std::string(16, '\0')),
      File("TgaTrueColourCarryingColourMap", "truemap.tga", WithColourMap(tga, 2, 24)),
      File("Tga16BitWithAlphaBit", "alpha16.tga", alpha16),
      File("TgaGrey16Bit", "grey16.tga", grey16),
      File("TgaGreyRle16Bit", "greyrle16.tga", greyRle16),
      // DevIL keeps the colour map's length as a signed 16-bit number: from 32768 on, the
      // palette's size wraps to about 4 GiB.
      File("TgaColourMapOf32768Entries", "map32768.tga", WithColourMap(Tga(1, 8, 1, 1), 32768, 24)),
      File("TgaColourMapOf65535Entries", "map65535.tga", WithColourMap(Tga(9, 8, 1, 1), 65535, 32)),
      // Palette indices past PLTE, which DevIL's palette conversion reads past the palette for.
      File("PngPaletteIndexPastOneEntry", "pastplte.png",
           PalettePng(4, Literal("\0\xff\7\0\0\0\0\0"), 1)),
      File("PngPaletteInterlacedIndexPastPlteInLastPass", "pastadam7.png",
           PalettePng(4, Literal("\0\1\0\1\0\1\0\2\1\0\1\0"), 2, 8, true)),
      File("PngPalette2BitIndexPastPlte", "past2bit.png",
           PalettePng(3, Literal("\0\1\2\2\3\0"), 3, 2)),
      // JPEG colour: four components (CMYK, YCCK), the YCCK transform, other counts.
      File("JpegCmykAdobe", "cmyk.jpg", cmyk.Bytes()),
      File("JpegYcckAdobe", "ycck.jpg", ycck.Bytes()),
      File("JpegFourComponentsWithoutAdobe", "four.jpg", four.Bytes()),
      File("JpegThreeComponentsWithYcckTransform", "ycck3.jpg", threeYcck.Bytes()),
      File("JpegTwoComponents", "two.jpg", two.Bytes()),
      File("JpegTenComponentsProgressive8192Squared", "ten.jpg", ten.Bytes()),
      // Work far beyond the image's own pixels.
      File("JpegProgressiveOneScanOverLimit", "scans.jpg", manyScans.Bytes()),
      File("PngCompressedTextsOverLimit", "ztxt.png", zTexts.Bytes()),
      File("PngCompressedItxtsOverLimit", "itxt.png", iTexts.Bytes()),
      File("PngCompressedTextsAfterImageDataOverLimit", "ztxtafter.png", zTextsAfter.Bytes()),
      File("PngCompressedTextsBeforeAndAfterImageDataOverLimit", "ztxtaround.png",
           textsAround.Bytes()),
      // Dimensions, and sizes DevIL computes in 32 bits.
      File("Png32768x32769", "huge.png", TPng{32768, 32769, 4}.Bytes(), 65536),
      File("PngWiderThanMaxTexture", "wide.png", TPng{17, 16}.Bytes(), 16),
      File("PngZeroHeight", "flat.png", TPng{16, 0}.Bytes()),
      File("Png16BitRgba32768x16384Of4GiB", "wrap.png", wraps.Bytes(), 32768),
      File("PngPaletteWithTrns32768SquaredConvertedTo4GiB", "palwrap.png", paletteWraps.Bytes(),
           32768),
      File(
          "Jpeg60000x60000", "huge.jpg",
          [] {
            TJpeg j{0xc0, 60000, 60000};
            j.Blocks = 1;
            return j.Bytes();
          }(),
          65536),
      File("Jpeg65500x21860Over4GiB", "wrap.jpg", jpegWraps.Bytes(), 65536),
      File("TgaRle32768x32768In1KiB", "huge.tga", Tga(10, 24, 32768, 32768, "", 1024), 65536),
      File("TgaRaw60000x60000In1KiB", "huge2.tga", Tga(2, 24, 60000, 60000, "", 1024), 65536),
      File("Tga16BitRle65535x33023In40Bytes", "over.tga", Tga(10, 16, 65535, 33023, "", 22), 65536),
      File("TgaRle16384x16384In100Bytes", "slow.tga", Tga(10, 32, 16384, 16384, "", 100)),
  };
}

std::vector<TCase> AcceptedCases() {
  TPng noEnd{16, 16}, texts{16, 16}, plainTexts{16, 16}, palette{16, 16};
  noEnd.End = false;
  texts.BeforeImage = PngTexts("zTXt", MaxCompressedTexts / 2);
  texts.AfterImage = PngTexts("iTXt", MaxCompressedTexts / 2);
  plainTexts.BeforeImage = PngTexts("tEXt", 40, false) + PngTexts("iTXt", 40, false);
  palette.ColourType = 3;
  palette.BeforeImage = PngChunk("PLTE", std::string(9, '\x40'));
  TJpeg grey{0xc0, 64, 32}, greyProgressive{0xc2, 64, 32}, rgb{0xc0, 64, 32}, ycc{0xc2, 64, 32};
  grey.Components = greyProgressive.Components = 1;
  rgb.AdobeTransform = 0;
  ycc.AdobeTransform = 1;
  TJpeg scans{0xc2, 64, 32}, stray{0xc0, 64, 32}, fill{0xc2, 64, 32};
  scans.Scans = MaxJpegScans;
  stray.BeforeFrame = "\x12\x34\x56";
  fill.BeforeFrame = "\xff\xff";
  TJpeg underWrap{0xc0, 65500, 21850};
  underWrap.Blocks = 1;
  std::string rleTail = Tga(10, 24, 4, 2, "", 0) + std::string("\x89\x10\x20\x30", 4);
  TPng emptyItxt{16, 16};
  emptyItxt.BeforeImage += PngChunk("iTXt", "");
  emptyItxt.AfterImage = PngChunk("iTXt", "");
  const std::string baseline = TJpeg{0xc0, 64, 32}.Bytes();
  // An Exif Orientation of a quarter turn: drawn as stored, as DevIL and GL texture tools do.
  const std::string quarterTurn = Literal("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0"
                                          "\x06\0\0\0\0\0\0\0");
  TJpeg turnedJpeg{0xc0, 64, 32};
  turnedJpeg.BeforeFrame = JpegSegment(0xe1, Literal("Exif\0\0") + quarterTurn);
  TPng turnedPng{16, 16};
  turnedPng.BeforeImage += PngChunk("eXIf", quarterTurn);
  return {
      File("PngRgbaWithAncillaryChunks", "atmosphere.png", TPng{16, 16}.Bytes(), 16),
      File("PngUpperCaseExtension", "SUN.PNG", TPng{8, 4}.Bytes()),
      File("PngPalette", "palette.png", palette.Bytes()),
      File("PngEndingAfterImageDataWithoutIend", "noend.png", noEnd.Bytes()),
      File("PngEmptyItxtChunks", "emptyitxt.png", emptyItxt.Bytes()),
      File("PngPaletteIndicesWithinPlte", "withinplte.png",
           PalettePng(4, Literal("\0\1\0\1\1\0\1\0"), 2)),
      File("PngPaletteInterlacedIndicesWithinPlte", "withinadam7.png",
           PalettePng(5, Literal("\0\1\0\1\2\1\0\2\0\1\0\1\0\1\2"), 3, 8, true)),
      File("PngPalette4BitIndicesWithinPlte", "within4bit.png",
           PalettePng(3, Literal("\0\1\2\2\1\0"), 3, 4)),
      File("PngCompressedTextsAtLimit", "texts.png", texts.Bytes()),
      File("PngWithExifOrientation", "turned.png", turnedPng.Bytes()),
      File("PngManyUncompressedTexts", "plain.png", plainTexts.Bytes()),
      File("Png16384x8192", "earth.png", TPng{16384, 8192, 1}.Bytes()),
      File("Png16BitRgba16384x16384Of2GiB", "deep.png", TPng{16384, 16384, 1, 16}.Bytes()),
      File("PngRgba32768x16384Of2GiB", "wide.png", TPng{32768, 16384, 1}.Bytes(), 32768),
      Extended("PngOf64MiB", "long.png", TPng{16, 16}.Bytes(), 64 * MiB),
      Extended("PngOver64MiB", "longer.png", TPng{16, 16}.Bytes(), 64 * MiB + 1),
      File("JpegBaseline", "earth.jpg", TJpeg{0xc0, 64, 32}.Bytes()),
      File("JpegProgressive", "earth.JPEG", TJpeg{0xc2, 64, 32}.Bytes()),
      File("JpegGrey", "grey.jpg", grey.Bytes()),
      File("JpegGreyProgressive", "greyp.jpg", greyProgressive.Bytes()),
      File("JpegRgbAdobe", "rgb.jpg", rgb.Bytes()),
      File("JpegYCbCrAdobeProgressive", "ycc.jpg", ycc.Bytes()),
      File("JpegProgressiveScansAtLimit", "scans.jpg", scans.Bytes()),
      File("JpegStrayBytesBeforeMarker", "stray.jpg", stray.Bytes()),
      File("JpegFillBytesBeforeMarker", "fill.jpg", fill.Bytes()),
      File("JpegWithExifOrientation", "turned.jpg", turnedJpeg.Bytes()),
      File("JpegCommentAfterScan", "comafter.jpg",
           baseline.substr(0, baseline.size() - 2) + JpegSegment(0xfe, "after") + "\xff\xd9"),
      File("Jpeg16384x8192", "big.jpg", TJpeg{0xc0, 16384, 8192}.Bytes()),
      File("JpegProgressive16384x8192", "bigp.jpg", TJpeg{0xc2, 16384, 8192}.Bytes()),
      File("Jpeg65500x21850Under4GiB", "under.jpg", underWrap.Bytes(), 65536),
      File("TgaRaw24", "sky.tga", Tga(2, 24, 16, 16)),
      File("TgaRaw32WithId", "sky32.tga", Tga(2, 32, 16, 16, "sky")),
      File("TgaRaw16", "sky16.tga", Tga(2, 16, 16, 16)),
      File("TgaRawGrey", "grey.tga", Tga(3, 8, 16, 16)),
      File("TgaRle24", "rle24.tga", Tga(10, 24, 300, 2)),
      File("TgaRle32WithId", "rle32.TGA", Tga(10, 32, 300, 2, "sky")),
      File("TgaRleLastPacketPastImage", "tail.tga", rleTail),
      File("TgaTrueColourWithEmptyColourMap", "empty.tga",
           WithColourMap(Tga(2, 24, 16, 16), 0, 24)),
      File("TgaColourMapped24", "map24.tga", IndexedTga(1, 2, 24, Indices())),
      File("TgaColourMapped32", "map32.tga", IndexedTga(1, 2, 32, Indices())),
      File("TgaColourMappedRle24", "rle24map.tga",
           IndexedTga(9, 2, 24, std::string("\x83\x01\x03\0\1\0\1", 7))),
      File("TgaColourMappedRle32", "rle32map.tga",
           IndexedTga(9, 2, 32, std::string("\x03\0\1\0\1\x83\x01", 7))),
      File("TgaColourMapOf256AnyIndex", "map256.tga",
           IndexedTga(1, 256, 24, std::string(8, '\xff'))),
      File("TgaColourMapOf32767Entries", "map32767.tga", WithColourMap(Tga(1, 8, 1, 1), 32767, 24)),
      File("TgaGreyRle8192x8193", "rows.tga", Tga(11, 8, 8192, 8193)),
      Extended("TgaRaw8192x4096Of96MiB", "big.tga", Tga(2, 24, 8192, 4096, "", 0),
               18 + uint64_t(8192) * 4096 * 3),
  };
}

// Makes the case's file in dir and returns its path.
std::string MakeFixture(const TCase &c, const fs::path &dir) {
  const fs::path path = dir / c.File;
  switch (c.How) {
  case TCase::Write: {
    std::ofstream(path, std::ios::binary) << c.Bytes;
    if (c.ExtendTo)
      fs::resize_file(path, c.ExtendTo);
    std::ofstream(path, std::ios::binary | std::ios::app) << c.AfterHole;
    break;
  }
  case TCase::Directory:
    fs::create_directory(path);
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
INSTANTIATE_TEST_SUITE_P(ChunkLength, Rejected, testing::ValuesIn(ChunkLengthCases(false)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(ChunkLength, Accepted, testing::ValuesIn(ChunkLengthCases(true)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(ChunkCount, Rejected,
                         testing::Values(File("TimesPastTheLimit", "times.png",
                                              PngWithTimes(MaxChunksBeforeImage))),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(ChunkCount, Accepted,
                         testing::Values(File("TimesAtTheLimit", "times.png",
                                              PngWithTimes(MaxChunksBeforeImage - 1))),
                         CaseName);

class ChunkWithinTheLimit : public TempDirTest, public testing::WithParamInterface<TCase> {};

// Walking the chunks, the check reads none whole, whatever libpng would: its peak with a chunk of
// 8 MB before the image data stays within a few MiB of that with an empty one.
TEST_P(ChunkWithinTheLimit, IsCheckedWithoutReadingItWhole) {
  const std::string path = MakeFixture(GetParam(), Dir);
  const std::string type = GetParam().Name.substr(0, 4);
  const std::string empty = MakeFixture(WithZeroChunk(type, 0, true), Dir);
  EXPECT_TRUE(ImageFileLooksLoadable(path.c_str(), MaxTexture));
  const long baseline = CheckPeakKiB(empty, MaxTexture), peak = CheckPeakKiB(path, MaxTexture);
  ASSERT_GT(baseline, 0);
  EXPECT_LT(peak, baseline + 2 * 1024) << "KiB at the peak";
}

INSTANTIATE_TEST_SUITE_P(BeforeImage, ChunkWithinTheLimit, testing::ValuesIn([] {
                           std::vector<TCase> before;
                           for (const TCase &c : ChunkLengthCases(true))
                             if (c.Name.find("Before") != std::string::npos)
                               before.push_back(c);
                           return before;
                         }()),
                         CaseName);

class ChunkDeclaringMoreThanTheFile : public TempDirTest,
                                      public testing::WithParamInterface<std::string> {};

// libpng reads some chunks whole into memory of their declared length: a 41-byte file must not
// make the check take 2 GiB (it is refused either way, so the peak is what shows the fault).
TEST_P(ChunkDeclaringMoreThanTheFile, IsRefusedWithoutAllocatingItsLength) {
  const std::string small = MakeFixture(File("small", "small.png", TPng{16, 16}.Bytes()), Dir);
  const std::string path = MakeFixture(
      File("declaring", "declaring.png", PngEndingInChunkDeclaring(GetParam(), 0x7fffffff)), Dir);
  EXPECT_FALSE(ImageFileLooksLoadable(path.c_str(), MaxTexture));
  const long baseline = CheckPeakKiB(small, MaxTexture), peak = CheckPeakKiB(path, MaxTexture);
  ASSERT_GT(baseline, 0);
  EXPECT_LT(peak, baseline + 64 * 1024) << "KiB at the peak";
}

INSTANTIATE_TEST_SUITE_P(Chunks, ChunkDeclaringMoreThanTheFile,
                         testing::Values("tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "iCCP",
                                         "eXIf", "prIV"),
                         [](const auto &info) { return info.param; });

// The five images' budget: files written in order and admitted one after another.
class Budget : public TempDirTest {
protected:
  std::vector<bool> Admit(const std::vector<std::pair<std::string, std::string>> &files) {
    TImageBudget budget;
    std::vector<bool> admitted;
    for (const auto &[name, bytes] : files) {
      const std::string path = MakeFixture(File(name, name, bytes), Dir);
      EXPECT_TRUE(ImageFileLooksLoadable(path.c_str(), MaxTexture)) << name << " alone";
      admitted.push_back(budget.Admit(path.c_str(), MaxTexture));
    }
    return admitted;
  }
};

TEST_F(Budget, TakesALargeRealSet) {
  const std::string small = TPng{1024, 1024, 1}.Bytes();
  EXPECT_EQ(Admit({{"atmosphere.png", small},
                   {"earth.jpg", TJpeg{0xc2, 16384, 8192}.Bytes()},
                   {"sun.png", small},
                   {"shine.png", small},
                   {"sky.tga", Tga(10, 32, 8192, 4096)}}),
            (std::vector<bool>{true, true, true, true, true}));
}

// Each 8192x8000 RGBA image is within its own limits. The loads before the fourth keep three
// textures and the third's DevIL image, 250 MiB each; the fourth's own peak, its image and
// texture, would pass 1.25 GiB. A refused image takes nothing from the budget.
TEST_F(Budget, RefusesALoadWhosePeakOnWhatTheLoadsBeforeKeepIsTooMuch) {
  const std::string square = Tga(10, 32, 8192, 8000);
  EXPECT_EQ(Admit({{"1.tga", square},
                   {"2.tga", square},
                   {"3.tga", square},
                   {"4.tga", square},
                   {"5.png", TPng{16, 16}.Bytes()}}),
            (std::vector<bool>{true, true, true, false, true}));
}

TPng PalettePngOf(uint32_t width, uint32_t height, bool transparency) {
  TPng png{width, height, 1};
  png.ColourType = 3;
  png.BeforeImage = PngChunk("PLTE", std::string(3 * 256, '\x40')) +
                    (transparency ? PngChunk("tRNS", std::string(256, '\x80')) : "");
  return png;
}

// Single images whose load alone passes the peak: DevIL's image with ILUT's RGBA copy and the
// texture (palette+tRNS PNG, colour-mapped TGA of 32-bit entries: 9 bytes a pixel), a 16-bit
// RGBA PNG flipped into a second copy of its 8 bytes a pixel. Each, loaded as the first image,
// took 1.8 to 3.2 GB. Smaller images of the same kinds fit.
TEST_F(Budget, RefusesASingleLoadOverThePeakAndTakesSmallerOnesOfItsKind) {
  const std::string colourMapped = WithColourMap(Tga(9, 8, 16384, 12150), 256, 32);
  const std::vector<std::pair<std::string, std::string>> over = {
      {"palette.png", PalettePngOf(16384, 12147, true).Bytes()},
      {"deep.png", TPng{16384, 12276, 1, 16}.Bytes()},
      {"mapped.tga", colourMapped}};
  for (const auto &file : over)
    EXPECT_EQ(Admit({file}), std::vector<bool>{false}) << file.first;
  const std::vector<std::pair<std::string, std::string>> under = {
      {"palette.png", PalettePngOf(16384, 8192, true).Bytes()},
      {"deep.png", TPng{8192, 8192, 1, 16}.Bytes()},
      {"mapped.tga", WithColourMap(Tga(9, 8, 16384, 8192), 256, 32)}};
  for (const auto &file : under)
    EXPECT_EQ(Admit({file}), std::vector<bool>{true}) << file.first;
}

// A 16-bit RGBA PNG of 8192x8192 takes DevIL about 7 s: a second image of the kind, however
// small its memory, would pass the time.
TEST_F(Budget, RefusesTooMuchTimeTogether) {
  EXPECT_EQ(Admit({{"1.png", TPng{8192, 8192, 1, 16}.Bytes()},
                   {"2.png", TPng{4096, 4096, 1, 16}.Bytes()},
                   {"3.png", TPng{16, 16}.Bytes()}}),
            (std::vector<bool>{true, false, true}));
}

// Each scan passes over its components' blocks: 4096x4096 grey JPEGs of the most scans, about
// 3 s each at the cost a block-scan of real content takes.
TEST_F(Budget, RefusesTooManyScansOverLargeImagesTogether) {
  TJpeg jpeg{0xc2, 4096, 4096};
  jpeg.Components = 1;
  jpeg.Scans = MaxJpegScans;
  EXPECT_EQ(Admit({{"1.jpg", jpeg.Bytes()}, {"2.jpg", jpeg.Bytes()}, {"3.jpg", jpeg.Bytes()}}),
            (std::vector<bool>{true, true, false}));
}

// ---- Image data ending before its compressed stream does, with no IEND after it: at the end of
// the file DevIL's reader hands libpng nothing and raises no error, and libpng parses memory it
// never wrote. A stream that ends within the file is read no further, whatever follows.

std::string Rgba16x16PngWith(const std::string &chunks) {
  const std::string ihdr = Be32(16) + Be32(16) + std::string{8, 6, 0, 0, 0};
  return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) + chunks;
}

std::vector<TCase> ImageDataEndingEarlyCases() {
  const std::string data = ZlibZeros(16 * (1 + 16 * 4));
  return {
      File("IdatOfZlibHeaderOnly", "zhead.png", Rgba16x16PngWith(PngChunk("IDAT", "\x78\x01"))),
      File("ImageDataCutBeforeEmptyIdat", "cutidat.png",
           Rgba16x16PngWith(PngChunk("IDAT", data.substr(0, 8)) + PngChunk("IDAT", ""))),
      File("ImageDataCutInterlaced", "cutadam7.png",
           [] {
             const std::string png = PalettePng(4, Literal("\0\1\0\1\1\0\1\0"), 256, 8, true);
             const size_t idat = png.find("IDAT") - 4; // its length, then its type and data
             return png.substr(0, idat) + PngChunk("IDAT", png.substr(idat + 8, 10));
           }()),
  };
}

std::vector<TCase> ImageDataEndingWithinTheFileCases() {
  const std::string data = ZlibZeros(16 * (1 + 16 * 4));
  return {
      File("CompleteImageDataThenEmptyIdat", "thenempty.png",
           Rgba16x16PngWith(PngChunk("IDAT", data) + PngChunk("IDAT", ""))),
      File(
          "CompleteImageDataSplitOverTwoIdats", "split.png",
          Rgba16x16PngWith(PngChunk("IDAT", data.substr(0, 9)) + PngChunk("IDAT", data.substr(9)))),
  };
}

INSTANTIATE_TEST_SUITE_P(NoIend, Rejected, testing::ValuesIn(ImageDataEndingEarlyCases()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(NoIend, Accepted, testing::ValuesIn(ImageDataEndingWithinTheFileCases()),
                         CaseName);

// ---- Image data that inflates past the rows: libpng inflates all of it, whatever the rows need,
// so a few megabytes of IDAT holding gigabytes of zeros take minutes to load.

std::vector<TCase> ImageDataPastItsRowsCases() {
  const std::string past = ZlibZeros(16 * (1 + 16 * 4) + 8 * MiB);
  return {
      File("InflatingPastItsRows", "bomb.png",
           Rgba16x16PngWith(PngChunk("IDAT", past) + PngChunk("IEND", ""))),
      File("InflatingPastItsRowsWithoutIend", "bombnoend.png",
           Rgba16x16PngWith(PngChunk("IDAT", past))),
  };
}

INSTANTIATE_TEST_SUITE_P(ImageData, Rejected, testing::ValuesIn(ImageDataPastItsRowsCases()),
                         CaseName);

// ---- PNG kinds DevIL decodes wrongly: it turns tRNS into alpha only in an image without PLTE, so
// an RGB image with a suggested palette and tRNS loses its transparency (1.7.8 and 1.8.0 alike).

std::vector<TCase> PngKindCases(bool decodedRight) {
  auto rgb = [](uint8_t depth, bool palette, bool transparency, uint8_t colourType = 2) {
    TPng png{16, 16, UINT32_MAX, depth};
    png.ColourType = colourType;
    png.BeforeImage = (palette ? PngChunk("PLTE", std::string(3 * 16, '\x40')) : "") +
                      (transparency ? PngChunk("tRNS", Be16(7) + Be16(8) + Be16(9)) : "");
    return png.Bytes();
  };
  if (!decodedRight)
    return {File("RgbWithSuggestedPaletteAndTrns", "plte-trns.png", rgb(8, true, true)),
            File("Rgb16WithSuggestedPaletteAndTrns", "plte-trns16.png", rgb(16, true, true))};
  return {File("RgbWithSuggestedPalette", "plte.png", rgb(8, true, false)),
          File("RgbWithTrns", "trns.png", rgb(8, false, true)),
          File("RgbaWithSuggestedPalette", "rgba-plte.png", rgb(16, true, false, 6))};
}

INSTANTIATE_TEST_SUITE_P(PngKinds, Rejected, testing::ValuesIn(PngKindCases(false)), CaseName);
INSTANTIATE_TEST_SUITE_P(PngKinds, Accepted, testing::ValuesIn(PngKindCases(true)), CaseName);

// ---- What a load costs near the limits, by what the decoders read one by one.

// libjpeg keeps the whole image's coefficients, 128 bytes a block, for any file that may take
// several scans, however many it has: a progressive file of one DC scan, or a sequential one whose
// first scan leaves components out, Huffman or arithmetic-coded. At 16384x11600 each took 1.67 GiB;
// the same image in one interleaved sequential scan fits.
TEST_F(Budget, CountsTheCoefficientBufferOfAFileThatMayTakeSeveralScans) {
  auto jpeg = [](uint8_t sof, int scans, bool scanPerComponent) {
    TJpeg j{sof, 16384, 11600};
    j.Scans = scans;
    j.ScanPerComponent = scanPerComponent;
    return j.Bytes();
  };
  const std::vector<std::pair<std::string, std::string>> buffered = {
      {"progressive-dc.jpg", jpeg(0xc2, 1, false)},
      {"arithmetic-progressive-dc.jpg", jpeg(0xca, 1, false)},
      {"scan-per-component.jpg", jpeg(0xc0, 0, true)},
      {"arithmetic-scan-per-component.jpg", jpeg(0xc9, 0, true)}};
  for (const auto &file : buffered)
    EXPECT_EQ(Admit({file}), std::vector<bool>{false}) << file.first;
  EXPECT_EQ(Admit({{"interleaved.jpg", jpeg(0xc0, 0, false)}}), std::vector<bool>{true});
  EXPECT_EQ(Admit({{"arithmetic-interleaved.jpg", jpeg(0xc9, 0, false)}}), std::vector<bool>{true});
}

// libjpeg spends on every byte of coded data, about 130 ns a byte when arithmetic-coded (an
// 8192x8192 file of noise at quality 100, 202 MB, took 26 s), about 11 ns Huffman-coded (4096x4096
// of noise at quality 100, 69 MB: 1.1 s, 0.3 s of it the pixels); 4e9 bytes of zeros after a
// 64x32 scan took 14.7 s. The coded data here runs to the end of the file, which libjpeg takes as
// EOI: 100 MiB of it put the arithmetic-coded file past the time, not the Huffman-coded one.
TEST_F(Budget, ChargesCodedDataByTheByte) {
  struct TCoding {
    uint8_t Sof;
    double MeasuredNsPerByte;
    bool Fits;
  };
  for (const TCoding coding : {TCoding{0xc9, 130, false}, TCoding{0xc0, 11, true}}) {
    const std::string jpeg = TJpeg{coding.Sof, 4096, 4096}.Bytes();
    const std::string unpadded = jpeg.substr(0, jpeg.size() - 2);
    auto cost = [&](uint64_t padding) {
      const std::string name = "coded" + std::to_string(padding) + ".jpg";
      const std::string path =
          MakeFixture(Extended(name, name, unpadded, unpadded.size() + padding), Dir);
      TImageCost c;
      EXPECT_TRUE(CheckImageFile(path.c_str(), MaxTexture, c));
      EXPECT_EQ(TImageBudget().Admit(path.c_str(), MaxTexture), coding.Fits || !padding);
      return double(c.Nanoseconds);
    };
    EXPECT_GE(cost(100 * MiB) - cost(0), 100 * MiB * coding.MeasuredNsPerByte)
        << "SOF " << int(coding.Sof);
  }
}

// libjpeg reads every byte up to EOI, and the check walks them: measured with 20 MB of each in a
// 64x32 JPEG, load and check together, 300,000 DQT segments before the frame took 0.06-0.10 s, 5
// million empty COM segments 0.16-0.24 s (32-48 ns each), stray bytes before the frame 0.16 s, 10
// million stuffed 0xff 0x00 pairs in the coded data 0.26-0.35 s, fill bytes before EOI 0.15-0.19 s.
// The model charges at least that for a tenth of each.
TEST_F(Budget, ChargesEverySegmentAndByteOfAJpeg) {
  struct TPadding {
    const char *Name;
    std::string BeforeFrame, BeforeEoi;
    double MeasuredNs;
  };
  const std::string dqt = JpegSegment(0xdb, std::string(1, '\0') + std::string(64, '\x01'));
  auto times = [](const std::string &piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
      out += piece;
    return out;
  };
  const std::string jpeg = TJpeg{0xc0, 64, 32}.Bytes();
  auto cost = [&](const TPadding &padding) {
    TJpeg padded{0xc0, 64, 32};
    padded.BeforeFrame = padding.BeforeFrame;
    const std::string bytes = padded.Bytes();
    const std::string name = std::string(padding.Name) + ".jpg";
    const std::string path = MakeFixture(
        File(name, name, bytes.substr(0, bytes.size() - 2) + padding.BeforeEoi + "\xff\xd9"), Dir);
    TImageCost c;
    EXPECT_TRUE(CheckImageFile(path.c_str(), MaxTexture, c)) << padding.Name;
    return double(c.Nanoseconds);
  };
  const double plain = cost({"plain", "", "", 0});
  for (const TPadding &padding :
       {TPadding{"dqt", times(dqt, 30'000), "", 6e6},
        TPadding{"com", times(JpegSegment(0xfe, ""), 500'000), "", 24e6},
        TPadding{"stray", std::string(2'000'000, '\0'), "", 16e6},
        TPadding{"stuffed", "", times(std::string("\xff\0", 2), 1'000'000), 35e6},
        TPadding{"fill", "", std::string(2'000'000, '\xff'), 19e6}})
    EXPECT_GE(cost(padding) - plain, padding.MeasuredNs) << padding.Name;
}

// A grey run-length TGA of 16384x16384 with a packet for every pixel (a file of zeros: each packet
// a raw one of one black pixel) took 6.7 s quiet and up to 12 s on a busy machine; the same pixels
// in packets of 128 take DevIL a fraction of that.
TEST_F(Budget, ChargesEveryRunLengthPacket) {
  auto admit = [this](const std::string &name, const std::string &tga, uint64_t size) {
    const std::string path = MakeFixture(Extended(name, name, tga, size), Dir);
    return TImageBudget().Admit(path.c_str(), MaxTexture);
  };
  const uint64_t pixels = uint64_t(16384) * 16384;
  EXPECT_FALSE(admit("packets.tga", Tga(11, 8, 16384, 16384, "", 0), 18 + 2 * pixels));
  EXPECT_TRUE(admit("runs.tga", Tga(11, 8, 16384, 16384), 0));
}

// libpng reads each chunk's length, type and CRC through DevIL's reader, about 80 ns a chunk: a 1x1
// PNG whose image data follows 120 million empty IDAT chunks took 9.5 s. A million cost a tenth
// of a second.
TEST_F(Budget, ChargesEveryChunkAfterTheFirstIdat) {
  auto cost = [this](uint64_t emptyIdats) {
    std::string chunks;
    for (uint64_t i = 0; i < emptyIdats; ++i)
      chunks += PngChunk("IDAT", "");
    const std::string ihdr = Be32(1) + Be32(1) + std::string{8, 0, 0, 0, 0};
    const std::string png = "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) + chunks +
                            PngChunk("IDAT", ZlibZeros(2)) + PngChunk("IEND", "");
    const std::string path = MakeFixture(File("idats.png", "idats.png", png), Dir);
    TImageCost c;
    EXPECT_TRUE(CheckImageFile(path.c_str(), MaxTexture, c));
    return c.Nanoseconds;
  };
  EXPECT_GE(cost(1'000'000), cost(0) + 80'000'000);
}

// libpng reads every byte of the image data and sums it into the CRC, past the end of its zlib
// stream too: a 1x1 PNG whose IDAT went on for 4 MB after the stream took 3.4-5 ms.
TEST_F(Budget, ChargesTheImageDataAfterItsStream) {
  auto cost = [this](uint64_t after) {
    const std::string ihdr = Be32(1) + Be32(1) + std::string{8, 0, 0, 0, 0};
    const std::string png = "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) +
                            PngChunk("IDAT", ZlibZeros(2) + std::string(after, '\0')) +
                            PngChunk("IEND", "");
    const std::string name = "after" + std::to_string(after) + ".png";
    const std::string path = MakeFixture(File(name, name, png), Dir);
    TImageCost c;
    EXPECT_TRUE(CheckImageFile(path.c_str(), MaxTexture, c));
    return double(c.Nanoseconds);
  };
  EXPECT_GE(cost(4'000'000) - cost(0), 5e6);
}

// libpng hands each chunk before the image data to its handler: 16 million tIME chunks took DevIL
// 4 s, the check about as long again.
TEST_F(Budget, ChargesEveryChunkBeforeTheImageData) {
  auto cost = [this](int times) {
    const std::string name = "times" + std::to_string(times) + ".png";
    const std::string path = MakeFixture(File(name, name, PngWithTimes(times)), Dir);
    TImageCost c;
    EXPECT_TRUE(CheckImageFile(path.c_str(), MaxTexture, c));
    return double(c.Nanoseconds);
  };
  EXPECT_GE(cost(MaxChunksBeforeImage - 1) - cost(0), (MaxChunksBeforeImage - 1) * 250.0);
}

// What DevIL's libpng spent on the data of an ancillary chunk before the image data, a byte of it,
// measured with chunks of 100 MB on a busy machine: sPLT 7.4 ns and 4.3 bytes held, tEXt, zTXt
// and pCAL 3-4 ns and 1 byte, iTXt 6 ns and 1 byte, eXIf (read a byte at a time) 42 ns and 1.9
// bytes, a private chunk 4 ns and nothing held. The model charges at least that for a chunk at
// the limit, over an empty one.
TEST_F(Budget, ChargesTheDataOfEachChunkBeforeTheImageData) {
  struct TFigure {
    const char *Type;
    double NsPerByte, HeldPerByte;
  };
  for (const TFigure figure :
       {TFigure{"sPLT", 7.4, 4.3}, TFigure{"tEXt", 3.1, 1}, TFigure{"zTXt", 3.7, 1},
        TFigure{"pCAL", 3.1, 1}, TFigure{"iTXt", 6, 1}, TFigure{"eXIf", 42, 1.9},
        TFigure{"prIV", 4.2, 0}}) {
    auto cost = [&](uint32_t length) {
      const std::string path = MakeFixture(WithZeroChunk(figure.Type, length, true), Dir);
      TImageCost c;
      EXPECT_TRUE(CheckImageFile(path.c_str(), MaxTexture, c));
      return c;
    };
    const TImageCost empty = cost(0), full = cost(MaxChunkBytes);
    EXPECT_GE(double(full.Nanoseconds) - double(empty.Nanoseconds),
              MaxChunkBytes * figure.NsPerByte)
        << figure.Type;
    EXPECT_GE(double(full.PeakBytes) - double(empty.PeakBytes), MaxChunkBytes * figure.HeldPerByte)
        << figure.Type;
  }
}

// DevIL's libpng inflates every compressed text before the image data, up to its limit of
// 8,000,000 bytes: 50 zTXt chunks of 7.9 MB took 1.9 s, 38 ms each. Those after the image data it
// never reads.
TEST_F(Budget, ChargesEachCompressedTextBeforeTheImageData) {
  auto cost = [this](const std::string &name, const std::string &before, const std::string &after) {
    TPng png{16, 16};
    png.BeforeImage = before;
    png.AfterImage = after;
    const std::string path = MakeFixture(File(name, name, png.Bytes()), Dir);
    TImageCost c;
    EXPECT_TRUE(CheckImageFile(path.c_str(), MaxTexture, c)) << name;
    return double(c.Nanoseconds);
  };
  const std::string texts =
      PngTexts("zTXt", MaxCompressedTexts / 2) + PngTexts("iTXt", MaxCompressedTexts / 2);
  const double none = cost("none.png", "", "");
  EXPECT_GE(cost("before.png", texts, "") - none, MaxCompressedTexts * 38e6);
  EXPECT_LT(cost("after.png", "", texts) - none, 38e6);
}

// libpng keeps each compressed text it inflated: ten zTXt chunks of 7 MB of text each, a file of
// 68 KB, took DevIL 73.5 MiB, 1.05 bytes a byte of text, iTXt alike; the compressed bytes alone
// come to a few kilobytes.
TEST_F(Budget, ChargesWhatCompressedTextsHold) {
  constexpr uint64_t TextBytes = 7'000'000;
  for (const std::string type : {"zTXt", "iTXt"}) {
    auto cost = [&](bool withText) {
      TPng png{16, 16};
      const std::string head =
          type == "zTXt" ? Literal("Comment\0\0") : Literal("Comment\0\1\0\0\0");
      if (withText)
        png.BeforeImage += PngChunk(type, head + ZlibZeros(TextBytes));
      const std::string name = type + std::to_string(withText) + ".png";
      const std::string path = MakeFixture(File(name, name, png.Bytes()), Dir);
      TImageCost c;
      EXPECT_TRUE(CheckImageFile(path.c_str(), MaxTexture, c));
      return c;
    };
    const TImageCost without = cost(false), with = cost(true);
    EXPECT_GE(double(with.PeakBytes) - double(without.PeakBytes), TextBytes * 1.05) << type;
  }
}

// Every row costs DevIL and the GL, and the GL keeps a texture's rows in whole 64-byte lines:
// 1x16384 and 3x16384 RGBA PNGs took 4.7-5.0 and 4.9-6.3 ms and 1.05 and 1.15 MiB at the peak,
// their pixels 0.06 and 0.19 MiB.
TEST_F(Budget, ChargesEveryRow) {
  struct TNarrow {
    uint32_t Width;
    double MeasuredNs;
  };
  for (const TNarrow narrow : {TNarrow{1, 5.0e6}, TNarrow{3, 6.3e6}}) {
    const std::string name = "narrow" + std::to_string(narrow.Width) + ".png";
    const std::string path = MakeFixture(File(name, name, TPng{narrow.Width, 16384}.Bytes()), Dir);
    TImageCost c;
    EXPECT_TRUE(CheckImageFile(path.c_str(), MaxTexture, c));
    EXPECT_GE(c.TextureBytes, 16384u * 64) << narrow.Width;
    EXPECT_GE(double(c.Nanoseconds), narrow.MeasuredNs) << narrow.Width;
  }
}

// libpng's seven passes over an interlaced image cost about as much again as the rest of a palette
// image's load: interlaced palette PNGs of 16384x9100 (with tRNS) and 16384x10200 took 9.7 s at
// the peak's limit. Plain ones of the same size fit.
TEST_F(Budget, ChargesInterlacing) {
  auto png = [](uint32_t height, bool transparency, bool adam7) {
    std::string bytes = PalettePngOf(16384, height, transparency).Bytes();
    bytes[8 + 8 + 12] = char(adam7); // IHDR's interlace method
    bytes.replace(8 + 8 + 13, 4, Be32(Crc32(bytes.substr(8 + 4, 17))));
    return bytes;
  };
  EXPECT_EQ(Admit({{"trns-adam7.png", png(9100, true, true)}}), std::vector<bool>{false});
  EXPECT_EQ(Admit({{"adam7.png", png(10200, false, true)}}), std::vector<bool>{false});
  EXPECT_EQ(Admit({{"trns.png", png(9100, true, false)}}), std::vector<bool>{true});
  EXPECT_EQ(Admit({{"plain.png", png(10200, false, false)}}), std::vector<bool>{true});
}

} // namespace
