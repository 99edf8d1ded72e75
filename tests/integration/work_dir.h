#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The demo's five images, in the order the Earth scene loads them.
extern const std::vector<std::string> ImageNames;

// A temporary working directory for one program run, with a data/ folder holding copies of the
// repository's images (copies, so that images being remade meanwhile cannot change a run).
// Removed with everything in it when the object goes away.
class TWorkDir {
public:
  TWorkDir();
  // The folder called folder in a zip archive unpacked into a new temporary directory, as a user
  // unpacks a downloaded package. Path() is empty when the archive could not be unpacked.
  TWorkDir(const std::string &zipArchive, const std::string &folder);
  ~TWorkDir();
  TWorkDir(const TWorkDir &) = delete;
  TWorkDir &operator=(const TWorkDir &) = delete;

  const std::string &Path() const { return Root; }
  // data/NAME inside this directory.
  std::string DataFile(const std::string &name) const;
  void Remove(const std::string &name) const;
  void Write(const std::string &name, const std::vector<uint8_t> &bytes) const;

private:
  std::string Temporary; // the directory removed at the end
  std::string Root;
};

// The bytes of the repository's image NAME.
std::vector<uint8_t> RepositoryImage(const std::string &name);
