/*
 * Builds the directory a program under test runs in, either from copies of the repository's images
 * or from an unpacked zip archive. Temporary is what the destructor removes, while Root is what
 * callers see and may be a folder below it. An empty Root tells the caller that the setup failed.
 */
#include "work_dir.h"

#include "process.h"
#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

const std::vector<std::string> ImageNames = {"atmosphere.png", "earth.jpg", "sun.png", "shine.png",
                                             "sky.tga"};

TWorkDir::TWorkDir() : Temporary(MakeTemporaryDirectory("earth-run-")), Root(Temporary) {
  // Without this return an empty Root would turn the paths below into /data at the top of the file
  // system.
  if (Root.empty())
    return;
  fs::create_directory(Root + "/data");
  for (const std::string &name : ImageNames)
    fs::copy_file(fs::path(DATA_DIR) / name, DataFile(name));
}

TWorkDir::TWorkDir(const std::string &zipArchive, const std::string &folder)
    : Temporary(MakeTemporaryDirectory("earth-unzipped-")) {
  if (Temporary.empty())
    return;
  const TToolResult unzip = RunTool({"unzip", "-q", zipArchive, "-d", Temporary}, "");
  if (unzip.Outcome == "exit code 0" && fs::is_directory(Temporary + "/" + folder))
    Root = Temporary + "/" + folder;
}

TWorkDir::~TWorkDir() {
  // The overload with an error code does not throw for file system errors, which would end the
  // process if it happened in a destructor.
  std::error_code ignored;
  if (!Temporary.empty())
    fs::remove_all(Temporary, ignored);
}

std::string TWorkDir::DataFile(const std::string &name) const {
  return Root + "/data/" + name;
}

void TWorkDir::Remove(const std::string &name) const {
  fs::remove(DataFile(name));
}

void TWorkDir::Write(const std::string &name, const std::vector<uint8_t> &bytes) const {
  Remove(name);
  std::ofstream out(DataFile(name), std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> RepositoryImage(const std::string &name) {
  std::ifstream in(fs::path(DATA_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
