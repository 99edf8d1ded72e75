#include "image_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

// DevIL computes an image's size in bytes as a 32-bit unsigned integer.
constexpr uint64_t DevilSizeLimit = uint64_t(1) << 32;

// libpng inflates every compressed text chunk of a file, up to 8 MB each, and keeps the text; a
// few hundred take DevIL tens of seconds and gigabytes. Real files carry a handful.
constexpr int MaxCompressedTexts = 16;

// The most scans a real encoder writes: cjpeg and jpegtran take scan scripts of up to 100 scans
// (their -progressive, like ImageMagick's -interlace Plane, writes 6 to 18). Each scan is a pass
// over its components' blocks, and a crafted file repeats scans by the thousand for a few bytes
// each (1000 over 8192x8192 take DevIL 12 s); the budget below bounds the passes over large images.
constexpr int MaxJpegScans = 100;

// The five images together. A large real set, a 16384x8192 Earth map, an 8192x4096 sky and small
// sun, glow and atmosphere images, is 168 M pixels and 0.5 to 1.2 GiB of files, decoded images
// and coefficients; through DevIL, ILUT and the GL it loads in 2 to 4 s with 0.97 GB at the peak.
// A pixel takes 14 to 44 ns there (8-bit JPEG to 16-bit PNG), a block in a scan up to 70 ns
// (refinement scans over all 63 coefficients). At these limits the worst sets measured take 7 s
// and 1.6 GB (16-bit PNGs), 3.5 s and 1.1 GB (three 8192x8000 RGBA TGAs), 3 s (the most scans).
constexpr TImageCost Budget = {uint64_t(3) << 26, uint64_t(3) << 29, uint64_t(1) << 25};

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

// The image's sides fit a texture, and its size as DevIL keeps it, bytesPerPixel a pixel, does
// not wrap. On success cost gets the pixels and these bytes on top of the file's own.
bool SizeFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel, int maxTextureSize,
              TImageCost &cost) {
  const uint64_t maxSide = uint64_t(maxTextureSize);
  if (width < 1 || height < 1 || width > maxSide || height > maxSide ||
      width * height * bytesPerPixel >= DevilSizeLimit)
    return false;
  cost.Pixels = width * height;
  cost.Bytes += cost.Pixels * bytesPerPixel;
  return true;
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

// Reads an open file of known size through a window, so that walking many small chunks, segments
// or packets costs few system calls.
class TReader {
public:
  static constexpr size_t WindowSize = 64 * 1024;

  TReader(int fd, uint64_t size) : Fd(fd), Size(size), Window(WindowSize) {}

  uint64_t FileSize() const { return Size; }

  // The n bytes at offset (n at most WindowSize), valid until the next call; null when they do
  // not all lie within the file.
  const uint8_t *Span(uint64_t offset, size_t n) {
    if (n > WindowSize || offset > Size || n > Size - offset)
      return nullptr;
    if (offset < WindowStart || offset + n > WindowStart + WindowLength)
      if (!Fill(offset) || n > WindowLength)
        return nullptr;
    return Window.data() + (offset - WindowStart);
  }

  // The bytes from offset to the window's end (n of them, at least one), refilling the window
  // when offset lies outside it; null at the end of the file.
  const uint8_t *SpanFrom(uint64_t offset, size_t &n) {
    n = 0;
    if (offset >= Size)
      return nullptr;
    if (offset < WindowStart || offset >= WindowStart + WindowLength)
      if (!Fill(offset))
        return nullptr;
    n = size_t(WindowStart + WindowLength - offset);
    return Window.data() + (offset - WindowStart);
  }

  // True when all n bytes at offset lie within the file and were copied to out.
  bool Read(uint64_t offset, void *out, size_t n) {
    for (auto *to = static_cast<uint8_t *>(out); n > 0;) {
      const size_t piece = std::min(n, WindowSize);
      const uint8_t *from = Span(offset, piece);
      if (!from)
        return false;
      std::memcpy(to, from, piece);
      to += piece;
      offset += piece;
      n -= piece;
    }
    return true;
  }

private:
  bool Fill(uint64_t offset) {
    WindowStart = offset;
    WindowLength = 0;
    const size_t want = size_t(std::min<uint64_t>(Size - offset, WindowSize));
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

// ---- PNG

bool IsCompressedText(const uint8_t *type, const uint8_t *data, size_t length) {
  if (std::memcmp(type, "zTXt", 4) == 0)
    return true;
  if (std::memcmp(type, "iTXt", 4) != 0)
    return false;
  // A keyword of up to 79 bytes and its terminating zero, then the compression flag.
  const auto *end =
      static_cast<const uint8_t *>(std::memchr(data, 0, std::min<size_t>(length, 80)));
  return end && end + 1 < data + length && end[1] != 0;
}

struct TPngHeader {
  png_uint_32 Width = 0, Height = 0;
  int BitDepth = 0, ColourType = 0;
  bool Transparency = false;
  uint64_t FirstIdat = 0; // the offset of the first IDAT chunk
  int CompressedTexts = 0;
};

struct TPngInput {
  TReader *File;
  uint64_t Offset;
  int CompressedTexts;
};

void PngReadProc(png_structp png, png_bytep out, size_t n) {
  auto *input = static_cast<TPngInput *>(png_get_io_ptr(png));
  if (!input->File->Read(input->Offset, out, n))
    png_error(png, "file cut short");
  input->Offset += n;
}

// Counts compressed text chunks, which the reader is told to treat as unknown, instead of
// inflating them.
int PngChunkProc(png_structp png, png_unknown_chunkp chunk) {
  auto *input = static_cast<TPngInput *>(png_get_user_chunk_ptr(png));
  input->CompressedTexts += IsCompressedText(chunk->name, chunk->data, chunk->size);
  return 1;
}

void PngErrorProc(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void PngWarningProc(png_structp, png_const_charp) {}

// libpng reads the signature and every chunk before the image data, checking their order, lengths,
// CRCs and IHDR's fields, as DevIL's decoder will.
bool ReadPngHeader(TReader &file, TPngHeader &header) {
  TPngInput input = {&file, 0, 0};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorProc, PngWarningProc);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &input, PngReadProc);
  static const png_byte CompressedTextChunks[] = "zTXt\0iTXt";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, CompressedTextChunks, 2);
  png_set_read_user_chunk_fn(png, &input, PngChunkProc);
  png_read_info(png, info);
  header.Width = png_get_image_width(png, info);
  header.Height = png_get_image_height(png, info);
  header.BitDepth = png_get_bit_depth(png, info);
  header.ColourType = png_get_color_type(png, info);
  header.Transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  header.FirstIdat = input.Offset - 8; // libpng stops after the first IDAT's length and type
  header.CompressedTexts = input.CompressedTexts;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// From the first IDAT on, the chunks up to IEND, each wholly within the file: DevIL hangs on a file
// cut inside an ancillary chunk, but decodes one that ends after a whole chunk without IEND.
bool PngChunksAfterHeaderFit(TReader &file, uint64_t offset, int &compressedTexts) {
  while (offset < file.FileSize()) {
    uint8_t head[8 + 81];
    if (!file.Read(offset, head, 8))
      return false;
    const uint32_t length = Be32(head);
    if (length > 0x7fffffffu || offset + 12 + length > file.FileSize())
      return false;
    if (std::memcmp(head + 4, "IEND", 4) == 0)
      return true;
    const size_t start = std::min<size_t>(length, 81);
    if (!file.Read(offset + 8, head + 8, start))
      return false;
    compressedTexts += IsCompressedText(head + 4, head + 8, start);
    offset += 12 + uint64_t(length);
  }
  return true;
}

// PNG: DevIL keeps 16-bit samples as 16 bits, and a palette as indices that ILUT turns into RGB,
// or RGBA with tRNS; these count as the larger image.
bool PngLooksLoadable(TReader &file, int maxTextureSize, TImageCost &cost) {
  TPngHeader h;
  if (!ReadPngHeader(file, h) || !PngChunksAfterHeaderFit(file, h.FirstIdat, h.CompressedTexts) ||
      h.CompressedTexts > MaxCompressedTexts)
    return false;
  const bool alpha = h.ColourType & PNG_COLOR_MASK_ALPHA;
  const unsigned channels =
      (h.ColourType & PNG_COLOR_MASK_COLOR ? 3 : 1) + alpha + (h.Transparency && !alpha);
  return SizeFits(h.Width, h.Height, channels * (h.BitDepth == 16 ? 2 : 1), maxTextureSize, cost);
}

// ---- JPEG

struct TJpegComponent {
  int Id;
  uint64_t Blocks;
};

struct TJpegHeader {
  unsigned Width = 0, Height = 0;
  int Components = 0;
  bool AdobeYcck = false; // an Adobe marker with transform 2
  std::vector<TJpegComponent> Blocks;
  uint64_t FirstScanBlocks = 0;
  uint64_t FirstScanData = 0; // the offset of the first scan's entropy-coded data
};

struct TJpegErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// libjpeg's own handler ends the process; this one returns to the check.
void JpegErrorExitProc(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TJpegErrors *>(info->err)->Jump, 1);
}

void JpegOutputMessageProc(j_common_ptr) {}

struct TJpegSource {
  jpeg_source_mgr Manager;
  TReader *File;
  uint64_t Next; // the offset of the byte after the buffer
};

void JpegInitSourceProc(j_decompress_ptr) {}
void JpegTermSourceProc(j_decompress_ptr) {}

// At the end of the file, like libjpeg's own file source: an EOI marker.
boolean JpegFillInputBufferProc(j_decompress_ptr info) {
  static const JOCTET EndOfImage[2] = {0xff, JPEG_EOI};
  auto *source = reinterpret_cast<TJpegSource *>(info->src);
  size_t n = 0;
  const uint8_t *bytes = source->File->SpanFrom(source->Next, n);
  if (!bytes) {
    bytes = EndOfImage;
    n = 2;
  }
  source->Manager.next_input_byte = bytes;
  source->Manager.bytes_in_buffer = n;
  source->Next += n;
  return TRUE;
}

void JpegSkipInputDataProc(j_decompress_ptr info, long n) {
  auto *source = reinterpret_cast<TJpegSource *>(info->src);
  if (n <= 0)
    return;
  if (size_t(n) <= source->Manager.bytes_in_buffer) {
    source->Manager.next_input_byte += n;
    source->Manager.bytes_in_buffer -= size_t(n);
    return;
  }
  source->Next += uint64_t(n) - source->Manager.bytes_in_buffer;
  source->Manager.bytes_in_buffer = 0;
}

// libjpeg reads the markers up to the first scan, skipping fill and stray bytes as DevIL's decoder
// will, and checks the frame, its tables and the first scan's header.
bool ReadJpegHeader(TReader &file, TJpegHeader &header) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  TJpegErrors errors;
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = JpegErrorExitProc;
  errors.Manager.output_message = JpegOutputMessageProc;
  if (setjmp(errors.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  TJpegSource source = {{}, &file, 0};
  source.Manager.init_source = JpegInitSourceProc;
  source.Manager.fill_input_buffer = JpegFillInputBufferProc;
  source.Manager.skip_input_data = JpegSkipInputDataProc;
  source.Manager.resync_to_restart = jpeg_resync_to_restart;
  source.Manager.term_source = JpegTermSourceProc;
  info.src = &source.Manager;
  jpeg_read_header(&info, TRUE);
  header.Width = info.image_width;
  header.Height = info.image_height;
  header.Components = info.num_components;
  header.AdobeYcck = info.saw_Adobe_marker && info.Adobe_transform == 2;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info &c = info.comp_info[i];
    header.Blocks.push_back({c.component_id, uint64_t(c.width_in_blocks) * c.height_in_blocks});
  }
  for (int i = 0; i < info.comps_in_scan; ++i)
    header.FirstScanBlocks +=
        uint64_t(info.cur_comp_info[i]->width_in_blocks) * info.cur_comp_info[i]->height_in_blocks;
  header.FirstScanData = source.Next - source.Manager.bytes_in_buffer;
  jpeg_destroy_decompress(&info);
  return true;
}

constexpr uint8_t StartOfScan = 0xda;

uint64_t BlocksOfScan(const TJpegHeader &header, const uint8_t *scanHeader, size_t length) {
  uint64_t blocks = 0;
  for (size_t i = 0; i < scanHeader[0] && 1 + 2 * i < length; ++i)
    for (const TJpegComponent &c : header.Blocks)
      if (c.Id == scanHeader[1 + 2 * i])
        blocks += c.Blocks;
  return blocks;
}

// Walks the scans after the first one, without decoding: entropy-coded data runs to the next
// marker (0xff followed by neither 0 nor a restart marker), other segments pass by their
// lengths. Stops at EOI or at the end of the file, which libjpeg takes as EOI. The number of
// scans, or 0 when there are more than MaxJpegScans.
int CountJpegScans(TReader &file, const TJpegHeader &header, TImageCost &cost) {
  int scans = 1;
  cost.BlockScans = header.FirstScanBlocks;
  for (uint64_t offset = header.FirstScanData;;) {
    size_t n = 0;
    const uint8_t *bytes = file.SpanFrom(offset, n);
    if (!bytes)
      return scans;
    const auto *mark = static_cast<const uint8_t *>(std::memchr(bytes, 0xff, n));
    if (!mark) {
      offset += n;
      continue;
    }
    offset += uint64_t(mark - bytes) + 1;
    uint8_t marker = 0xff;
    while (marker == 0xff) // fill bytes
      if (!file.Read(offset++, &marker, 1))
        return scans;
    if (marker == 0x00 || marker == 0x01 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7))
      continue;
    uint8_t segment[2 + 1 + 2 * 4];
    if (marker == JPEG_EOI || !file.Read(offset, segment, 2))
      return scans;
    const uint32_t length = Be16(segment);
    if (marker == StartOfScan) {
      if (++scans > MaxJpegScans)
        return 0;
      const size_t read = std::min<size_t>(length, sizeof segment);
      if (read < 3 || !file.Read(offset, segment, read))
        return scans;
      cost.BlockScans += BlocksOfScan(header, segment + 2, read - 2);
    }
    offset += length;
  }
}

// JPEG: one or three components (DevIL hands CMYK back as RGBA and has no GL format for others),
// with few scans. DevIL keeps a byte a component; libjpeg keeps a whole image's coefficients, 128
// bytes a block, while it reads a file with several scans.
bool JpegLooksLoadable(TReader &file, int maxTextureSize, TImageCost &cost) {
  TJpegHeader h;
  if (!ReadJpegHeader(file, h) || (h.Components != 1 && h.Components != 3) || h.AdobeYcck ||
      !SizeFits(h.Width, h.Height, unsigned(h.Components), maxTextureSize, cost))
    return false;
  const int scans = CountJpegScans(file, h, cost);
  if (scans > 1)
    for (const TJpegComponent &c : h.Blocks)
      cost.Bytes += c.Blocks * sizeof(JBLOCK);
  return scans > 0;
}

// ---- TGA

// TGA: the 18-byte header, an ID, a colour map and the pixels, by hand, as no library here reads
// TGA. What DevIL decodes correctly:
// - colour-mapped (types 1 and 9): 8-bit indices into a map of 24- or 32-bit entries that starts
//   at entry 0 (DevIL misreads 15- and 16-bit entries and ignores the first entry's number) and
//   holds every index (DevIL looks an index beyond it up in memory it never set);
// - true-colour (types 2 and 10) of 15, 16, 24 or 32 bits, 15 and 16 without an alpha bit (DevIL
//   drops it, showing transparent pixels opaque), and 8-bit grey (types 3 and 11; DevIL reads
//   16-bit grey+alpha as stripes), with no colour map (DevIL reads one as the first pixels);
// - data for every pixel, uncompressed or as run-length packets (DevIL reports a file cut short
//   as loaded, with pixels it never read).
// DevIL keeps 3 bytes a pixel for 15 and 16 bits; ILUT gives colour-mapped pixels the map's size.
class TTgaImage {
public:
  bool Check(TReader &file, int maxTextureSize, TImageCost &cost) {
    const uint8_t *h = file.Span(0, 18);
    if (!h)
      return false;
    const unsigned idLength = h[0], mapType = h[1], type = h[2], firstEntry = Le16(h + 3);
    const unsigned mapLength = Le16(h + 5), entryBits = h[7], bits = h[16], alphaBits = h[17] & 15;
    MapLength = mapLength;
    ColourMapped = type == 1 || type == 9;
    PixelBytes = (bits + 7) / 8;
    const bool trueColour = type == 2 || type == 10, grey = type == 3 || type == 11;
    const uint64_t mapBytes = mapType == 1 ? uint64_t(mapLength) * ((entryBits + 7) / 8) : 0;
    unsigned keptBytes = PixelBytes;
    if (ColourMapped) {
      if (mapType != 1 || bits != 8 || firstEntry != 0 || mapLength == 0 ||
          (entryBits != 24 && entryBits != 32))
        return false;
      keptBytes = entryBits / 8;
    } else if (trueColour) {
      if (mapType > 1 || mapBytes > 0 || (bits != 15 && bits != 16 && bits != 24 && bits != 32) ||
          (bits <= 16 && alphaBits > 0))
        return false;
      keptBytes = bits <= 16 ? 3 : PixelBytes;
    } else if (!grey || mapType > 1 || mapBytes > 0 || bits != 8) {
      return false;
    }
    const uint64_t width = Le16(h + 12), height = Le16(h + 14);
    if (!SizeFits(width, height, keptBytes, maxTextureSize, cost))
      return false;
    const uint64_t data = 18 + idLength + mapBytes;
    return type >= 9 ? PacketsFit(file, data, cost.Pixels) : PixelsFit(file, data, cost.Pixels);
  }

private:
  bool IndicesFit(const uint8_t *pixels, size_t n) const {
    if (!ColourMapped || MapLength >= 256)
      return true;
    for (size_t i = 0; i < n; ++i)
      if (pixels[i] >= MapLength)
        return false;
    return true;
  }

  bool PixelsFit(TReader &file, uint64_t offset, uint64_t pixels) const {
    const uint64_t end = offset + pixels * PixelBytes;
    if (end > file.FileSize())
      return false;
    if (!ColourMapped)
      return true;
    for (size_t n = 0; offset < end; offset += n) {
      const uint8_t *bytes = file.SpanFrom(offset, n);
      n = size_t(std::min<uint64_t>(n, end - offset));
      if (!bytes || !IndicesFit(bytes, n))
        return false;
    }
    return true;
  }

  // Packet by packet; DevIL stops at the last pixel even when the last packet runs past it.
  bool PacketsFit(TReader &file, uint64_t offset, uint64_t pixels) const {
    for (uint64_t done = 0; done < pixels;) {
      const uint8_t *head = file.Span(offset, 1);
      if (!head)
        return false;
      const bool run = *head & 0x80;
      const unsigned count = (*head & 0x7f) + 1u, values = run ? 1 : count;
      const uint8_t *bytes = file.Span(offset + 1, values * PixelBytes);
      if (!bytes || !IndicesFit(bytes, values * PixelBytes))
        return false;
      offset += 1 + values * PixelBytes;
      done += count;
    }
    return true;
  }

  unsigned MapLength = 0, PixelBytes = 0;
  bool ColourMapped = false;
};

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

bool FitsBudget(const TImageCost &spent, const TImageCost &cost) {
  return spent.Pixels + cost.Pixels <= Budget.Pixels && spent.Bytes + cost.Bytes <= Budget.Bytes &&
         spent.BlockScans + cost.BlockScans <= Budget.BlockScans;
}

} // namespace

bool CheckImageFile(const char *path, int maxTextureSize, TImageCost &cost) {
  cost = TImageCost();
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
  if (fd.Fd < 0 || fstat(fd.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
    return false;
  TReader file(fd.Fd, uint64_t(st.st_size));
  cost.Bytes = file.FileSize();
  switch (format) {
  case TFormat::Png:
    return PngLooksLoadable(file, maxTextureSize, cost);
  case TFormat::Jpeg:
    return JpegLooksLoadable(file, maxTextureSize, cost);
  case TFormat::Tga:
    return TTgaImage().Check(file, maxTextureSize, cost);
  case TFormat::Unknown:
    break;
  }
  return false;
}

bool ImageFileLooksLoadable(const char *path, int maxTextureSize) {
  TImageCost cost;
  return CheckImageFile(path, maxTextureSize, cost);
}

bool TImageBudget::Admit(const char *path, int maxTextureSize) {
  TImageCost cost;
  if (!CheckImageFile(path, maxTextureSize, cost) || !FitsBudget(Spent, cost))
    return false;
  Spent.Pixels += cost.Pixels;
  Spent.Bytes += cost.Bytes;
  Spent.BlockScans += cost.BlockScans;
  return true;
}
