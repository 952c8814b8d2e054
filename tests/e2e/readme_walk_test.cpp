// The README's walk "Running the programs by hand", taken from README.md as
// it stands and run with bash in a fresh folder whose build/bin is this
// build's: every step must work, and the HotSync must carry the memos both
// ways and install the catalogue's database.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/e2e/e2e_world.h"

namespace {

namespace fs = std::filesystem;

// The first ```sh block after the heading; empty when there is none.
std::string WalkFromReadme(const std::string& readme) {
  const size_t heading = readme.find("\n## Running the programs by hand");
  if (heading == std::string::npos) return "";
  const size_t start = readme.find("\n```sh\n", heading);
  if (start == std::string::npos) return "";
  const size_t end = readme.find("\n```\n", start + 7);
  if (end == std::string::npos) return "";
  return readme.substr(start + 7, end - start - 6);
}

int RunIn(const std::string& folder, const std::string& command) {
  const int status = std::system(("cd '" + folder + "' && " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReadmeWalk, RunsAsWrittenInAFreshFolder) {
  const std::string walk = WalkFromReadme(e2e::ReadFile(std::string(CORVANE_FIXTURES) + "/../../README.md"));
  ASSERT_NE(walk, "") << "README.md has no walk";
  char pattern[] = "/tmp/corvane-walk-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  fs::create_directories(folder + "/build");
  fs::create_directory_symlink(CORVANE_BIN, folder + "/build/bin");
  e2e::WriteFile(folder + "/walk.sh", walk);

  // In a session of its own, so that whatever the walk leaves running (the
  // service, when a step fails before the walk stops it) ends with it; its
  // temporary folder inside ours.
  const int status = RunIn(folder,
                           "TMPDIR=\"$PWD\" setsid bash -c 'timeout 240 bash -e walk.sh >walk.out 2>&1 </dev/null & walk=$!; "
                           "trap \"\" TERM; wait $walk; status=$?; kill -TERM 0; exit $status'");
  const std::string output = e2e::ReadFile(folder + "/walk.out");
  EXPECT_EQ(status, 0) << output;
  for (const char* part : {"HotSync completed: ", " conduits run, 0 failed", "MemoDB: 1 added, 0 replaced",
                           "CVDesktop: News: installed", "    Buy milk\n", "    From the service\n"}) {
    EXPECT_TRUE(e2e::Contains(output, part)) << part << "\n" << output;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
