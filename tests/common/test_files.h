#pragma once

#include <string>

// A new empty directory below the system's temporary folder, named prefix plus a unique suffix;
// empty when it cannot be made.
std::string MakeTemporaryDirectory(const std::string &prefix);

// The whole content of the file at path; empty when it cannot be read.
std::string ReadFile(const std::string &path);
