#pragma once

#include <string>

// What a Windows shortcut (.lnk file) starts: its target's path, the working folder it starts
// the target in and where its icon is, as Windows paths, in UTF-8. Empty when the file holds no
// such entry.
struct TShellLink {
  std::string Target;
  std::string WorkingFolder;
  std::string IconLocation;
};

// Reads a shortcut as the shell link format lays it out: a header, the target's item list, the
// link information with the target's local path, then counted strings (name, relative path,
// working folder, arguments, icon location), each present when its header flag is set.
TShellLink ReadShellLink(const std::string &bytes);
