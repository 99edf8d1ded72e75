#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

std::string MakeTemporaryDirectory(const std::string &prefix) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  std::random_device random;
  // Making a directory fails when the name exists, so a name once made is this call's alone.
  for (int attempt = 0; !error && attempt < 100; ++attempt) {
    const fs::path path = temporary / (prefix + std::to_string(random()));
    if (fs::create_directory(path, error))
      return path.string();
  }
  return {};
}

std::string ReadFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}
