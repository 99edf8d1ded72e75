#include "image_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Larger files are refused outright; the demo's images are far smaller.
constexpr uint64_t MaxFileBytes = uint64_t(64) << 20;
// Width x height x 4 bytes may not exceed this (an 8192 x 4096 RGBA image needs 2^27), so that no
// size the image library computes in 32 bits can wrap.
constexpr uint64_t MaxPixelBytes = uint64_t(1) << 28;

enum class TFormat { Unknown, Png, Jpeg, Tga };

bool EqualsIgnoringAsciiCase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
    if (x != *b)
      return false;
  }
  return *a == *b;
}

// DevIL 1.7.8's ilLoadImage picks its decoder by the text after the last '.' of the path,
// ignoring case, and uses that decoder alone; only for an unknown extension does it guess from the
// content. So the format checked here is the one the name says, and any other name is refused.
TFormat FormatFromName(const char *path) {
  const char *dot = std::strrchr(path, '.');
  if (!dot)
    return TFormat::Unknown;
  const char *ext = dot + 1;
  if (EqualsIgnoringAsciiCase(ext, "png"))
    return TFormat::Png;
  if (EqualsIgnoringAsciiCase(ext, "jpg") || EqualsIgnoringAsciiCase(ext, "jpeg"))
    return TFormat::Jpeg;
  if (EqualsIgnoringAsciiCase(ext, "tga"))
    return TFormat::Tga;
  return TFormat::Unknown;
}

bool DimensionsFit(uint64_t width, uint64_t height, int maxTextureSize) {
  const uint64_t maxSide = uint64_t(maxTextureSize);
  return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide &&
         width * height * 4 <= MaxPixelBytes;
}

uint32_t Be16(const uint8_t *p) {
  return uint32_t(p[0]) << 8 | p[1];
}
uint32_t Be32(const uint8_t *p) {
  return Be16(p) << 16 | Be16(p + 2);
}
uint32_t Le16(const uint8_t *p) {
  return uint32_t(p[1]) << 8 | p[0];
}

// Reads small pieces of an open file of known size through a window, so that walking many small
// chunks or segments costs few system calls.
class TReader {
public:
  TReader(int fd, uint64_t size) : Fd(fd), Size(size), Window(64 * 1024) {}

  uint64_t FileSize() const { return Size; }

  // True when all n bytes at offset lie within the file and were read into out.
  bool Read(uint64_t offset, void *out, size_t n) {
    if (n > Window.size() || offset > Size || n > Size - offset)
      return false;
    if (offset < WindowStart || offset + n > WindowStart + WindowLength) {
      if (!Fill(offset))
        return false;
      if (n > WindowLength)
        return false;
    }
    std::memcpy(out, Window.data() + (offset - WindowStart), n);
    return true;
  }

private:
  bool Fill(uint64_t offset) {
    WindowStart = offset;
    WindowLength = 0;
    const uint64_t want = Size - offset < Window.size() ? Size - offset : Window.size();
    while (WindowLength < want) {
      ssize_t got = pread(Fd, Window.data() + WindowLength, want - WindowLength,
                          off_t(offset + WindowLength));
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        return false; // an error, or the file shrank
      WindowLength += size_t(got);
    }
    return true;
  }

  int Fd;
  uint64_t Size;
  std::vector<uint8_t> Window;
  uint64_t WindowStart = 0;
  size_t WindowLength = 0;
};

// PNG: the signature, then chunks (length, type, data, CRC), each wholly within the file, IHDR
// first, up to an IEND.
bool PngLooksLoadable(TReader &file, int maxTextureSize) {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  uint8_t head[8];
  if (!file.Read(0, head, 8) || std::memcmp(head, Signature, 8) != 0)
    return false;
  uint64_t pos = 8;
  for (bool first = true;; first = false) {
    if (!file.Read(pos, head, 8))
      return false;
    const uint32_t length = Be32(head);
    if (length > 0x7fffffffu)
      return false;
    const uint64_t end = pos + 12 + length;
    if (end > file.FileSize())
      return false;
    const bool isIhdr = std::memcmp(head + 4, "IHDR", 4) == 0;
    if (first) {
      uint8_t ihdr[13];
      if (!isIhdr || length != 13 || !file.Read(pos + 8, ihdr, 13) ||
          !DimensionsFit(Be32(ihdr), Be32(ihdr + 4), maxTextureSize))
        return false;
    } else if (isIhdr) {
      return false;
    }
    if (std::memcmp(head + 4, "IEND", 4) == 0)
      return true;
    pos = end;
  }
}

// JPEG: SOI, then marker segments by their lengths, each wholly within the file, up to the first
// frame header (SOF0..SOF15 other than DHT, JPG and DAC), whose dimensions must fit.
bool JpegLooksLoadable(TReader &file, int maxTextureSize) {
  uint8_t b[8];
  if (!file.Read(0, b, 2) || b[0] != 0xff || b[1] != 0xd8)
    return false;
  uint64_t pos = 2;
  for (;;) {
    if (!file.Read(pos, b, 1) || b[0] != 0xff)
      return false;
    uint8_t marker;
    do { // a marker may be preceded by any number of 0xff fill bytes
      if (!file.Read(++pos, &marker, 1))
        return false;
    } while (marker == 0xff);
    ++pos; // now just past the marker
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
      continue; // TEM and RSTn stand alone
    if (marker == 0x00 || marker == 0xd8 || marker == 0xd9 || marker == 0xda)
      return false; // not a marker, a second SOI, EOI or a scan before any frame header
    if (!file.Read(pos, b, 2))
      return false;
    const uint32_t length = Be16(b);
    if (length < 2 || pos + length > file.FileSize())
      return false;
    const bool isFrameHeader =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (isFrameHeader) {
      // Length, sample precision, number of lines, samples per line, number of components.
      if (length < 8 || !file.Read(pos, b, 8))
        return false;
      return DimensionsFit(Be16(b + 5), Be16(b + 3), maxTextureSize);
    }
    pos += length;
  }
}

// TGA: the 18-byte header (true-colour or grey, uncompressed or RLE: colour-mapped images are
// refused, as DevIL 1.7.8 looks an index beyond the palette up in memory it never set), then enough
// data for every pixel: exactly so when uncompressed, at least a shortest RLE packet per 128 pixels
// for RLE (DevIL reports a TGA cut short as loaded, with pixels it never read).
bool TgaLooksLoadable(TReader &file, int maxTextureSize) {
  uint8_t h[18];
  if (!file.Read(0, h, 18))
    return false;
  const unsigned idLength = h[0], colourMapType = h[1], imageType = h[2];
  const unsigned colourMapLength = Le16(h + 5), colourMapEntryBits = h[7];
  const unsigned width = Le16(h + 12), height = Le16(h + 14), bitsPerPixel = h[16];
  const bool uncompressed = imageType == 2 || imageType == 3;
  const bool rle = imageType == 10 || imageType == 11;
  if (!(uncompressed || rle) || colourMapType > 1)
    return false;
  if (bitsPerPixel != 8 && bitsPerPixel != 15 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
      bitsPerPixel != 32)
    return false;
  if (!DimensionsFit(width, height, maxTextureSize))
    return false;
  // A colour map may come with a true-colour image too; it then lies unused before the pixels.
  const uint64_t colourMapBytes =
      colourMapType ? uint64_t(colourMapLength) * ((colourMapEntryBits + 7) / 8) : 0;
  const uint64_t pixels = uint64_t(width) * height, pixelBytes = (bitsPerPixel + 7) / 8;
  const uint64_t dataBytes =
      uncompressed ? pixels * pixelBytes : (pixels + 127) / 128 * (1 + pixelBytes);
  return 18 + idLength + colourMapBytes + dataBytes <= file.FileSize();
}

class TFd {
public:
  explicit TFd(int fd) : Fd(fd) {}
  ~TFd() {
    if (Fd >= 0)
      close(Fd);
  }
  TFd(const TFd &) = delete;
  TFd &operator=(const TFd &) = delete;
  int Fd;
};

} // namespace

bool ImageFileLooksLoadable(const char *path, int maxTextureSize) {
  if (!path || maxTextureSize < 1)
    return false;
  const TFormat format = FormatFromName(path);
  if (format == TFormat::Unknown)
    return false;
  // A FIFO or device would block or never end in the image library: only a regular file will do.
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  // O_NONBLOCK keeps open() from waiting should the path be swapped for a FIFO meanwhile; fstat
  // then checks what was actually opened.
  TFd fd(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Fd < 0 || fstat(fd.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      uint64_t(st.st_size) > MaxFileBytes)
    return false;
  TReader file(fd.Fd, uint64_t(st.st_size));
  switch (format) {
  case TFormat::Png:
    return PngLooksLoadable(file, maxTextureSize);
  case TFormat::Jpeg:
    return JpegLooksLoadable(file, maxTextureSize);
  case TFormat::Tga:
    return TgaLooksLoadable(file, maxTextureSize);
  case TFormat::Unknown:
    break;
  }
  return false;
}
