#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "store/local_files.h"
#include "store/work_folder.h"
#include "xml/xml_tree.h"

namespace fs = std::filesystem;

namespace {

std::string folderText;  // what the work-folder source hands out
const char* FolderSource() { return folderText.c_str(); }

class LocalFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("corvane-store-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    folderText = folder.string() + "/";
    SetWorkFolderSource(FolderSource);
    LocalTakeTreeLoss();  // left by an earlier test
  }
  void TearDown() override {
    LocalCloseAppends();
    SetWorkFolderSource(nullptr);
    fs::remove_all(folder);
  }

  std::string Contents(const std::string& name) const {
    LocalCloseAppends();  // appended trees are written when appends close
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }

  fs::path folder;
};

TEST_F(LocalFiles, AppendCreatesAndAppendsToTheNameAsGiven) {
  EXPECT_TRUE(LocalAppend("a.b", "abc", 3));
  EXPECT_TRUE(LocalAppend("a.b", "def", 3));
  EXPECT_TRUE(LocalAppend("a.b", "", 0));
  EXPECT_EQ(Contents("a.b"), "abcdef");
  EXPECT_FALSE(fs::exists(folder / "a"));
  EXPECT_FALSE(LocalAppend("a.b", "x", -1));
  EXPECT_EQ(Contents("a.b"), "abcdef");
}

TEST_F(LocalFiles, AppendFailsWhenTheFileCannotBeOpened) {
  folderText = (folder / "missing" / "").string();
  EXPECT_FALSE(LocalAppend("x", "abc", 3));
  EXPECT_EQ(LocalFileSize("x"), 0);
  char buffer[4];
  EXPECT_EQ(LocalReadAt("x", 0, buffer, sizeof buffer), 0);
}

TEST_F(LocalFiles, AppendTreeParksElementsBackToBack) {
  for (const char* command : {"1", "2"}) {
    XmlNode* status = XmlNewElement("Status", nullptr, nullptr);
    XmlAddElement("CmdID", command, nullptr, status);
    XmlAddElement("Data", "200", nullptr, status);
    EXPECT_EQ(LocalAppendTree(kStatusMapFile, status), 0);
    XmlFreeTree(status);
  }
  EXPECT_EQ(Contents(kStatusMapFile),
            "<Status><CmdID>1</CmdID><Data>200</Data></Status><Status><CmdID>2</CmdID><Data>200</Data></Status>");
}

TEST_F(LocalFiles, AppendTreeWritesNamespacesAndEscapedValuesButNoContentFiles) {
  Write("Items", "<Item></Item>");
  XmlNode* add = XmlNewElement("Add", nullptr, nullptr);
  XmlNode* meta = XmlAddElement("Meta", nullptr, nullptr, add);
  XmlAddElement("Type", "a<b&c", "syncml:metinf", meta);
  XmlSetContentFile(add, "Items");
  XmlNode* holder = XmlNewElement(nullptr, nullptr, nullptr);
  XmlAddElement("Lost", nullptr, nullptr, holder);
  XmlAppendChild(add, holder);
  // Its start tag fits the 199-character tag buffer, its end tag does not.
  XmlNode* oversized = XmlAddElement(std::string(197, 'n').c_str(), "v", nullptr, add);
  XmlAddElement("Lost", nullptr, nullptr, oversized);
  LocalAppendTree("DBNAME:TMP1MemoDB.pdb;", add);
  XmlFreeTree(add);
  // The name is reduced to its file-name part; the holder and the node whose
  // tags cannot both be written are left out whole.
  EXPECT_EQ(Contents("TMP1MemoDB"), "<Add><Meta><Type xmlns='syncml:metinf'>a&lt;b&amp;c</Type></Meta></Add>");
}

// A file appended to stays open; one deleted or replaced meanwhile by other
// means is opened again, so no append goes to a file without a name.
TEST_F(LocalFiles, AppendsReachAFileDeletedOrReplacedMeanwhile) {
  ASSERT_TRUE(LocalAppend("journal", "a", 1));
  fs::remove(folder / "journal");
  ASSERT_TRUE(LocalAppend("journal", "b", 1));
  EXPECT_EQ(Contents("journal"), "b");
  Write("journal.new", "c");
  fs::rename(folder / "journal.new", folder / "journal");
  ASSERT_TRUE(LocalAppend("journal", "d", 1));
  EXPECT_EQ(Contents("journal"), "cd");
  EXPECT_TRUE(LocalDelete("journal"));
  EXPECT_FALSE(fs::exists(folder / "journal"));
  ASSERT_TRUE(LocalAppend("journal", "e", 1));
  EXPECT_EQ(Contents("journal"), "e");
}

// Appended trees are gathered, but whatever sizes, reads or deletes the
// file here meets every tree appended before; plain appends (the journal
// that must outlive a crash) are on disk at once.
TEST_F(LocalFiles, GatheredTreesMeetEveryLaterReader) {
  const std::string one = "<Status><Data>200</Data></Status>";
  XmlNode* status = XmlNewElement("Status", nullptr, nullptr);
  XmlAddElement("Data", "200", nullptr, status);
  LocalAppendTree(kStatusMapFile, status);
  EXPECT_EQ(LocalFileSize(kStatusMapFile), static_cast<int32_t>(one.size()));
  LocalAppendTree(kStatusMapFile, status);
  char buffer[128] = {};
  ASSERT_EQ(LocalReadAt(kStatusMapFile, 0, buffer, sizeof buffer), static_cast<int32_t>(2 * one.size()));
  EXPECT_EQ(std::string(buffer, 2 * one.size()), one + one);
  // A tree gathered for a file deleted before it was written goes with the file.
  LocalAppendTree(kStatusMapFile, status);
  EXPECT_TRUE(LocalDelete(kStatusMapFile));
  LocalCloseAppends();
  EXPECT_FALSE(fs::exists(folder / kStatusMapFile));
  LocalAppendTree(kStatusMapFile, status);
  fs::remove(folder / kStatusMapFile);
  LocalAppendTree(kStatusMapFile, status);
  EXPECT_EQ(Contents(kStatusMapFile), one);
  XmlFreeTree(status);

  ASSERT_TRUE(LocalAppend("journal", "entry\n", 6));
  std::ifstream journal(folder / "journal", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(journal), {}), "entry\n");
}

// A tree that cannot be appended (a full disk, which /dev/full stands for,
// takes the gathered trees; no folder for the file) is told once, when
// asked. A plain append tells its own caller, and is no tree lost.
TEST_F(LocalFiles, LostTreesAreToldWhenAsked) {
  EXPECT_FALSE(LocalTakeTreeLoss());
  fs::create_symlink("/dev/full", folder / "Full");
  EXPECT_FALSE(LocalAppend("Full", "entry\n", 6));
  EXPECT_FALSE(LocalTakeTreeLoss());
  XmlNode* status = XmlNewElement("Status", nullptr, nullptr);
  LocalAppendTree("Full", status);  // gathered: nothing written yet
  EXPECT_TRUE(LocalTakeTreeLoss());
  EXPECT_FALSE(LocalTakeTreeLoss());
  folderText = (folder / "missing" / "").string();
  LocalAppendTree("x", status);
  EXPECT_TRUE(LocalTakeTreeLoss());
  XmlFreeTree(status);
}

// A tree reaches its file in one write. The work file here is a pipe: each
// time the writer closes it (appends keep it open until LocalCloseAppends),
// the reader sees one stretch of bytes ending in end-of-file.
TEST_F(LocalFiles, AppendTreeWritesTheWholeTreeAtOnce) {
  const std::string expected =
      "<Map><CmdID>4</CmdID><MapItem><Target>12</Target><Source>7</Source></MapItem></Map>";
  const std::string pipe = (folder / kStatusMapFile).string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::vector<std::string> stretches;
  std::thread reader([&] {
    for (size_t total = 0; total < expected.size();) {
      const int fd = open(pipe.c_str(), O_RDONLY);
      if (fd < 0) return;
      std::string stretch;
      char buffer[256];
      for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) stretch.append(buffer, static_cast<size_t>(got));
      close(fd);
      total += stretch.size();
      stretches.push_back(stretch);
    }
  });
  XmlNode* map = XmlNewElement("Map", nullptr, nullptr);
  XmlAddElement("CmdID", "4", nullptr, map);
  XmlNode* item = XmlAddElement("MapItem", nullptr, nullptr, map);
  XmlAddElement("Target", "12", nullptr, item);
  XmlAddElement("Source", "7", nullptr, item);
  EXPECT_EQ(LocalAppendTree(kStatusMapFile, map), 0);
  LocalCloseAppends();
  XmlFreeTree(map);
  reader.join();
  EXPECT_EQ(stretches, std::vector<std::string>{expected});
}

TEST_F(LocalFiles, FileSizeCreatesAMissingFileEmpty) {
  EXPECT_EQ(LocalFileSize("MSyncStatnMaps"), 0);
  EXPECT_TRUE(fs::exists(folder / "MSyncStatnMaps"));
  Write("TMP2Notes", std::string(1000, 'x'));
  EXPECT_EQ(LocalFileSize("TMP2Notes"), 1000);
  EXPECT_EQ(LocalFileSize("TMP2Notes.pdb"), 1000);
  EXPECT_EQ(LocalFileSize("DBNAME:TMP2Notes.pdb;RECID:3"), 1000);
}

TEST_F(LocalFiles, FileSizeBeyond32BitsIsRefused) {
  Write("huge", "");
  std::error_code error;
  fs::resize_file(folder / "huge", 3ull << 30, error);  // sparse: no disk used
  if (error) GTEST_SKIP() << "no sparse files here";
  EXPECT_EQ(LocalFileSize("huge"), -1);
}

TEST_F(LocalFiles, ReadAtReadsPiecesAndZeroAtTheEnd) {
  Write("data", "0123456789");
  const struct {
    int32_t offset;
    int32_t count;
    const char* bytes;
  } cases[] = {
      {0, 4, "0123"}, {4, 4, "4567"}, {8, 4, "89"}, {9, 1, "9"},
      {10, 4, ""},    {50, 4, ""},    {-1, 4, ""},  {0, 0, ""},
  };
  for (const auto& c : cases) {
    char buffer[8] = {};
    const int32_t got = LocalReadAt("data.ext", c.offset, buffer, c.count);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got > 0 ? got : 0)), c.bytes) << c.offset;
    EXPECT_EQ(got, static_cast<int32_t>(std::strlen(c.bytes))) << c.offset;
  }
  char buffer[4];
  EXPECT_EQ(LocalReadAt("fresh", 0, buffer, sizeof buffer), 0);
  EXPECT_TRUE(fs::exists(folder / "fresh"));
}

TEST_F(LocalFiles, DeleteRemovesTheNameAsGiven) {
  Write("TMP3Memo", "x");
  Write("TMP3Memo.pdb", "y");
  EXPECT_TRUE(LocalDelete("TMP3Memo.pdb"));
  EXPECT_FALSE(fs::exists(folder / "TMP3Memo.pdb"));
  EXPECT_TRUE(fs::exists(folder / "TMP3Memo"));
  EXPECT_FALSE(LocalDelete("TMP3Memo.pdb"));
}

TEST_F(LocalFiles, NamesMayNotLeaveTheFolder) {
  fs::create_directories(folder / "inner");
  folderText = (folder / "inner" / "").string();
  for (const char* name : {"../escape", "a/../../escape", "..\\escape", "/escape", "", ".."}) {
    EXPECT_FALSE(LocalAppend(name, "x", 1)) << name;
    EXPECT_FALSE(LocalDelete(name)) << name;
  }
  EXPECT_FALSE(fs::exists(folder / "escape"));
  EXPECT_EQ(fs::directory_iterator(folder / "inner"), fs::directory_iterator());
}

TEST(LocalPath, IsTheFolderTextFollowedDirectlyByTheName) {
  std::string path;
  SetWorkFolderSource(nullptr);
  ASSERT_TRUE(LocalPath("MSyncStatnMaps", path));
  EXPECT_EQ(path, "MSyncStatnMaps");
  SetWorkFolderSource([]() -> const char* { return nullptr; });
  ASSERT_TRUE(LocalPath("x", path));
  EXPECT_EQ(path, "x");
  SetWorkFolderSource([]() -> const char* { return "/work/Desk"; });
  ASSERT_TRUE(LocalPath("x", path));
  EXPECT_EQ(path, "/work/Deskx");  // no separator is inserted
  EXPECT_FALSE(LocalPath(nullptr, path));
  SetWorkFolderSource(nullptr);
}

}  // namespace
