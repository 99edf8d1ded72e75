// The demo's window as window managers and desktops identify it: by its class, which the menu
// entry names as StartupWMClass, and by the process and host that own it.

#include "process.h"
#include "work_dir.h"
#include "x_server.h"

#include "test_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <sstream>
#include <thread>

namespace {

// The value of key=value in the desktop entry's text, or empty.
std::string DesktopEntryValue(const std::string &entry, const std::string &key) {
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, key.size() + 1, key + "=") == 0)
      return line.substr(key.size() + 1);
  return "";
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

TEST(EarthDemoWindow, NamesItsClassProcessAndHost) {
  const std::string wmClass = DesktopEntryValue(ReadFile(DESKTOP_ENTRY), "StartupWMClass");
  ASSERT_FALSE(wmClass.empty()) << "no StartupWMClass in " << DESKTOP_ENTRY;
  TXServer server(640, 480);
  ASSERT_TRUE(server.Ready()) << server.Error();
  TWorkDir dir;
  TProcess demo({PROGRAM_PATH}, dir.Path(), server.Name());
  const TWindow window = server.WaitForTopWindow(10s);
  ASSERT_NE(window, 0u) << "no window; the demo: " << demo.Outcome() << ", " << demo.Stdout();

  // GLUT maps the window as it creates it, so the properties may follow the map by a moment.
  const std::vector<std::string> xprop{"xprop",    "-id",         WindowId(window),
                                       "WM_CLASS", "_NET_WM_PID", "WM_CLIENT_MACHINE"};
  const std::string expected = "WM_CLASS(STRING) = \"" + wmClass + "\", \"" + wmClass + "\"\n" +
                               "_NET_WM_PID(CARDINAL) = " + std::to_string(demo.Id()) + "\n" +
                               "WM_CLIENT_MACHINE(STRING) = \"" + HostName() + "\"\n";
  std::string shown;
  for (int attempt = 0; attempt < 50 && shown != expected; ++attempt) {
    std::this_thread::sleep_for(20ms);
    shown = RunTool(xprop, server.Name()).Stdout;
  }
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(demo.Running()) << demo.Outcome() << ", " << demo.Stdout();
}

} // namespace
