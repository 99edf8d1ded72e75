#include "shell_link.h"

#include <cstdint>
#include <string>

namespace {

enum TLinkFlag : uint32_t {
  HasTargetIdList = 1u << 0,
  HasLinkInfo = 1u << 1,
  HasName = 1u << 2,
  HasRelativePath = 1u << 3,
  HasWorkingFolder = 1u << 4,
  HasArguments = 1u << 5,
  HasIconLocation = 1u << 6,
  IsUnicode = 1u << 7,
};

constexpr size_t HeaderSize = 0x4c;

// Little-endian reads that yield 0 past the end, so that a cut file gives empty entries.
class TReader {
public:
  explicit TReader(const std::string &bytes) : Bytes(bytes) {}

  uint32_t U16(size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }

  // Up to count single bytes, up to the first zero; the paths here are ASCII.
  std::string Narrow(size_t at, size_t count = SIZE_MAX) const {
    std::string text;
    for (; at < Bytes.size() && Bytes[at] != '\0' && text.size() < count; ++at)
      text += Bytes[at];
    return text;
  }

  // count UTF-16 code units, in UTF-8, up to the first zero.
  std::string Wide(size_t at, size_t count) const {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t unit = U16(at + 2 * i);
      if (unit == 0)
        break;
      AppendUtf8(text, unit);
    }
    return text;
  }

private:
  uint32_t Byte(size_t at) const { return at < Bytes.size() ? uint8_t(Bytes[at]) : 0; }

  // Code units of the Basic Multilingual Plane only: Windows paths of the installer's making.
  static void AppendUtf8(std::string &text, uint32_t unit) {
    if (unit < 0x80) {
      text += char(unit);
    } else if (unit < 0x800) {
      text += char(0xc0 | unit >> 6);
      text += char(0x80 | (unit & 0x3f));
    } else {
      text += char(0xe0 | unit >> 12);
      text += char(0x80 | (unit >> 6 & 0x3f));
      text += char(0x80 | (unit & 0x3f));
    }
  }

  const std::string &Bytes;
};

// The local path in the link information: the base path and the common path suffix together.
std::string LocalPath(const TReader &link, size_t info) {
  constexpr uint32_t VolumeIdAndLocalBasePath = 1;
  if (!(link.U32(info + 8) & VolumeIdAndLocalBasePath))
    return {};
  return link.Narrow(info + link.U32(info + 16)) + link.Narrow(info + link.U32(info + 24));
}

} // namespace

TShellLink ReadShellLink(const std::string &bytes) {
  const TReader link(bytes);
  TShellLink shown;
  if (link.U32(0) != HeaderSize)
    return shown;
  const uint32_t flags = link.U32(0x14);
  size_t at = HeaderSize;
  if (flags & HasTargetIdList)
    at += 2 + link.U16(at);
  if (flags & HasLinkInfo) {
    shown.Target = LocalPath(link, at);
    at += link.U32(at);
  }
  const size_t unitSize = flags & IsUnicode ? 2 : 1;
  const auto nextString = [&] {
    const size_t count = link.U16(at);
    const std::string text = unitSize == 2 ? link.Wide(at + 2, count) : link.Narrow(at + 2, count);
    at += 2 + count * unitSize;
    return text;
  };
  for (TLinkFlag before : {HasName, HasRelativePath})
    if (flags & before)
      nextString();
  if (flags & HasWorkingFolder)
    shown.WorkingFolder = nextString();
  if (flags & HasArguments)
    nextString();
  if (flags & HasIconLocation)
    shown.IconLocation = nextString();
  return shown;
}
