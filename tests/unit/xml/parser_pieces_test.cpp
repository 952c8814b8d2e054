// The reader gives the same events however a message is cut into pieces,
// and holds at most one construct between pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "event_log.h"
#include "xml/xml_parser.h"

namespace {

std::vector<std::filesystem::path> FixtureMessages() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(CORVANE_FIXTURES "/messages")) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(XmlParserPieces, FixturesAreWellFormedServerMessages) {
  const auto files = FixtureMessages();
  ASSERT_GE(files.size(), 3u);
  for (const auto& file : files) {
    const std::string events = EventsOfWhole(ReadFile(file));
    EXPECT_EQ(events.find('!'), std::string::npos) << file;
    EXPECT_EQ(events.rfind("<SyncAgent\n", 0), 0u) << file;
    EXPECT_NE(events.find("</SyncAgent\n"), std::string::npos) << file;
  }
}

// Whole, in pieces of every size from 1 to 64, and at random cut points.
TEST(XmlParserPieces, SameEventsHoweverCut) {
  std::mt19937 random(20261212);
  for (const auto& file : FixtureMessages()) {
    const std::string message = ReadFile(file);
    const std::string whole = EventsOfWhole(message);
    for (size_t size = 1; size <= 64; ++size) {
      ASSERT_EQ(EventsInPieces(message, size), whole) << file << " in pieces of " << size;
    }
    for (int trial = 0; trial < 100; ++trial) {
      std::uniform_int_distribution<size_t> point(1, message.size() - 1);
      std::vector<size_t> cuts(1 + trial % 12);
      for (size_t& cut : cuts) cut = point(random);
      std::sort(cuts.begin(), cuts.end());
      ASSERT_EQ(EventsAtCuts(message, cuts), whole) << file << " trial " << trial;
    }
  }
}

// A reference cut anywhere, even between "&" and its name or inside its
// digits, is decoded as if it had arrived whole.
TEST(XmlParserPieces, ReferencesCutAtEveryByte) {
  const std::string message = "<Data>a&amp;b&lt;&#233;&#x20AC;&#128512;R&D&gt;</Data>";
  const std::string whole = EventsOfWhole(message);
  ASSERT_EQ(whole, "<Data\n</Data 'a&b<\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80R&D>'\n");
  for (size_t cut = 1; cut < message.size(); ++cut) {
    ASSERT_EQ(EventsAtCuts(message, {cut}), whole) << "cut at " << cut;
    for (size_t second = cut + 1; second < message.size(); ++second)
      ASSERT_EQ(EventsAtCuts(message, {cut, second}), whole) << "cuts at " << cut << ", " << second;
  }
}

// Between pieces only the unfinished construct is held, and after the whole
// message nothing is.
TEST(XmlParserPieces, CarryHoldsOnlyTheUnfinishedConstruct) {
  for (const auto& file : FixtureMessages()) {
    const std::string message = ReadFile(file);
    EventLog log;
    for (size_t from = 0; from < message.size(); from += 7) {
      ASSERT_EQ(log.Feed(message.substr(from, 7)), 1);
      const std::string carried(log.parser.carry, log.parser.carryLength);
      if (carried.empty()) continue;
      // Carry is the unread tail of what was fed.
      EXPECT_EQ(message.compare(std::min(from + 7, message.size()) - carried.size(), carried.size(), carried), 0);
    }
    EXPECT_EQ(log.parser.carryLength, 0u) << file;
    EXPECT_EQ(log.parser.openElements, nullptr) << file;
    EXPECT_EQ(log.parser.pendingText, nullptr) << file;
  }
}

// Long texts and sections cut into the reply's 4,096-byte pieces arrive whole.
TEST(XmlParserPieces, LongConstructsAcrossManyPieces) {
  std::string payload;
  for (int i = 0; payload.size() < 300000; ++i) payload += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=]>]]" [i % 40];
  const struct {
    std::string message;
    std::string text;
  } cases[] = {
      {"<Data>" + payload + "</Data>", payload},
      {"<Data><![CDATA[" + payload + "]]></Data>", payload},
      {"<Data xmlns='" + payload.substr(0, 100000) + "'>t</Data>", "t"},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{4096}, size_t{1000}, size_t{3}}) {
      EventLog log;
      std::vector<size_t> cuts;
      for (size_t cut = piece; cut < c.message.size(); cut += piece) cuts.push_back(cut);
      ASSERT_EQ(log.FeedPieces(c.message, cuts), 1);
      ASSERT_EQ(log.events.size(), 2u);
      EXPECT_EQ(log.events[1].substr(log.events[1].find('\'')), "'" + c.text + "'");
    }
  }
}

// A single construct longer than the cap rejects the message instead of
// growing without bound; one of exactly the cap is still kept.
TEST(XmlParserPieces, ConstructBeyondTheCapIsRejected) {
  const std::string piece(1u << 20, 'A');
  EventLog log;
  ASSERT_EQ(log.Feed("<Data>"), 1);
  for (uint32_t fed = 0; fed < kXmlMaxConstruct; fed += piece.size()) ASSERT_EQ(log.Feed(piece), 1);
  EXPECT_EQ(log.parser.carryLength, kXmlMaxConstruct);
  EXPECT_EQ(log.Feed("B"), -1);
  EXPECT_EQ(log.parser.carry, nullptr);
  EXPECT_EQ(log.parser.openElements, nullptr);
}

}  // namespace
