#pragma once

#include "demo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The star field's size, written out rather than taken from StarCount, so that a changed constant
// fails the tests.
constexpr int ExpectedStars = 50001;

// The log as one text, a line per call, so that a failed comparison shows a readable diff.
std::string Text(const std::vector<std::string> &calls);

// The calls whose line does not start with / starts with prefix.
std::vector<std::string> WithoutCalls(const std::vector<std::string> &calls,
                                      const std::string &prefix);
std::vector<std::string> OnlyCalls(const std::vector<std::string> &calls,
                                   const std::string &prefix);

// What the driver's constructor calls, in order, given the arguments of TArguments.
extern const std::string DriverCreationCalls;

// A process argument vector for the driver's constructor.
struct TArguments {
  int Count = 1;
  char Program[16] = "unit_tests";
  char *Vector[2] = {Program, nullptr};
};

// Every test starts from an empty log and the recorder's default settings.
class TRecordingTest : public testing::Test {
protected:
  void SetUp() override;
};

// A driver made through the recording layer and set as the global Demo.
class TDriverTest : public TRecordingTest {
protected:
  void SetUp() override;
  void TearDown() override;

  TArguments Arguments;
  std::unique_ptr<TDemo> Driver;
};

// The five image paths of the Earth scene in load order, with the texture names the recording
// layer hands out for them.
struct TImageFile {
  const char *Path;
  unsigned Name;
};
extern const TImageFile SceneImages[5];

// A temporary working directory holding data/ with a tiny valid PNG, JPEG and TGA file under each
// of the scene's image paths, as the scene reads them relative to the working directory. The
// recording layer is told the texture names of SceneImages.
class TImageDirectory {
public:
  TImageDirectory();
  ~TImageDirectory();
  TImageDirectory(const TImageDirectory &) = delete;
  TImageDirectory &operator=(const TImageDirectory &) = delete;

  void Remove(const char *path);

private:
  std::string Root;
  std::string PreviousDirectory;
};

// A death test ends in a child process; what the child did comes back through files. In the child,
// Arm sends standard output to a file and registers an exit handler that saves the call log and a
// snapshot of that file. The handler runs before the C library flushes its streams at exit, so the
// snapshot holds only what the program itself flushed.
class TChildReport {
public:
  TChildReport();
  ~TChildReport();
  TChildReport(const TChildReport &) = delete;
  TChildReport &operator=(const TChildReport &) = delete;

  // In the child, before the statement that should end the process.
  void Arm();

  // In the parent, once the child has ended.
  std::vector<std::string> Calls() const;
  std::string StandardOutputAtExit() const;

private:
  std::string Directory;
};
