// Tag texts, the byte form and its precomputed length.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "event_log.h"
#include "store/local_files.h"
#include "tree_fixtures.h"
#include "xml/memory.h"
#include "xml/xml_serializer.h"

namespace {

std::string Owned(char* text) {
  std::string copy = text != nullptr ? text : "(null)";
  MemFree(text);
  return copy;
}

TEST(XmlSerializer, TagTexts) {
  XmlAttribute attribute{const_cast<char*>("a"), const_cast<char*>("1"), nullptr};
  // The work buffer holds 199 characters and a terminator.
  const std::string n196(196, 'n'), n197(197, 'n'), s187(187, 's'), s188(188, 's');
  struct {
    const std::string& name;
    const char* namespace_;
    XmlAttribute* attributes;
    std::string start;
    std::string end;
  } const cases[] = {
      {"Final", nullptr, nullptr, "<Final>", "</Final>"},
      {"Type", "syncml:metinf", nullptr, "<Type xmlns='syncml:metinf'>", "</Type>"},
      {"Item", nullptr, &attribute, "<Item a=\"1\">", "</Item>"},
      {n196, nullptr, nullptr, "<" + n196 + ">", "</" + n196 + ">"},
      {n197, nullptr, nullptr, "<" + n197 + ">", "(null)"},
      {"n", s187.c_str(), nullptr, "<n xmlns='" + s187 + "'>", "</n>"},
      {"n", s188.c_str(), nullptr, "(null)", "</n>"},
  };
  for (const auto& c : cases) {
    XmlElement element{const_cast<char*>(c.name.c_str()), nullptr, const_cast<char*>(c.namespace_), c.attributes};
    EXPECT_EQ(Owned(XmlStartTag(&element)), c.start) << c.name.size();
    EXPECT_EQ(Owned(XmlEndTag(&element)), c.end) << c.name.size();
  }
  XmlElement holder{};
  EXPECT_EQ(XmlStartTag(&holder), nullptr);
  EXPECT_EQ(XmlEndTag(&holder), nullptr);
  EXPECT_EQ(XmlStartTag(nullptr), nullptr);
}

struct Written {
  std::string bytes;
  int32_t length;
};

Written Serialize(XmlNode* node) {
  Written out{WriteTree(node), XmlEncodedLength(node)};
  XmlFreeTree(node);
  return out;
}

TEST(XmlSerializer, ByteFormAndLength) {
  ScratchWorkFolder folder;
  folder.Write("TMP1000", std::string(1000, 'x'));
  const struct {
    const char* what;
    XmlNode* tree;
    const char* bytes;  // null: only the length is checked
    int32_t length;
  } cases[] = {
      {"empty element", XmlNewElement("Final", "", nullptr), "<Final></Final>", 15},
      {"namespace", XmlNewElement("Type", "application/vnd.syncml-devinf+xml", "syncml:metinf"),
       "<Type xmlns='syncml:metinf'>application/vnd.syncml-devinf+xml</Type>", 68},
      {"markup characters escaped", XmlNewElement("Data", "a<b&c'\">", nullptr), "<Data>a&lt;b&amp;c'\"&gt;</Data>",
       31},
      {"an entity is escaped again", XmlNewElement("Data", "&amp;", nullptr), "<Data>&amp;amp;</Data>", 22},
      {"holder", XmlNewElement(nullptr, nullptr, nullptr), "", 0},
      {"tag too long for the buffer", XmlNewElement(std::string(197, 'n').c_str(), "v", nullptr), "", 0},
  };
  for (const auto& c : cases) {
    const Written out = Serialize(c.tree);
    EXPECT_EQ(out.bytes, c.bytes) << c.what;
    EXPECT_EQ(out.length, c.length) << c.what;
  }

  // A content file's bytes come after the last child and before the end tag.
  XmlNode* status = XmlNewElement("Status", nullptr, nullptr);
  XmlAddElement("CmdID", "1", nullptr, status);
  const int32_t without = XmlEncodedLength(status);
  XmlSetContentFile(status, "TMP1000");
  const Written withFile = Serialize(status);
  EXPECT_EQ(withFile.length, without + 1000);
  EXPECT_EQ(withFile.bytes, "<Status><CmdID>1</CmdID>" + std::string(1000, 'x') + "</Status>");

  // A missing content file counts 0 and exists afterwards.
  XmlNode* body = XmlNewElement("SyncBody", nullptr, nullptr);
  XmlSetContentFile(body, "MSyncStatnMaps");
  EXPECT_EQ(XmlEncodedLength(body), 21);
  EXPECT_EQ(folder.Read("MSyncStatnMaps"), "");
  EXPECT_EQ(LocalFileSize("MSyncStatnMaps"), 0);
  XmlFreeTree(body);
  EXPECT_EQ(XmlEncodedLength(nullptr), 0);
}

// Values with markup characters, parked in a file and read back by the reply parser,
// come back as they were; the announced length is what was written.
TEST(XmlSerializer, EscapedValuesReadBackUnchanged) {
  ScratchWorkFolder folder;
  const char* const values[] = {"Tom & Jerry", "Q&A <notes>", "p<&>w", "a]]>b", "&amp;", "&#60;", "<![CDATA[x]]>"};
  for (const char* value : values) {
    XmlNode* tree = XmlNewElement("Item", nullptr, nullptr);
    XmlAddElement("Data", value, nullptr, tree);
    LocalAppendTree("Parked", tree);
    const std::string bytes = folder.Read("Parked");
    LocalDelete("Parked");
    EXPECT_EQ(static_cast<size_t>(XmlEncodedLength(tree)), bytes.size()) << value;
    XmlFreeTree(tree);
    EXPECT_EQ(EventsOfWhole(bytes), "<Item\n<Data\n</Data '" + std::string(value) + "'\n</Item\n") << value;
  }
}

// A form longer than a signed 32-bit count can say is reported as -1, never
// as a wrapped length (sparse files, so nothing is written).
TEST(XmlSerializer, LengthBeyondTheCountIsMinusOne) {
  ScratchWorkFolder folder;
  folder.Write("Huge", "");
  folder.Write("AlmostHuge", "");
  folder.Resize("Huge", int64_t{INT32_MAX} + 1);
  folder.Resize("AlmostHuge", int64_t{INT32_MAX} - 10);
  const struct {
    const char* file;
    int32_t length;
  } cases[] = {{"Huge", -1}, {"AlmostHuge", -1}};
  for (const auto& c : cases) {
    XmlNode* root = XmlNewElement("SyncAgent", nullptr, nullptr);
    XmlNode* body = XmlAddElement("SyncBody", nullptr, nullptr, root);
    XmlSetContentFile(body, c.file);
    EXPECT_EQ(XmlEncodedLength(root), c.length) << c.file;
    XmlFreeTree(root);
  }
  XmlNode* small = XmlNewElement("SyncBody", nullptr, nullptr);
  folder.Resize("Fits", int64_t{INT32_MAX} - 21);
  XmlSetContentFile(small, "Fits");
  EXPECT_EQ(XmlEncodedLength(small), INT32_MAX);
  XmlFreeTree(small);
}

bool HasContentFile(const XmlNode* node) {
  if (node->contentFile != nullptr) return true;
  for (const XmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (HasContentFile(child)) return true;
  }
  return false;
}

// The precomputed length is the number of bytes a writer puts out, over
// random trees with long names, odd values and content files.
TEST(XmlSerializer, LengthMatchesWrittenBytesOfRandomTrees) {
  ScratchWorkFolder folder;
  std::mt19937 random(4242);
  for (int trial = 0; trial < 200; ++trial) {
    XmlNode* tree = RandomTree(random, TreeOptions{false, true}, folder, nullptr);
    const std::string bytes = WriteTree(tree);
    EXPECT_EQ(XmlEncodedLength(tree), static_cast<int32_t>(bytes.size())) << trial;
    // Parked fragments are the same form, tags and all.
    if (!HasContentFile(tree)) {
      const std::string file = "Parked" + std::to_string(trial);
      LocalAppendTree(file.c_str(), tree);
      EXPECT_EQ(folder.Read(file), bytes) << trial;
    }
    XmlFreeTree(tree);
  }
}

// What the serializer writes, content files included, reads back as the
// same tree.
TEST(XmlSerializer, OutputParsesBackToTheSameTree) {
  ScratchWorkFolder folder;
  std::mt19937 random(777);
  for (int trial = 0; trial < 200; ++trial) {
    std::map<std::string, std::string> parked;
    XmlNode* tree = RandomTree(random, TreeOptions{true, true}, folder, &parked);
    const std::string expected = DescribeTree(tree, &parked);
    const std::string bytes = WriteTree(tree);
    XmlFreeTree(tree);

    // Rebuild a tree from the events.
    EventLog log;
    ASSERT_EQ(log.Feed(bytes), 1) << bytes;
    XmlNode* root = XmlNewElement(nullptr, nullptr, nullptr);
    XmlNode* current = root;
    for (const std::string& line : log.events) {
      const bool start = line.rfind("</", 0) != 0;
      std::string rest = line.substr(start ? 1 : 2);
      if (start) {
        const size_t space = rest.find(' ');
        const std::string name = rest.substr(0, space);
        const std::string ns = space == std::string::npos ? "" : rest.substr(space + 1);
        current = XmlAddElement(name.c_str(), nullptr, ns.c_str(), current);
      } else {
        const size_t quote = rest.find('\'');
        if (quote != std::string::npos) {
          current->element->value = TextDuplicate(rest.substr(quote + 1, rest.size() - quote - 2).c_str());
        }
        current = current->parent;
      }
    }
    ASSERT_EQ(current, root);
    ASSERT_NE(root->firstChild, nullptr);
    EXPECT_EQ(DescribeTree(root->firstChild, nullptr), expected) << bytes;
    XmlFreeTree(root);
  }
}

}  // namespace
