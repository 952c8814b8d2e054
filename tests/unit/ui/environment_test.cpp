// A program with a modal dialog run unattended: the display chosen from the
// environment and the operator script from CORVANE_OPERATOR.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Returns the whole file, or an empty string when it cannot be opened.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

TEST(EnvironmentTest, OperatorScriptRunsTheProgramUnattended) {
  struct Case {
    const char* environment;
    const char* result;
    const char* stderrHas;
  };
  // Each case gives the extra environment, the line the probe writes to its result file, and text
  // its standard error must contain. "wait 300" in each script waits for the probe's dialog before
  // the other steps run.
  const Case cases[] = {
      {"CORVANE_DISPLAY=headless CORVANE_OPERATOR='wait 300; press 406; tick 411; answer cancel; press 1'",
       "result=0 action=2 kind=1 box=2 display=headless\n", "Corvane: Action chosen.\nKeep it?\n"},
      // No terminal here: asking for one falls back to headless.
      {"CORVANE_DISPLAY=terminal CORVANE_OPERATOR='wait 300\nkey esc'", "result=1 action=-1 kind=-1 box=0 display=headless\n",
       ""},
      {"CORVANE_OPERATOR='wait 300; key enter'", "result=0 action=0 kind=2 box=1 display=headless\n", "Corvane: "},
  };
  // The process id keeps runs of this test in different processes from sharing files.
  std::string base = ::testing::TempDir() + "ui_probe_env_" + std::to_string(getpid());
  for (const Case& c : cases) {
    // Removing the old result first means a probe that writes nothing cannot pass on the previous
    // case's file.
    std::remove(base.c_str());
    // env -u drops inherited settings so only the case's variables apply. timeout bounds a hung
    // dialog, and stdin comes from /dev/null.
    std::string command = std::string("env -u CORVANE_DISPLAY -u CORVANE_OPERATOR ") + c.environment +
                          " timeout 120 " UI_TERMINAL_PROBE " " + base + " </dev/null 2>" + base + ".err >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << c.environment;
    EXPECT_EQ(ReadFile(base), c.result) << c.environment;
    EXPECT_NE(ReadFile(base + ".err").find(c.stderrHas), std::string::npos) << c.environment;
  }
  // Removes the result, error and .pid files of the last case.
  for (const char* suffix : {"", ".pid", ".err"}) std::remove((base + suffix).c_str());
}

}  // namespace
