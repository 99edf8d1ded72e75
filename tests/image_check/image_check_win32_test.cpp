// The image check on Windows: a device name (also with an image's extension, in any folder) where
// an image should be is refused by its name, without opening the device; a named pipe is refused at
// once: reading the console or a pipe would wait for input that never comes. Files whose names
// only resemble a device's are checked as any other. And how much memory a check takes.

#include "check_peak.h"
#include "fixture_bytes.h"
#include "image_check.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

long CheckPeakKiB(const std::string &path, int maxTexture) {
  ImageFileLooksLoadable(path.c_str(), maxTexture);
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
    return -1;
  return long(counters.PeakWorkingSetSize / 1024);
}

namespace {

// Success when the check refuses path within 5 s.
testing::AssertionResult RefusedAtOnce(const std::string &path) {
  auto result = std::make_shared<std::promise<bool>>();
  std::future<bool> done = result->get_future();
  // Detached, so that a check stuck in a read fails the test instead of hanging the run.
  std::thread([result, path] {
    result->set_value(ImageFileLooksLoadable(path.c_str(), 64));
  }).detach();
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    return testing::AssertionFailure() << path << ": blocked";
  if (done.get())
    return testing::AssertionFailure() << path << ": admitted";
  return testing::AssertionSuccess();
}

// Nothing is opened, so nothing waits.
TEST(WindowsSpecialFile, DeviceNamesAreRefusedByName) {
  for (const char *path :
       {"NUL.png",  "nul.jpg",          "data\\NUL.png", "CON.tga",      "data\\con.png",
        "PRN.png",  "AUX.jpg",          "Aux.JPG",       "COM1.tga",     "com9.png",
        "LPT1.png", "lpt9.jpg",         "NUL",           "NUL.tar.png",  "NUL .png",
        "COM3:",    "a\\b\\c\\PRN.tga", "data/LPT2.png", "C:\\COM4.png", "\\\\.\\NUL.png"})
    EXPECT_FALSE(ImageFileLooksLoadable(path, 64)) << path;
}

TEST(WindowsSpecialFile, NamesThatOnlyResembleDevicesAreCheckedAsFiles) {
  const std::filesystem::path dir = MakeTemporaryDirectory("image_check_win32_test.");
  ASSERT_FALSE(dir.empty());
  for (const char *name : {"COM0.png", "COM10.png", "LPT.png", "CONSOLE.png", "NULL.png",
                           "XNUL.png", "PRN_.png", "AUX1.png", "NUL-.png"}) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << OnePixelPng();
    EXPECT_TRUE(ImageFileLooksLoadable(path.string().c_str(), 64)) << path.string();
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

TEST(WindowsSpecialFile, NamedPipeIsRefusedAtOnce) {
  const std::string path =
      "\\\\.\\pipe\\image_check_test_" + std::to_string(GetCurrentProcessId()) + ".png";
  const HANDLE pipe =
      CreateNamedPipeA(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(RefusedAtOnce(path));
  CloseHandle(pipe);
}

} // namespace
