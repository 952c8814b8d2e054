// Memory helpers and tree operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xml/memory.h"
#include "xml/xml_tree.h"

namespace {

TEST(XmlMemory, AllocResizeDuplicate) {
  // Zero and negative sizes both allocate nothing, and MemFree accepts null.
  EXPECT_EQ(MemAlloc(0), nullptr);
  EXPECT_EQ(MemAlloc(-5), nullptr);
  MemFree(nullptr);

  char* block = static_cast<char*>(MemAlloc(10));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "0123456789", 10);
  EXPECT_EQ(MemResize(block, 10, 0), nullptr);  // the old block is gone too

  struct {
    int32_t from, to;
    const char* kept;
  } const resizes[] = {{10, 20, "0123456789"}, {10, 4, "0123"}, {10, 10, "0123456789"}};
  for (const auto& r : resizes) {
    char* old = static_cast<char*>(MemAlloc(r.from));
    std::memcpy(old, "0123456789", static_cast<size_t>(r.from));
    char* grown = static_cast<char*>(MemResize(old, r.from, r.to));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::string(grown, std::strlen(r.kept)), r.kept);
    MemFree(grown);
  }
  // A null block with old size 0 acts as a fresh allocation.
  char* fresh = static_cast<char*>(MemResize(nullptr, 0, 3));
  EXPECT_NE(fresh, nullptr);
  MemFree(fresh);

  EXPECT_EQ(TextDuplicate(nullptr), nullptr);
  // An empty string is treated like null and gives no copy.
  EXPECT_EQ(TextDuplicate(""), nullptr);
  char* copy = TextDuplicate("CmdID");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "CmdID");
  MemFree(copy);
}

// Walks the sibling chain and checks each child's parent and previousSibling links along the way,
// so every test using it also checks that the links are consistent.
std::vector<std::string> ChildNames(const XmlNode* parent) {
  std::vector<std::string> names;
  const XmlNode* previous = nullptr;
  for (const XmlNode* child = parent->firstChild; child != nullptr; child = child->nextSibling) {
    EXPECT_EQ(child->parent, parent);
    if (previous != nullptr) {
      EXPECT_EQ(child->previousSibling, previous);
    }
    names.push_back(child->element->name);
    previous = child;
  }
  return names;
}

TEST(XmlTree, NewElementCopiesTextsAndStoresEmptyAsAbsent) {
  struct {
    const char* name;
    const char* value;
    const char* namespace_;
  } const cases[] = {{"Final", "", nullptr}, {"Type", "b64", "syncml:metinf"}, {nullptr, nullptr, nullptr}};
  for (const auto& c : cases) {
    XmlNode* node = XmlNewElement(c.name, c.value, c.namespace_);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->element, nullptr);
    const auto same = [](const char* stored, const char* given) {
      // Null or empty input must be stored as null. Any other input must be a distinct copy with
      // equal text. For example, the "Final" case with value "" expects a null value.
      if (given == nullptr || given[0] == '\0') return stored == nullptr;
      return stored != nullptr && stored != given && std::strcmp(stored, given) == 0;
    };
    EXPECT_TRUE(same(node->element->name, c.name));
    EXPECT_TRUE(same(node->element->value, c.value));
    EXPECT_TRUE(same(node->element->namespace_, c.namespace_));
    EXPECT_EQ(node->element->attributes, nullptr);
    EXPECT_EQ(node->parent, nullptr);
    EXPECT_EQ(node->firstChild, nullptr);
    EXPECT_EQ(node->contentFile, nullptr);
    XmlFreeNode(node);
  }
}

TEST(XmlTree, AppendingAndCounting) {
  XmlNode* root = XmlNewElement("SyncBody", nullptr, nullptr);
  // A null parent yields a detached node with no parent.
  XmlNode* detached = XmlAddElement("Alert", nullptr, nullptr, nullptr);
  EXPECT_EQ(detached->parent, nullptr);
  // Appending to a null parent must leave the node unlinked.
  XmlAppendChild(nullptr, detached);
  EXPECT_EQ(detached->parent, nullptr);
  EXPECT_EQ(detached->nextSibling, nullptr);
  XmlAppendChild(root, detached);
  XmlAddElement("Sync", nullptr, nullptr, root);
  XmlAddElement("Final", nullptr, nullptr, root);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Alert", "Sync", "Final"}));
  EXPECT_EQ(XmlCountChildren(root), 3);
  // Both a leaf and a null node count zero children.
  EXPECT_EQ(XmlCountChildren(root->firstChild), 0);
  EXPECT_EQ(XmlCountChildren(nullptr), 0);
  // Appending a null list changes nothing.
  XmlAppendList(root, nullptr);
  EXPECT_EQ(XmlCountChildren(root), 3);
  XmlFreeTree(root);
}

// A node taken from one chain and appended as a first child keeps no link
// into its old chain, so freeing it later cannot touch that chain.
TEST(XmlTree, FirstChildKeepsNoStaleSibling) {
  XmlNode* oldParent = XmlNewElement("Old", nullptr, nullptr);
  XmlNode* a = XmlAddElement("a", nullptr, nullptr, oldParent);
  XmlNode* b = XmlAddElement("b", nullptr, nullptr, oldParent);
  XmlNode* c = XmlAddElement("c", nullptr, nullptr, oldParent);
  // b still has a as its previousSibling and c as its nextSibling.
  a->nextSibling = c;  // b cut out of the old chain by hand, its own links left
  c->previousSibling = a;
  XmlNode* newParent = XmlNewElement("New", nullptr, nullptr);
  XmlAppendChild(newParent, b);
  // If b had kept its link to a, XmlFreeNode(b) could rewrite a->nextSibling. The check on a below
  // catches that.
  EXPECT_EQ(b->previousSibling, nullptr);
  XmlFreeNode(b);
  EXPECT_EQ(a->nextSibling, c);
  // Freeing the only child also clears its parent's firstChild.
  EXPECT_EQ(newParent->firstChild, nullptr);
  XmlFreeTree(newParent);
  XmlFreeTree(oldParent);
}

// Children of a holder move into a message; the holder is then freed alone.
TEST(XmlTree, HolderChildrenMoveIntoAMessage) {
  XmlNode* holder = XmlNewElement(nullptr, nullptr, nullptr);
  XmlAddElement("Status", nullptr, nullptr, holder);
  XmlNode* map = XmlAddElement("Map", nullptr, nullptr, holder);
  XmlAddElement("MapItem", "1", nullptr, map);
  XmlNode* body = XmlNewElement("SyncBody", nullptr, nullptr);
  XmlAddElement("Final", nullptr, nullptr, body);
  // The whole chain starting at Status is appended after Final, in order, and Map keeps its own
  // child.
  XmlAppendList(body, holder->firstChild);
  // Cleared so the holder no longer points at nodes that body now holds.
  holder->firstChild = nullptr;
  XmlFreeNode(holder);
  EXPECT_EQ(ChildNames(body), (std::vector<std::string>{"Final", "Status", "Map"}));
  EXPECT_EQ(ChildNames(map), (std::vector<std::string>{"MapItem"}));
  XmlFreeTree(body);
}

TEST(XmlTree, FreeNodeUnlinksFromSiblingsAndParent) {
  struct {
    int freed;
    std::vector<std::string> left;
  } const cases[] = {{0, {"b", "c"}}, {1, {"a", "c"}}, {2, {"a", "b"}}};
  for (const auto& c : cases) {
    XmlNode* parent = XmlNewElement("p", nullptr, nullptr);
    XmlNode* children[3];
    for (int i = 0; i < 3; ++i) children[i] = XmlAddElement(std::string(1, 'a' + i).c_str(), nullptr, nullptr, parent);
    XmlFreeNode(children[c.freed]);
    EXPECT_EQ(ChildNames(parent), c.left) << c.freed;
    const XmlNode* first = parent->firstChild;
    // Whichever child was freed, the two left must form a chain of exactly two, with no
    // previousSibling on the first.
    EXPECT_EQ(first->previousSibling, nullptr);
    EXPECT_EQ(first->nextSibling->nextSibling, nullptr);
    XmlFreeTree(parent);
  }
}

TEST(XmlTree, ContentFileAndWholeTreeRelease) {
  XmlNode* root = XmlNewElement("SyncAgent", nullptr, nullptr);
  XmlNode* body = XmlAddElement("SyncBody", nullptr, nullptr, root);
  // Setting the content file a second time replaces the first name.
  XmlSetContentFile(body, "MSyncStatnMaps");
  ASSERT_NE(body->contentFile, nullptr);
  EXPECT_STREQ(body->contentFile, "MSyncStatnMaps");
  XmlSetContentFile(body, "TMP1MemoDB");  // replaces, the old name is released
  EXPECT_STREQ(body->contentFile, "TMP1MemoDB");
  for (int i = 0; i < 3; ++i) {
    XmlNode* status = XmlAddElement("Status", nullptr, nullptr, body);
    XmlAddElement("CmdID", "1", nullptr, status);
    XmlAddElement("Data", "200", nullptr, status);
  }
  XmlFreeTree(root);  // the sanitizer build reports anything left behind
  // Both release functions accept null.
  XmlFreeTree(nullptr);
  XmlFreeNode(nullptr);
}

}  // namespace
