#pragma once

#include <string>

// How the program runs: as the interactive demo, or as a screen saver that draws into the window a
// saver host gives it and turns the view by itself.
struct TSaverOptions {
  bool Saver = false;
  // The host's window; 0 for the whole screen (the root window).
  unsigned long HostWindow = 0;
  // A full-screen saver of its own, as Windows starts one: any key, button or move ends it.
  bool EndsOnInput = false;
  // Only the settings are asked for: a message that there is nothing to set, owned by the window
  // SettingsOwner (0: none).
  bool Settings = false;
  unsigned long SettingsOwner = 0;
  // Set when an option was malformed: the line to print before ending with code 1.
  std::string Error;
};

// Takes the saver's own options out of the argument vector, so that GLUT gets the rest:
// -window-id ID or --window-id ID (decimal, or hexadecimal after 0x) names the host's window,
// -root or --root the whole screen. Windows' screen saver arguments too, in either case and with
// - for /: /s full screen, ending on input; /p ID or /p:ID the preview window; /c or /c:ID the
// settings, as is no argument at all for a program file named *.scr. hostWindowVariable is the
// value of the environment variable through which a host names its window (null when unset); it
// alone also selects the saver, and an ID given on the command line wins over it.
TSaverOptions TakeSaverOptions(int &argc, char **argv, const char *hostWindowVariable);

// The same with the host's variable read from the environment.
TSaverOptions TakeSaverOptions(int &argc, char **argv);
