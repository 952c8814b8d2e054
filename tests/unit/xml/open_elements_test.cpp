// The open-element stack, directly and as receivers use it during events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/xml_open_elements.h"
#include "xml/xml_parser.h"

namespace {

// The stack is a list linked through next, with the most recent push on top.
TEST(XmlOpenElements, PushCopiesAndPopReturnsTheTop) {
  XmlParser parser{};
  EXPECT_EQ(XmlPopOpenElement(&parser), nullptr);
  std::string name = "Target";
  XmlOpenElement* target = XmlPushOpenElement(name.c_str(), "syncml:metinf", &parser);
  ASSERT_NE(target, nullptr);
  name = "Changed";  // the entry keeps its own copy
  XmlOpenElement* locUri = XmlPushOpenElement("LocURI", "", &parser);
  ASSERT_NE(locUri, nullptr);
  EXPECT_EQ(locUri->namespace_, nullptr);  // empty is stored as none
  EXPECT_EQ(locUri->next, target);
  // A null name is stored as "", while a null namespace stays null.
  XmlOpenElement* nameless = XmlPushOpenElement(nullptr, nullptr, &parser);
  ASSERT_NE(nameless, nullptr);
  EXPECT_STREQ(nameless->name, "");

  const struct {
    const char* name;
    const char* namespace_;
  } expected[] = {{"", nullptr}, {"LocURI", nullptr}, {"Target", "syncml:metinf"}};
  for (const auto& e : expected) {
    XmlOpenElement* top = XmlPopOpenElement(&parser);
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->name, e.name);
    if (e.namespace_ == nullptr) {
      EXPECT_EQ(top->namespace_, nullptr);
    } else {
      EXPECT_STREQ(top->namespace_, e.namespace_);
    }
    XmlFreeOpenElement(top);
  }
  EXPECT_EQ(XmlPopOpenElement(&parser), nullptr);
  // Popping the last entry leaves openElements null.
  EXPECT_EQ(parser.openElements, nullptr);
  XmlFreeOpenElement(nullptr);
}

// During an end event the ending element is already off the stack: a
// receiver that pops, reads the parent, pushes a copy back and frees the
// popped entry leaves the parse undisturbed.
struct ParentLog {
  XmlParser parser{};
  std::vector<std::string> parents;
};

// Acts only on the end of LocURI. At that point the top of the stack is LocURI's parent, because
// the ending element has already been popped.
void RecordParent(const char* name, const char*, const char*, int32_t, SyncSession* session, bool start) {
  ParentLog* log = reinterpret_cast<ParentLog*>(session);
  if (start || std::string(name) != "LocURI") return;
  XmlOpenElement* parent = XmlPopOpenElement(&log->parser);
  log->parents.push_back(parent != nullptr ? parent->name : "(none)");
  // Pushes a copy back because the parser will pop the parent again at its own end tag; without
  // it, the stack would be one entry short. The copy is pushed first and the popped entry freed
  // afterwards, because the push copies the strings it reads from that entry.
  if (parent != nullptr) XmlPushOpenElement(parent->name, parent->namespace_, &log->parser);
  XmlFreeOpenElement(parent);
}

TEST(XmlOpenElements, ReceiverLooksAtTheParentOfAnEndingElement) {
  ParentLog log;
  log.parser.deliver = RecordParent;
  const std::string message =
      "<Item><Target><LocURI>RECID:-1</LocURI></Target><Source><LocURI>memo-1</LocURI></Source></Item>";
  EXPECT_EQ(XmlParseChunk(message.data(), static_cast<uint32_t>(message.size()), &log.parser,
                          reinterpret_cast<SyncSession*>(&log)),
            1);
  EXPECT_EQ(log.parents, (std::vector<std::string>{"Target", "Source"}));
  // The stack is empty after a whole message, so the receiver's pops and pushes balanced.
  EXPECT_EQ(log.parser.openElements, nullptr);
  XmlReleaseParser(&log.parser);
}

TEST(XmlOpenElements, PushRefusesBeyondTheDepthLimit) {
  XmlParser parser{};
  // Exactly kXmlMaxDepth pushes succeed and the next is refused. After one pop, there is room for
  // one more push.
  for (uint32_t i = 0; i < kXmlMaxDepth; ++i) ASSERT_NE(XmlPushOpenElement("a", nullptr, &parser), nullptr);
  EXPECT_EQ(XmlPushOpenElement("a", nullptr, &parser), nullptr);
  XmlFreeOpenElement(XmlPopOpenElement(&parser));
  EXPECT_NE(XmlPushOpenElement("b", nullptr, &parser), nullptr);
  // Freeing all entries also resets depth to 0.
  XmlFreeOpenElements(&parser);
  EXPECT_EQ(parser.depth, 0u);
}

}  // namespace
