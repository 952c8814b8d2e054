// The server's own readers and writers of hostile text: Base64, address
// texts and the message parser and writer.
#include <gtest/gtest.h>

#include "address.h"
#include "base64.h"
#include "xml_element.h"
#include "xml_stream.h"

namespace {

using cvserver::Element;

// Each case pairs a text with its decoded bytes, where nullopt means the decoder must reject it.
// Line breaks and spaces are skipped: "YW\r\nJj\n" still gives "abc". Rejected texts include a
// wrong padding length ("YQ="), padding in front ("=AAA"), anything after padding ("YQ==YQ==",
// even across a newline), a character outside the alphabet ("YW*j", byte 0xff) and a lone leftover
// character ("YWJjZ").
TEST(Codec, Base64DecodesStrictlyButToleratesLineBreaks) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", std::string()},       {"YQ==", std::string("a")},  {"YWI=", std::string("ab")},
      {"YWJj", std::string("abc")}, {"YW\r\nJj\n", std::string("abc")},
      {"YQ=", std::nullopt},     {"Y===", std::nullopt},      {"=AAA", std::nullopt},
      {"YQ==YQ==", std::nullopt}, {"YW*j", std::nullopt},     {"YQ=a", std::nullopt},
      {"YWJjZA==", std::string("abcd")}, {"Y Q = =\r\n", std::string("a")}, {"YWJjZ", std::nullopt},
      {"YWJ\xff", std::nullopt},  {"YQ==\nYQ==", std::nullopt}, {"=", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cvserver::Base64Decode(c.text), c.bytes);
    // Encoding is checked only for texts without a newline, because those are the canonical
    // encoder output. The two cases with line breaks decode correctly but cannot round-trip.
    if (c.bytes && std::string(c.text).find('\n') == std::string::npos) {
      EXPECT_EQ(cvserver::Base64Encode(*c.bytes), c.text);
    }
  }
  std::string every;
  // The bytes run from 255 down to 0, so even short prefixes start with high bytes that a signed
  // char would turn negative.
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(255 - byte);
  // The lengths cover every remainder modulo 3, small and large. For example, 254, 255 and 256
  // leave 2, 0 and 1 trailing bytes, so each padding form is produced and read back.
  for (size_t length : {0, 1, 2, 3, 254, 255, 256}) {
    const std::string bytes = every.substr(0, length);
    EXPECT_EQ(cvserver::Base64Decode(cvserver::Base64Encode(bytes)), bytes) << length;
  }
}

// The name is the DBNAME value without its suffix after the dot. A text without DBNAME is kept
// whole as the name, yet its record still reads as 3. An empty RECID, or one too large for
// int64_t, gives no record, while -1 is kept.
TEST(Codec, AddressTextsAreReadLikeTheHandheldReadsThem) {
  struct Case {
    const char* address;
    const char* name;
    const char* suffix;
    std::optional<int64_t> record;
  } cases[] = {
      {"DBNAME:Notes.pdb;RECID:7;", "Notes", "pdb", 7},
      {"APPID:1001;DBNAME:MemoDB;", "MemoDB", "", std::nullopt},
      {"DBNAME:MemoDB.pdb;GUID:3", "MemoDB", "pdb", std::nullopt},
      {"BEGINRECID:3;ENDRECID:9;", "BEGINRECID:3;ENDRECID:9;", "", 3},
      {"DBNAME:A.pdb;RECID:;", "A", "pdb", std::nullopt},
      {"DBNAME:A.pdb;RECID:99999999999999999999999;", "A", "pdb", std::nullopt},
      {"DBNAME:A.pdb;RECID:-1", "A", "pdb", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto db = cvserver::AddressDatabase(c.address);
    EXPECT_EQ(db.name, c.name);
    EXPECT_EQ(db.suffix, c.suffix);
    EXPECT_EQ(cvserver::AddressRecord(c.address), c.record);
  }
}

// Byte 0xe9 is not valid UTF-8 on its own. The parser neither rejects nor converts it, and an "&"
// that starts no entity stays as it is.
TEST(Codec, MessagesKeepTheClientsBytes) {
  Element root;
  std::string error;
  // Single-byte code page text and a literal "&" come back unchanged.
  ASSERT_TRUE(cvserver::ParseMessage("<SyncAgent><Data>caf\xe9 & co</Data>"
                                     "<Type xmlns='syncml:metinf'>b64</Type></SyncAgent>",
                                     root, error))
      << error;
  EXPECT_EQ(root.Text("Data"), "caf\xe9 & co");
  // The xmlns attribute is stored as the element's namespace rather than as an ordinary attribute.
  EXPECT_EQ(root.Child("Type")->ns, "syncml:metinf");
  // Values with markup characters go out as CDATA, which the handheld reads as is.
  EXPECT_EQ(cvserver::Serialize(root),
            "<SyncAgent><Data><![CDATA[caf\xe9 & co]]></Data>"
            "<Type xmlns='syncml:metinf'>b64</Type></SyncAgent>");
  // Parsing the writer's CDATA output must give back the same bytes, so a message survives a full
  // write-and-read cycle.
  Element again;
  ASSERT_TRUE(cvserver::ParseMessage(cvserver::Serialize(root), again, error)) << error;
  EXPECT_EQ(again.Text("Data"), "caf\xe9 & co");
}

// The handheld escapes markup characters: its entities and character
// references are decoded, while an "&" that starts none stays literal.
TEST(Codec, EntitiesFromTheHandheldAreDecoded) {
  Element root;
  std::string error;
  ASSERT_TRUE(cvserver::ParseMessage("<SyncAgent><Cred>alice:p&lt;&amp;&gt;w</Cred>"
                                     "<Data>Q&amp;A &#60;notes&#x3E; R&D &amp</Data></SyncAgent>",
                                     root, error))
      << error;
  EXPECT_EQ(root.Text("Cred"), "alice:p<&>w");
  // "R&D" and "&amp" without a closing semicolon are not entities, so both stay literal.
  EXPECT_EQ(root.Text("Data"), "Q&A <notes> R&D &amp");
}

TEST(Codec, MessagesParsePieceByPieceAsAWhole) {
  // Split at every offset, CDATA markers and "&" included, the pieces give
  // the same tree as the whole.
  const std::string message =
      "<SyncAgent><Data>a & b &lt;&#x3E;&#60;</Data><Data><![CDATA[x]] & <y> ]]]]></Data>"
      "<Data>]] & <![CDATA[&&]]> R&D &amp</Data></SyncAgent>";
  Element whole;
  std::string error;
  ASSERT_TRUE(cvserver::ParseMessage(message, whole, error)) << error;
  EXPECT_EQ(whole.children[0]->text, "a & b <><");
  // A CDATA section ends at the first "]]>". In "]]]]>" that is the last three characters, so the
  // two "]" before them belong to the text.
  EXPECT_EQ(whole.children[1]->text, "x]] & <y> ]]");
  EXPECT_EQ(whole.children[2]->text, "]] & && R&D &amp");
  // Every split point is tried, including the middle of "<![CDATA[", "]]>" and an entity. The
  // trees are compared through their serialized form.
  for (size_t split = 1; split < message.size(); ++split) {
    SCOPED_TRACE(split);
    cvserver::StreamParser parser({});
    ASSERT_TRUE(parser.Feed(message.substr(0, split)));
    ASSERT_TRUE(parser.Feed(message.substr(split)));
    ASSERT_TRUE(parser.Finish()) << parser.error();
    EXPECT_EQ(cvserver::Serialize(*parser.root()), cvserver::Serialize(whole));
  }
}

TEST(Codec, ConsumedElementsLeaveTheTreeAndItsLimits) {
  // Two elements may be held at once, yet a thousand records pass when each
  // is consumed as it ends.
  std::string message = "<SyncAgent>";
  for (int i = 0; i < 1000; ++i) message += "<Item>" + std::to_string(i) + "</Item>";
  message += "</SyncAgent>";
  int seen = 0;
  // When the callback returns true, the finished element leaves the tree. Returning false keeps
  // it, as happens for the root.
  cvserver::StreamParser parser({32, 2, 100}, [&](auto&, const auto&, Element& done) {
    if (done.name != "Item") return false;
    EXPECT_EQ(done.text, std::to_string(seen++));
    return true;
  });
  ASSERT_TRUE(parser.Feed(message) && parser.Finish()) << parser.error();
  EXPECT_EQ(seen, 1000);
  EXPECT_TRUE(parser.root()->children.empty());
  // Without a callback, the same limits fail once the elements pile up.
  cvserver::StreamParser holding({32, 2, 100});
  EXPECT_FALSE(holding.Feed(message));
  EXPECT_EQ(holding.error(), "too many elements");
}

}  // namespace
