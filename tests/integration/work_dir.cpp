#include "work_dir.h"

#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

const std::vector<std::string> ImageNames = {"atmosphere.png", "earth.jpg", "sun.png", "shine.png",
                                             "sky.tga"};

TWorkDir::TWorkDir() {
  Root = MakeTemporaryDirectory("earth-run-");
  if (Root.empty())
    return;
  fs::create_directory(Root + "/data");
  for (const std::string &name : ImageNames)
    fs::copy_file(fs::path(DATA_DIR) / name, DataFile(name));
}

TWorkDir::~TWorkDir() {
  std::error_code ignored;
  if (!Root.empty())
    fs::remove_all(Root, ignored);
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
