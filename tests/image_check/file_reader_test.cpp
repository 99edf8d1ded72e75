// The image check's windowed reader on a real file: the bytes of every span it hands out are the
// file's, wherever the span lies against its window and the file's end.

#include "file_reader.h"
#include "regular_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr size_t Window = TReader::WindowSize;
// Two windows and a part of a third.
constexpr uint64_t FileSize = 2 * Window + 1000;

// No two neighbouring bytes alike and none zero, so a byte left unread or taken from elsewhere in
// the window shows.
uint8_t ByteAt(uint64_t offset) {
  return uint8_t(1 + offset % 251);
}

struct TSpanCase {
  const char *Name;
  uint64_t Offset;
  size_t Length;
  bool Within; // all of it lies within the file and the reader hands it out
};

void PrintTo(const TSpanCase &span, std::ostream *out) {
  *out << span.Name;
}

// Each span is asked for after one at the file's start, which puts the reader's window there.
const TSpanCase SpanCases[] = {
    {"FirstByte", 0, 1, true},
    {"StartOfFile", 0, 4096, true},
    {"EndingAtTheWindowsEdge", Window - 16, 16, true},
    {"LastByteOfTheWindow", Window - 1, 1, true},
    {"FirstByteAfterTheWindow", Window, 1, true},
    {"CrossingTheWindowsEdge", Window - 8, 16, true},
    {"AsLongAsTheWindow", 0, Window, true},
    {"AsLongAsTheWindowCrossingIt", 1, Window, true},
    {"LongerThanTheWindow", 0, Window + 1, false},
    {"EndingAtTheFilesEnd", FileSize - 16, 16, true},
    {"LastByteOfTheFile", FileSize - 1, 1, true},
    {"OneByteBeyondTheFile", FileSize - 15, 16, false},
    {"AtTheFilesEnd", FileSize, 1, false},
    {"AsLongAsTheWindowToTheFilesEnd", FileSize - Window, Window, true},
    {"AsLongAsTheWindowPastTheFilesEnd", FileSize - Window + 1, Window, false},
};

class FileReader : public ::testing::TestWithParam<TSpanCase> {
protected:
  static void SetUpTestSuite() {
    Dir = new fs::path(MakeTemporaryDirectory("file_reader_test."));
    std::string bytes(FileSize, '\0');
    for (uint64_t offset = 0; offset < FileSize; ++offset)
      bytes[offset] = char(ByteAt(offset));
    std::ofstream(*Dir / "bytes", std::ios::binary) << bytes;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(*Dir, ignored);
    delete Dir;
  }

  static std::string Path() { return (*Dir / "bytes").string(); }

  static fs::path *Dir;
};

fs::path *FileReader::Dir = nullptr;

// The first offset in the span whose byte is not the file's, or the span's end.
uint64_t FirstWrongByte(const uint8_t *span, uint64_t offset, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (span[i] != ByteAt(offset + i))
      return offset + i;
  return offset + length;
}

TEST_P(FileReader, SpanHoldsTheFilesBytesOrIsRefused) {
  const TSpanCase &span = GetParam();
  TRegularFile file(Path().c_str());
  ASSERT_TRUE(file.IsOpen()) << Path();
  TReader reader(file);
  ASSERT_NE(reader.Span(0, 1), nullptr);

  const uint8_t *bytes = reader.Span(span.Offset, span.Length);
  if (!span.Within) {
    EXPECT_EQ(bytes, nullptr);
    return;
  }
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(FirstWrongByte(bytes, span.Offset, span.Length), span.Offset + span.Length);
}

// Reading from an offset on hands out the rest of the window there, up to the file's end.
TEST_P(FileReader, SpanFromHoldsTheFilesBytesToTheWindowsEnd) {
  const TSpanCase &span = GetParam();
  TRegularFile file(Path().c_str());
  ASSERT_TRUE(file.IsOpen()) << Path();
  TReader reader(file);
  ASSERT_NE(reader.Span(0, 1), nullptr);

  size_t length = 0;
  const uint8_t *bytes = reader.SpanFrom(span.Offset, length);
  if (span.Offset >= FileSize) {
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0u);
    return;
  }
  ASSERT_NE(bytes, nullptr);
  // A window put at the file's start reaches to its edge; one put at the offset, a window long.
  const uint64_t windowEnd = span.Offset < Window ? Window : span.Offset + Window;
  EXPECT_EQ(span.Offset + length, std::min(windowEnd, FileSize));
  EXPECT_EQ(FirstWrongByte(bytes, span.Offset, length), span.Offset + length);
}

INSTANTIATE_TEST_SUITE_P(Spans, FileReader, ::testing::ValuesIn(SpanCases),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
