// The real SyncAgent.dll, loaded as the host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

// Only declared here, because the tests treat feature objects as opaque pointers.
class FeatureInterface;

namespace {

using TextQuery = int32_t (*)(char*, int32_t);
using IndexedTextQuery = int32_t (*)(uint32_t, char*, int32_t);
using PairQuery = bool (*)(int32_t*, int32_t*);
using IndexedPairQuery = bool (*)(uint32_t, int32_t*, int32_t*);
using CountQuery = bool (*)(int32_t*);
using Create = bool (*)(FeatureInterface**, const char*, int32_t, int32_t, const char*, uint32_t);
using Destroy = bool (*)(FeatureInterface*);

// The twelve names the module must export. They are also the exact set expected in its dynamic
// symbol table.
const char* const kExports[] = {
    "GetPluginSystemVersion",       "GetPluginType",
    "GetPluginName",                "GetPluginCopyright",
    "GetPluginDescription",         "GetPluginVersion",
    "GetNumberOfSupportedFeatures", "GetSupportedFeatureName",
    "GetSupportedFeatureClassName", "GetSupportedFeatureClassVersion",
    "CreateFeatureObject",          "DestroyFeatureObject",
};

// CORVANE_BIN is a build-time definition that names the folder holding the built module.
const std::string kModulePath = std::string(CORVANE_BIN) + "/SyncAgent.dll";

class Exports : public ::testing::Test {
 protected:
  // The module is loaded once for the whole suite. RTLD_NOW resolves every symbol at load time, so
  // a missing dependency fails here, and RTLD_LOCAL keeps the module's symbols out of global
  // lookups.
  static void SetUpTestSuite() { module = dlopen(kModulePath.c_str(), RTLD_NOW | RTLD_LOCAL); }
  template <typename F>
  F Get(const char* name) {
    // Casts the looked-up symbol to the requested function-pointer type. A missing name gives
    // null.
    return reinterpret_cast<F>(dlsym(module, name));
  }
  // Each test stops early, with the dlerror text, when the suite-level load failed.
  void SetUp() override { ASSERT_NE(module, nullptr) << dlerror(); }
  static void* module;
};
void* Exports::module = nullptr;

TEST_F(Exports, EveryExportIsFound) {
  for (const char* name : kExports) EXPECT_NE(dlsym(module, name), nullptr) << name;
}

TEST_F(Exports, DynamicSymbolTableHoldsExactlyTheTwelve) {
  // nm -D --defined-only prints each defined dynamic symbol as an address, a kind letter and a
  // name.
  const std::string command = "nm -D --defined-only " + kModulePath;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> defined;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A line with fewer than three fields leaves name empty, and such a line is skipped below.
    fields >> address >> kind >> name;
    // Version nodes of the script show up as absolute symbols.
    if (!name.empty() && kind != "A") defined.insert(name);
  }
  // A nonzero exit from nm fails the test, so a partial list is never compared.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(defined, std::set<std::string>(std::begin(kExports), std::end(kExports)));
}

TEST_F(Exports, PluginTextsAreEmpty) {
  for (const char* name : {"GetPluginType", "GetPluginName", "GetPluginCopyright", "GetPluginDescription"}) {
    auto query = Get<TextQuery>(name);
    ASSERT_NE(query, nullptr) << name;
    // With a null buffer the result is the size needed. For an empty text that size is 1, just the
    // terminator.
    EXPECT_EQ(query(nullptr, 0), 1) << name;
    char buffer[10];
    std::memset(buffer, '#', sizeof buffer);
    // With a buffer, the result is the buffer length passed in, not the text length. Only the
    // terminator is written, which buffer[1] still being '#' confirms.
    EXPECT_EQ(query(buffer, 10), 10) << name;
    EXPECT_EQ(buffer[0], '\0') << name;
    EXPECT_EQ(buffer[1], '#') << name;
  }
}

TEST_F(Exports, FeatureTextsFollowTheTextRule) {
  struct Case {
    const char* exportName;
    uint32_t index;
    int32_t length;
    bool nullBuffer;
    int32_t result;
    std::string written;
  };
  const std::string name = "SyncAgent Feature";
  const std::string className = "SyncAgent Feature class";
  // The rule these cases show: a null buffer returns the text length plus one, so the 17-character
  // name gives 18. A short buffer gets a cut text without a terminator, and the result is the
  // buffer length, so 4 gives "Sync". A large buffer gets the text plus its terminator and returns
  // the buffer length. An unknown index, including 0xFFFFFFFF, returns 0 and writes nothing.
  const Case cases[] = {
      {"GetSupportedFeatureName", 0, 0, true, 18, ""},
      {"GetSupportedFeatureName", 0, 4, false, 4, "Sync"},
      {"GetSupportedFeatureName", 0, 20, false, 20, name + std::string(1, '\0')},
      {"GetSupportedFeatureName", 1, 20, false, 0, ""},
      {"GetSupportedFeatureName", 0xFFFFFFFFu, 20, false, 0, ""},
      {"GetSupportedFeatureClassName", 0, 0, true, 24, ""},
      {"GetSupportedFeatureClassName", 0, 30, false, 30, className + std::string(1, '\0')},
      {"GetSupportedFeatureClassName", 1, 30, false, 0, ""},
  };
  for (const Case& c : cases) {
    auto query = Get<IndexedTextQuery>(c.exportName);
    ASSERT_NE(query, nullptr);
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(query(c.index, c.nullBuffer ? nullptr : buffer, c.length), c.result)
        << c.exportName << " " << c.index << " " << c.length;
    // Checks the expected bytes. The byte right after them must still be '#', which shows nothing
    // was written past them.
    EXPECT_EQ(std::string(buffer, c.written.size()), c.written) << c.exportName << " " << c.length;
    EXPECT_EQ(buffer[c.written.size()], '#') << c.exportName << " " << c.length;
  }
}

TEST_F(Exports, VersionsAndCount) {
  int32_t first = -7, second = -7;
  // The starting values of -7 show that each query really wrote its outputs.
  EXPECT_TRUE(Get<PairQuery>("GetPluginSystemVersion")(&first, &second));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
  EXPECT_TRUE(Get<PairQuery>("GetPluginVersion")(&first, &second));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  int32_t count = -7;
  EXPECT_TRUE(Get<CountQuery>("GetNumberOfSupportedFeatures")(&count));
  EXPECT_EQ(count, 1);

  auto classVersion = Get<IndexedPairQuery>("GetSupportedFeatureClassVersion");
  first = second = -7;
  EXPECT_TRUE(classVersion(0, &first, &second));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  first = second = -7;
  EXPECT_FALSE(classVersion(1, &first, &second));
  EXPECT_FALSE(classVersion(static_cast<uint32_t>(-1), &first, &second));
  // A refused index leaves both outputs untouched.
  EXPECT_EQ(first, -7);
  EXPECT_EQ(second, -7);
}

TEST_F(Exports, CreateFeatureObjectMatchesVersionAndNamesExactly) {
  struct Case {
    const char* className;
    int32_t first;
    int32_t second;
    const char* featureName;
    bool created;
  };
  // Only the exact class name, class version 0.1 and the exact feature name create an object.
  // Other versions, a different case, swapped names and null names are all refused.
  const Case cases[] = {
      {"SyncAgent Feature class", 0, 1, "SyncAgent Feature", true},
      {"SyncAgent Feature class", 0, 2, "SyncAgent Feature", false},
      {"SyncAgent Feature class", 1, 1, "SyncAgent Feature", false},
      {"syncagent feature class", 0, 1, "SyncAgent Feature", false},
      {"SyncAgent Feature class", 0, 1, "SyncAgent feature", false},
      {"SyncAgent Feature", 0, 1, "SyncAgent Feature class", false},
      {nullptr, 0, 1, "SyncAgent Feature", false},
      {"SyncAgent Feature class", 0, 1, nullptr, false},
  };
  auto create = Get<Create>("CreateFeatureObject");
  auto destroy = Get<Destroy>("DestroyFeatureObject");
  for (const Case& c : cases) {
    // A non-null sentinel shows whether create writes the out pointer. On success it is replaced,
    // and on failure it must stay unchanged.
    auto* sentinel = reinterpret_cast<FeatureInterface*>(0x1234);
    FeatureInterface* object = sentinel;
    EXPECT_EQ(create(&object, c.className, c.first, c.second, c.featureName, 99), c.created)
        << (c.className ? c.className : "(null)") << " " << c.first << "." << c.second;
    if (c.created) {
      EXPECT_NE(object, sentinel);
      EXPECT_NE(object, nullptr);
      EXPECT_TRUE(destroy(object));
    } else {
      EXPECT_EQ(object, sentinel);
    }
  }
  // Destroying null counts as success. Creating with a null out pointer is refused.
  EXPECT_TRUE(destroy(nullptr));
  EXPECT_FALSE(create(nullptr, "SyncAgent Feature class", 0, 1, "SyncAgent Feature", 0));
}

}  // namespace
