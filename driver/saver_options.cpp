#include "saver_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char HostWindowVariable[] = "XSCREENSAVER_WINDOW";

// A window id as decimal digits, or as hexadecimal digits after 0x; false for anything else,
// 0 included, which names no window.
bool ParseWindowId(const char *text, unsigned long &window) {
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  if (!std::isxdigit(static_cast<unsigned char>(text[0])))
    return false;
  char *end = nullptr;
  errno = 0;
  window = std::strtoul(text, &end, base);
  return *end == '\0' && errno == 0 && window != 0;
}

// xscreensaver hands a hack its -root as --root.
bool IsRootOption(const char *argument) {
  return std::strcmp(argument, "-root") == 0 || std::strcmp(argument, "--root") == 0;
}

bool IsWindowIdOption(const char *argument) {
  return std::strcmp(argument, "-window-id") == 0 || std::strcmp(argument, "--window-id") == 0;
}

// A Windows screen saver argument: /s, /p or /c in either case, or with - for /, its window after
// a colon or in the next argument. letter is 0 for any other argument.
struct TScrArgument {
  char Letter = 0;
  const char *AttachedWindow = nullptr;
};

TScrArgument ScrArgumentOf(const char *argument) {
  TScrArgument scr;
  if ((argument[0] != '/' && argument[0] != '-') || !argument[1])
    return scr;
  const char letter = char(std::tolower(static_cast<unsigned char>(argument[1])));
  if (!std::strchr("spc", letter) || (argument[2] && argument[2] != ':'))
    return scr;
  scr.Letter = letter;
  if (argument[2] == ':')
    scr.AttachedWindow = argument + 3;
  return scr;
}

bool EndsWith(const char *text, const char *end) {
  const size_t length = std::strlen(text), endLength = std::strlen(end);
  if (length < endLength)
    return false;
  for (size_t i = 0; i < endLength; ++i)
    if (std::tolower(static_cast<unsigned char>(text[length - endLength + i])) != end[i])
      return false;
  return true;
}

// Takes the Windows argument at argv[i] and, when it holds the window, the next one; returns the
// index of the last argument taken.
int TakeScrArgument(const TScrArgument &scr, int argc, char **argv, int i, TSaverOptions &options) {
  const char *window = scr.AttachedWindow;
  if (!window && scr.Letter == 'p' && i + 1 < argc)
    window = argv[++i];
  if (scr.Letter == 'c') {
    options.Settings = true;
    if (window && !ParseWindowId(window, options.SettingsOwner))
      options.Error = std::string("Bad window id after /c: ") + window;
    return i;
  }
  options.Saver = true;
  options.EndsOnInput = scr.Letter == 's';
  if (scr.Letter == 'p' && (!window || !ParseWindowId(window, options.HostWindow)))
    options.Error = std::string("Bad window id after /p: ") + (window ? window : "none");
  return i;
}

} // namespace

TSaverOptions TakeSaverOptions(int &argc, char **argv, const char *hostWindowVariable) {
  TSaverOptions options;
  bool idGiven = false;
  // Windows starts a screen saver file with no argument to have its settings shown.
  options.Settings = argc == 1 && EndsWith(argv[0], ".scr");
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const TScrArgument scr = ScrArgumentOf(argv[i]);
    if (scr.Letter) {
      idGiven = idGiven || scr.Letter == 'p';
      i = TakeScrArgument(scr, argc, argv, i, options);
    } else if (IsRootOption(argv[i])) {
      options.Saver = true;
    } else if (IsWindowIdOption(argv[i])) {
      options.Saver = idGiven = true;
      if (i + 1 == argc || !ParseWindowId(argv[i + 1], options.HostWindow))
        options.Error = std::string("Bad window id after ") + argv[i] + ": " +
                        (i + 1 < argc ? argv[i + 1] : "none");
      ++i;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argv[kept] = nullptr;
  argc = kept;
  if (!idGiven && hostWindowVariable && *hostWindowVariable) {
    options.Saver = true;
    if (!ParseWindowId(hostWindowVariable, options.HostWindow))
      options.Error =
          std::string("Bad window id in ") + HostWindowVariable + ": " + hostWindowVariable;
  }
  return options;
}

TSaverOptions TakeSaverOptions(int &argc, char **argv) {
  return TakeSaverOptions(argc, argv, std::getenv(HostWindowVariable));
}
