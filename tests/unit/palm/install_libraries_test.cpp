// The install aide and the Conduit Manager, loaded with dlopen as the
// installer loads them, over a Palm Desktop folder named by PALM_DESKTOP.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "palm/condmgr/condmgr.h"
#include "palm/desktop/desktop_folder.h"
#include "palm/instaide/instaide.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

// Owns one dlopen handle for the test's lifetime: RTLD_NOW resolves every symbol at load,
// RTLD_LOCAL keeps the library's symbols out of later lookups, and the destructor closes the
// handle only if the load succeeded.
class Library {
 public:
  explicit Library(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  template <typename Function>
  Function* Get(const char* name) {
    // The symbol is cast to the function type taken with decltype from the library's header;
    // nullptr comes back when the load failed or the symbol is absent, which the tests' ASSERTs
    // turn into a clear failure.
    return handle_ ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

class InstallLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    // The libraries find the Palm Desktop folder through PALM_DESKTOP, so it is set before any
    // call; the final 1 replaces any value already in the environment.
    setenv("PALM_DESKTOP", desktop.path().c_str(), 1);
    std::string error;
    ASSERT_TRUE(palm::InitDesktop(desktop.path(), error)) << error;
    // Two users, so getUserCount answers 2 and getUser index 1 is the second of them.
    for (const char* user : {"Ann", "Bob"}) ASSERT_TRUE(palm::AddUser(desktop.path(), user, error)) << error;
  }
  // Unsetting keeps this test's folder from carrying over into other tests in the same process.
  void TearDown() override { unsetenv("PALM_DESKTOP"); }

  palm_test::TempFolder desktop;
};

TEST_F(InstallLibraries, InstallAideReportsPathUsersAndQueuesFiles) {
  Library aide(PALM_INSTAIDE);
  auto getPath = aide.Get<decltype(PltGetPath)>("PltGetPath");
  auto getUserCount = aide.Get<decltype(PltGetUserCount)>("PltGetUserCount");
  auto getUser = aide.Get<decltype(PltGetUser)>("PltGetUser");
  auto installFile = aide.Get<decltype(PltInstallFile)>("PltInstallFile");
  ASSERT_TRUE(getPath && getUserCount && getUser && installFile);

  char path[260];
  int32_t size = sizeof path;
  // Kind 2 gives the path of Palm.exe in the desktop folder and returns its length: a desktop path
  // of 10 characters yields 18.
  EXPECT_EQ(getPath(2, path, &size), static_cast<int32_t>(desktop.path().size() + 8));
  EXPECT_EQ(std::string(path), desktop.path() + "Palm.exe");
  size = 5;
  EXPECT_EQ(getPath(2, path, &size), -1) << "a short buffer is never overrun";
  size = sizeof path;
  // A kind the aide does not serve answers 0, not a negative error.
  EXPECT_EQ(getPath(9, path, &size), 0);

  EXPECT_EQ(getUserCount(), 2);
  char name[1000];
  size = sizeof name;
  // getUser counts from 0, so index 1 is the second user; size comes back as the name's length, 3,
  // without the terminator.
  ASSERT_EQ(getUser(1, name, &size), 0);
  EXPECT_STREQ(name, "Bob");
  EXPECT_EQ(size, 3);
  size = sizeof name;
  // Index 2 is past the two users, so -1.
  EXPECT_EQ(getUser(2, name, &size), -1);

  palm_test::TempFolder source;
  palm_test::WriteFile(source.path() + "CVReader.prc", "payload");
  EXPECT_EQ(installFile("Bob", (source.path() + "CVReader.prc").c_str()), 0);
  EXPECT_EQ(palm_test::ReadFile(desktop.path() + "Bob/Install/CVReader.prc"), "payload");
  // installFile copies the file into the user's Install folder; -1 marks an unknown user and -2 a
  // missing source file.
  EXPECT_EQ(installFile("Nobody", (source.path() + "CVReader.prc").c_str()), -1);
  EXPECT_EQ(installFile("Bob", (source.path() + "Missing.prc").c_str()), -2);

  // Names reach the installer in the system's code page and come back so;
  // a name the code page cannot hold is handed out as stored.
  std::string error;
  ASSERT_TRUE(palm::AddUser(desktop.path(), "J\u00fcrgen \u20ac", error)) << error;
  ASSERT_TRUE(palm::AddUser(desktop.path(), "\u674e\u534e", error)) << error;
  size = sizeof name;
  // Index 2 is now the first added name; it comes back in the code page's single-byte form, not in
  // the UTF-8 it is stored in, and handing that form back to installFile still reaches the user's
  // folder.
  ASSERT_EQ(getUser(2, name, &size), 0);
  EXPECT_STREQ(name, "J\xfcrgen \x80");
  EXPECT_EQ(installFile(name, (source.path() + "CVReader.prc").c_str()), 0);
  EXPECT_EQ(palm_test::ReadFile(desktop.path() + "J\u00fcrgen \u20ac/Install/CVReader.prc"), "payload");
  size = sizeof name;
  ASSERT_EQ(getUser(3, name, &size), 0);
  EXPECT_STREQ(name, "\u674e\u534e");
  EXPECT_EQ(installFile(name, (source.path() + "CVReader.prc").c_str()), 0);
  EXPECT_EQ(palm_test::ReadFile(desktop.path() + "\u674e\u534e/Install/CVReader.prc"), "payload");

  // The libraries read PALM_DESKTOP on each call, not once at load: changing it now changes what
  // they answer.
  setenv("PALM_DESKTOP", (desktop.path() + "elsewhere").c_str(), 1);
  EXPECT_EQ(getUserCount(), -1) << "no Palm Desktop folder";
  EXPECT_EQ(getPath(2, path, &size), 0);
}

TEST_F(InstallLibraries, ConduitManagerRegistersAConduitStepByStep) {
  Library manager(PALM_CONDMGR);
  // CmInstallConduit is only checked to be exported; the steps below register one conduit a field
  // at a time.
  ASSERT_NE(manager.Get<decltype(CmInstallConduit)>("CmInstallConduit"), nullptr);
  auto installCreator = manager.Get<decltype(CmInstallCreator)>("CmInstallCreator");
  auto setName = manager.Get<decltype(CmSetCreatorName)>("CmSetCreatorName");
  auto setDirectory = manager.Get<decltype(CmSetCreatorDirectory)>("CmSetCreatorDirectory");
  auto setFile = manager.Get<decltype(CmSetCreatorFile)>("CmSetCreatorFile");
  auto setPriority = manager.Get<decltype(CmSetCreatorPriority)>("CmSetCreatorPriority");
  auto remove = manager.Get<decltype(CmRemoveConduitByCreator)>("CmRemoveConduitByCreator");
  auto count = manager.Get<decltype(CmGetConduitCount)>("CmGetConduitCount");
  ASSERT_TRUE(installCreator && setName && setDirectory && setFile && setPriority && remove && count);

  // The setters work on an entry that CmInstallCreator made; before it, even a valid name is
  // refused with CM_ERR_NOT_REGISTERED.
  EXPECT_EQ(setName("CVan", "CVDesktop.dll"), CM_ERR_NOT_REGISTERED) << "the creator comes first";
  // Registering twice (two users imported) leaves one entry.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(installCreator("CVan", 1), CM_ERR_NONE);
    ASSERT_EQ(setName("CVan", "CVDesktop.dll"), CM_ERR_NONE);
    ASSERT_EQ(setDirectory("CVan", "CVDesktop"), CM_ERR_NONE);
    ASSERT_EQ(setFile("CVan", "Corvane.dat"), CM_ERR_NONE);
    ASSERT_EQ(setPriority("CVan", 2), CM_ERR_NONE);
  }
  // The conduits file holds one comma-separated line per creator: creator, the value given to
  // CmInstallCreator, library, folder, file and priority; the second round rewrote this line
  // instead of adding another.
  EXPECT_EQ(palm_test::ReadFile(desktop.path() + "conduits"), "CVan,1,CVDesktop.dll,CVDesktop,Corvane.dat,2\n");
  EXPECT_EQ(count(), 1);

  // Each call runs when the array is built, in listed order, before the loop compares: a
  // three-letter or null creator, a comma or newline that would break the comma-separated line,
  // and an empty file are bad arguments, while an unknown creator is not registered.
  const struct {
    int32_t result;
    int32_t expected;
  } refusals[] = {
      {installCreator("CVa", 1), CM_ERR_BAD_ARGUMENT},
      {installCreator(nullptr, 1), CM_ERR_BAD_ARGUMENT},
      {setName("CVan", "a,b.dll"), CM_ERR_BAD_ARGUMENT},
      {setDirectory("CVan", "two\nlines"), CM_ERR_BAD_ARGUMENT},
      {setFile("CVan", ""), CM_ERR_BAD_ARGUMENT},
      {setPriority("Nope", 1), CM_ERR_NOT_REGISTERED},
      {remove("Nope"), CM_ERR_NOT_REGISTERED},
  };
  for (const auto& r : refusals) EXPECT_EQ(r.result, r.expected);
  EXPECT_EQ(remove("CVan"), CM_ERR_NONE);
  EXPECT_EQ(count(), 0);

  // Deleting Palm.exe alone makes registration answer CM_ERR_NO_DESKTOP, so the manager checks for
  // that file before it writes.
  platform::FileDelete(desktop.path() + "Palm.exe");
  EXPECT_EQ(installCreator("CVan", 1), CM_ERR_NO_DESKTOP);
}

}  // namespace
