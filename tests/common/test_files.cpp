#include "test_files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

std::string MakeTemporaryDirectory(const std::string &prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    return {};
  return pattern;
}

std::string ReadFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}
