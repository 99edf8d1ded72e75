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

} // namespace

TSaverOptions TakeSaverOptions(int &argc, char **argv, const char *hostWindowVariable) {
  TSaverOptions options;
  bool idGiven = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (IsRootOption(argv[i])) {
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
