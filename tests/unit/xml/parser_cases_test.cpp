// What the reader makes of single messages: events, texts, namespaces,
// white space and rejected input.
#include <gtest/gtest.h>

#include <string>

#include "event_log.h"
#include "xml/xml_parser.h"

namespace {

struct Case {
  const char* what;
  const char* message;
  const char* events;  // one line per event; "!-1" when rejected
};

// The same table feeds both the whole-message test and the byte-by-byte test. Pending text is
// delivered with the next end event, whichever element it belongs to: in "<x>t<y/></x>" the 't'
// goes to y and x ends without text. "<a>t<b></b></a>" behaves the same way. A comment ends at the
// first '>', so the rest of "<!-- p > q -->" becomes text. A rejected message ends in "!-1" after
// any events delivered before the fault.
const Case kCases[] = {
    {"empty element", "<Final/>", "<Final\n</Final\n"},
    {"empty element with space", "<Final />", "<Final\n</Final\n"},
    {"text", "<CmdID>5</CmdID>", "<CmdID\n</CmdID '5'\n"},
    {"cdata keeps markup", "<Data><![CDATA[a<b]]></Data>", "<Data\n</Data 'a<b'\n"},
    {"cdata ends at first ]]>", "<Data><![CDATA[x]]]></Data>", "<Data\n</Data 'x]'\n"},
    {"cdata with lone brackets", "<Data><![CDATA[]a]]b]]></Data>", "<Data\n</Data ']a]]b'\n"},
    {"empty cdata", "<Data><![CDATA[]]></Data>", "<Data\n</Data\n"},
    {"cdata replaces text", "<Data>abc<![CDATA[def]]></Data>", "<Data\n</Data 'def'\n"},
    {"text before empty element", "<x>t<y/></x>", "<x\n<y\n</y 't'\n</x\n"},
    {"predefined entities", "<a>&amp;&lt;&gt;&quot;&apos;</a>", "<a\n</a '&<>\"''\n"},
    {"character references as UTF-8", "<a>&#65;&#x42;&#233;&#X20ac;&#128512;&#0065;</a>",
     "<a\n</a 'AB\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "A'\n"},
    {"a bare & and what is no reference are kept",
     "<a>R&D &nbsp; &#; &#x; &#12 &#xZ; &#0; &#xD800; &#1114112; &#99999999999; &AMP; &amp</a>",
     "<a\n</a 'R&D &nbsp; &#; &#x; &#12 &#xZ; &#0; &#xD800; &#1114112; &#99999999999; &AMP; &amp'\n"},
    {"a decoded & starts no reference", "<a>&amp;lt;&#38;#60;</a>", "<a\n</a '&lt;&#60;'\n"},
    {"cdata is not decoded", "<a><![CDATA[&amp;]]></a>", "<a\n</a '&amp;'\n"},
    {"references in a namespace", "<a xmlns='x&amp;y&#33;'/>", "<a x&y!\n</a x&y!\n"},
    {"namespace", "<Format xmlns='syncml:metinf'>b64</Format>",
     "<Format syncml:metinf\n</Format syncml:metinf 'b64'\n"},
    {"namespace in double quotes, name in any case", "<Meta XMLNS = \"syncml:metinf\" ></Meta>",
     "<Meta syncml:metinf\n</Meta syncml:metinf\n"},
    {"last xmlns wins", "<a xmlns='p' xmlns='q'/>", "<a q\n</a q\n"},
    {"quoted > in a value", "<a xmlns='x>y'>t</a>", "<a x>y\n</a x>y 't'\n"},
    {"empty value is no namespace", "<a xmlns=''/>", "<a\n</a\n"},
    {"end tag matches ignoring case", "<SyncHdr></synchdr>", "<SyncHdr\n</SyncHdr\n"},
    {"empty name", "<></>", "<\n</\n"},
    {"declaration", "<?xml version='1.0' encoding='UTF-8'?>", ""},
    {"declaration with empty value", "<?XML version=\"\" ?><a/>", "<a\n</a\n"},
    {"comment", "<!-- note -->", ""},
    {"doctype", "<!DOCTYPE x>", ""},
    {"comment ends at first >", "<a><!-- p > q --></a>", "<a\n</a 'q -->'\n"},
    {"other <![ clears text, reading goes on after the first difference",
     "<a>t<![FOO[x]]></a>", "<a\n</a 'OO[x]]>'\n"},
    {"a run of <![ that are not CDATA", "<a><![x<![y]]></a>", "<a\n</a ']]>'\n"},
    {"space after start tag skipped", "<a>  x y </a>", "<a\n</a 'x y '\n"},
    {"space after end tag skipped", "<a><b>1</b>\n\t <c/>\r\n</a>", "<a\n<b\n</b '1'\n<c\n</c\n</a\n"},
    {"space after cdata is text", "<a><![CDATA[x]]> </a>", "<a\n</a ' '\n"},
    {"space after declaration skipped", "<?xml version='1.0'?>\n<a>1</a>", "<a\n</a '1'\n"},
    {"end tag clears text", "<a>t<b></b></a>", "<a\n<b\n</b 't'\n</a\n"},
    {"other attribute", "<Item a='1'>", "!-1"},
    {"mismatched end tag", "<a></b>", "<a\n!-1"},
    {"surplus end tag", "<a/></a>", "<a\n</a\n!-1"},
    {"other processing instruction", "<?php x?>", "!-1"},
    {"malformed pseudo-attribute", "<?xml version?>", "!-1"},
    {"attribute without =", "<a xmlns 'x'>", "!-1"},
    {"attribute without quotes", "<a xmlns=x>", "!-1"},
    {"end tag with junk", "<a></a b>", "<a\n!-1"},
    {"slash not closing the tag", "<a/ >", "!-1"},
    {"cut after start tag: nothing missing", "<a><b>", "<a\n<b\n"},
};

// Each message goes to a fresh parser, so no case depends on another.
TEST(XmlParserCases, EventsOfWholeMessages) {
  for (const Case& c : kCases) {
    EXPECT_EQ(EventsOfWhole(c.message), c.events) << c.what;
  }
}

// The same messages one byte at a time give the same events (none of them
// has white space right after a start tag).
TEST(XmlParserCases, EventsByteByByte) {
  for (const Case& c : kCases) {
    // Only this case differs when the message is cut into pieces;
    // SpaceAfterStartTagCutByPieceBoundary covers it.
    if (std::string(c.what) == "space after start tag skipped") continue;
    EXPECT_EQ(EventsInPieces(c.message, 1), c.events) << c.what;
  }
}

TEST(XmlParserCases, ConstructCutInTwoIsKeptWhole) {
  EventLog log;
  // An unfinished construct gives no event and waits in carry until the rest arrives. After the
  // second feed, nothing is left in carry.
  ASSERT_EQ(log.Feed("<Cm"), 1);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(std::string(log.parser.carry, log.parser.carryLength), "<Cm");
  ASSERT_EQ(log.Feed("dID>5</CmdID>"), 1);
  EXPECT_EQ(log.Joined(), "<CmdID\n</CmdID '5'\n");
  EXPECT_EQ(log.parser.carryLength, 0u);
}

// The one place where pieces and whole differ: white space right after a
// start tag is skipped only within the piece of that tag; at the start of the
// next piece it is text, unless an end tag, declaration or markup came last.
TEST(XmlParserCases, SpaceAfterStartTagCutByPieceBoundary) {
  EXPECT_EQ(EventsOfWhole("<a>  </a>"), "<a\n</a\n");
  // Cut at 4, the pieces are "<a> " and " </a>". The first space is skipped because it is in the
  // piece of the tag. At the start of the second piece the last construct is still none, so the
  // space is kept as text.
  EXPECT_EQ(EventsAtCuts("<a>  </a>", {4}), "<a\n</a ' '\n");
  // Cut at 14, the leading space of " </a></r>" is skipped, because the last construct before
  // "<a>" was the end tag "</b>".
  EXPECT_EQ(EventsAtCuts("<r><b></b><a>  </a></r>", {14}), "<r\n<b\n</b\n<a\n</a\n</r\n");
}

TEST(XmlParserCases, LastConstructAfterEachKind) {
  struct Step {
    const char* bytes;
    int32_t construct;
  };
  // A start tag leaves lastConstruct unchanged: "<a>" after the comment keeps kXmlMarkup, and
  // "<b>" after text keeps kXmlCharacterData.
  const Step steps[] = {
      {"<?xml version='1.0'?>", kXmlDeclaration}, {"<!-- c -->", kXmlMarkup},
      {"<a>", kXmlMarkup},                        {"text", kXmlCharacterData},
      {"<b>", kXmlCharacterData},                 {"<![CDATA[z]]>", kXmlCData},
      {"</b>", kXmlEndTag},                       {"</a>", kXmlEndTag},
  };
  EventLog log;
  EXPECT_EQ(log.parser.lastConstruct, kXmlNoConstruct);
  for (const Step& step : steps) {
    ASSERT_EQ(log.Feed(step.bytes), 1) << step.bytes;
    EXPECT_EQ(log.parser.lastConstruct, step.construct) << step.bytes;
  }
}

// After a complete message nothing is held, and leading white space of the
// next message is skipped.
TEST(XmlParserCases, NextMessageStartsClean) {
  EventLog log;
  ASSERT_EQ(log.Feed("<a>1</a>"), 1);
  EXPECT_EQ(log.parser.carryLength, 0u);
  EXPECT_EQ(log.parser.openElements, nullptr);
  EXPECT_EQ(log.parser.pendingText, nullptr);
  // The leading "\r\n  " before "<b/>" gives no text.
  ASSERT_EQ(log.Feed("\r\n  <b/>"), 1);
  EXPECT_EQ(log.Joined(), "<a\n</a '1'\n<b\n</b\n");
}

// A rejected message leaves nothing behind that could spoil the next one.
TEST(XmlParserCases, RejectionDropsTheMessage) {
  // Each message fails after some input has already been taken: inside an open element, with
  // pending text, or after text.
  const char* const rejected[] = {"<a><b>x</c>", "<a><b>t<Item a='1'>", "<a>t<?php?>"};
  for (const char* message : rejected) {
    EventLog log;
    ASSERT_EQ(log.Feed(message), -1) << message;
    EXPECT_EQ(log.parser.openElements, nullptr) << message;
    EXPECT_EQ(log.parser.pendingText, nullptr) << message;
    EXPECT_EQ(log.parser.carryLength, 0u) << message;
    // The events are cleared so that only the second message's output is compared.
    log.events.clear();
    ASSERT_EQ(log.Feed(" <a>1</a>"), 1);
    EXPECT_EQ(log.Joined(), "<a\n</a '1'\n") << message;
  }
}

TEST(XmlParserCases, ReleaseEmptiesTheParserAndKeepsTheReceiver) {
  EventLog log;
  // The CDATA section never ends, so its bytes are still held in carry when the parser is
  // released.
  ASSERT_EQ(log.Feed("<a><b>text<![CDATA[unfinished"), 1);
  EXPECT_NE(log.parser.openElements, nullptr);
  EXPECT_NE(log.parser.carry, nullptr);
  const XmlElementEvent receiver = log.parser.deliver;
  XmlReleaseParser(&log.parser);
  EXPECT_EQ(log.parser.carry, nullptr);
  EXPECT_EQ(log.parser.carryLength, 0u);
  EXPECT_EQ(log.parser.openElements, nullptr);
  EXPECT_EQ(log.parser.pendingText, nullptr);
  EXPECT_EQ(log.parser.lastConstruct, kXmlNoConstruct);
  // deliver survives the release, so the same parser can be fed again with the same receiver.
  EXPECT_EQ(log.parser.deliver, receiver);
}

TEST(XmlParserCases, NoReceiverStillParses) {
  XmlParser parser{};
  const std::string message = "<a><b>x</b></a>";
  // Neither a receiver nor a session is present, and parsing still balances the stack. An empty
  // chunk with null data returns 1.
  EXPECT_EQ(XmlParseChunk(message.data(), static_cast<uint32_t>(message.size()), &parser, nullptr), 1);
  EXPECT_EQ(parser.openElements, nullptr);
  EXPECT_EQ(XmlParseChunk(nullptr, 0, &parser, nullptr), 1);
  XmlReleaseParser(&parser);
}

// Nesting is allowed down to the limit and refused one level deeper, also
// when the start tags arrive one per piece; the refusal frees the stack.
TEST(XmlParserCases, NestingDeeperThanTheLimitIsRefused) {
  const struct {
    uint32_t depth;
    int result;
  } cases[] = {{kXmlMaxDepth, 1}, {kXmlMaxDepth + 1, -1}, {100000, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    EventLog log;
    int result = 1;
    for (uint32_t i = 0; i < c.depth && result == 1; ++i) result = log.Feed("<a>");
    EXPECT_EQ(result, c.result);
    // After a refusal, depth is back to 0 because the whole stack has been freed.
    EXPECT_EQ(log.parser.depth, c.result == 1 ? c.depth : 0u);
    if (c.result == 1) {
      // Closing every level brings depth back to 0.
      for (uint32_t i = 0; i < c.depth; ++i) ASSERT_EQ(log.Feed("</a>"), 1);
      EXPECT_EQ(log.parser.depth, 0u);
    }
    EXPECT_EQ(log.parser.openElements, nullptr);
  }
}

}  // namespace
