// Interoperability with independent Palm database tools: Palm::PDB (Perl),
// palm-pdb (npm) and txt2pdbdoc. Each reads what the handheld writes, and the
// handheld reads what each writes. A missing tool fails the test with the
// reason: scripts/setup installs them all.
#include <gtest/gtest.h>

#include <filesystem>

#include "palm/handheld/big_endian.h"
#include "palm/handheld/four_cc.h"
#include "palm/handheld/handheld.h"
#include "palm/handheld/palm_time.h"
#include "palm/handheld/pdb_file.h"
#include "test_support.h"

namespace {

using palm_test::Quote;

// One row per outside tool: available says whether it can run and fills why when not, readCommand
// makes the shell line that prints a listing of a file, writeCommand the line that writes a pdb or
// prc sample, and writtenName and writtenCreator are what that sample must carry.
struct Tool {
  const char* name;
  bool (*available)(std::string& why);
  std::string (*readCommand)(const std::string& file);
  std::string (*writeCommand)(const std::string& kind, const std::string& file);
  const char* writtenName;
  const char* writtenCreator;
};

// Loading both Perl modules with a program that does nothing exits 0 only when they are installed.
bool PerlAvailable(std::string& why) {
  std::string output;
  if (palm_test::Run("perl -MPalm::PDB -MPalm::Raw -e 1", output) == 0) return true;
  why = "Perl Palm::PDB is not installed (Debian libpalm-perl)";
  return false;
}

// node must be on the PATH and the palm-pdb package must be at PALM_PDB_NPM, which both node
// scripts receive as their first argument.
bool NodeAvailable(std::string& why) {
  if (!palm_test::HasProgram("node")) {
    why = "node is not installed";
    return false;
  }
  if (!std::filesystem::exists(PALM_PDB_NPM)) {
    why = std::string("npm package palm-pdb is not installed under ") + PALM_PDB_NPM + " (run scripts/setup)";
    return false;
  }
  return true;
}

// Paths are quoted for the shell; kind is left bare because the tests pass only pdb or prc.
const Tool kTools[] = {
    {"Palm::PDB", PerlAvailable,
     [](const std::string& file) { return "perl " + Quote(std::string(PALM_TOOLS) + "/read_pdb.pl") + " " + Quote(file); },
     [](const std::string& kind, const std::string& file) {
       return "perl " + Quote(std::string(PALM_TOOLS) + "/write_pdb.pl") + " " + kind + " " + Quote(file);
     },
     "PerlWritten", "PeRl"},
    {"palm-pdb", NodeAvailable,
     [](const std::string& file) {
       return "node " + Quote(std::string(PALM_TOOLS) + "/read_pdb.js") + " " + Quote(PALM_PDB_NPM) + " " + Quote(file);
     },
     [](const std::string& kind, const std::string& file) {
       return "node " + Quote(std::string(PALM_TOOLS) + "/write_pdb.js") + " " + Quote(PALM_PDB_NPM) + " " + kind +
              " " + Quote(file);
     },
     "NodeWritten", "NoDe"},
};

// What the handheld writes, each tool reads back fact for fact.
TEST(Interop, ToolsReadWhatTheHandheldWrites) {
  palm_test::TempFolder folder;
  // Save names each file after its database, with .pdb for records and .prc for resources, which
  // the file names in the loop below rely on.
  palm::Handheld handheld(folder.path());
  std::string error;
  const palm::PalmDatabase databases[] = {palm_test::SampleRecordDatabase("Handheld Records"),
                                          palm_test::SampleResourceDatabase("Handheld App")};
  for (const palm::PalmDatabase& db : databases) ASSERT_EQ(handheld.Save(db, error), palm::HandheldError::None);
  for (const Tool& tool : kTools) {
    std::string why;
    if (!tool.available(why)) {
      // A missing tool counts as a failure, not a skip, so a machine without the tools cannot pass
      // silently; the other tool is still tried.
      ADD_FAILURE() << tool.name << " unavailable: " << why;
      continue;
    }
    // Each database is paired with the file it was saved to; ToolListing renders the same facts in
    // the scripts' output format, so any difference is a disagreement between the handheld and the
    // tool.
    for (const auto& [db, file] : {std::pair{databases[0], "Handheld Records.pdb"}, {databases[1], "Handheld App.prc"}}) {
      std::string output;
      ASSERT_EQ(palm_test::Run(tool.readCommand(folder.path() + file), output), 0) << tool.name << ": " << output;
      EXPECT_EQ(output, palm_test::ToolListing(db)) << tool.name << " reading " << file;
    }
  }
}

// What each tool writes, the handheld installs and reads; the facts are the
// ones tools/write_pdb.* put in.
TEST(Interop, HandheldReadsWhatToolsWrite) {
  for (const Tool& tool : kTools) {
    std::string why;
    if (!tool.available(why)) {
      ADD_FAILURE() << tool.name << " unavailable: " << why;
      continue;
    }
    // Fresh folders per tool keep one tool's written files and installed databases apart from the
    // other's.
    palm_test::TempFolder folder, files;
    palm::Handheld handheld(folder.path());
    for (const std::string kind : {"pdb", "prc"}) {
      const std::string file = files.path() + "written." + kind;
      std::string output, name, error;
      ASSERT_EQ(palm_test::Run(tool.writeCommand(kind, file), output), 0) << tool.name << ": " << output;
      // Install copies the file into the handheld and gives back the database name, which Load
      // then uses.
      ASSERT_EQ(handheld.Install(file, name, error), palm::HandheldError::None) << tool.name << ": " << error;
      palm::PalmDatabase db;
      ASSERT_EQ(handheld.Load(name, db, error), palm::HandheldError::None) << error;
      EXPECT_EQ(db.name, tool.writtenName);
      EXPECT_EQ(palm::FormatFourCC(db.creator), tool.writtenCreator);
      EXPECT_EQ(db.version, 3);
      // The stored creation time is 1000000000 shifted by kPalmEpochOffset, so a time written by
      // the scripts is converted to the handheld's time base on install.
      EXPECT_EQ(db.created, 1000000000u + palm::kPalmEpochOffset);
      if (kind == "prc") {
        ASSERT_TRUE(db.IsResource()) << tool.name;
        ASSERT_EQ(db.resources.size(), 2u) << tool.name;
        EXPECT_EQ(palm::FormatFourCC(db.resources[0].type), "tSTR");
        EXPECT_EQ(db.resources[0].id, 1000);
        EXPECT_EQ(db.resources[0].data, "hello");
        // Built with an explicit length of 4 so the NUL byte stays part of the expected data.
        EXPECT_EQ(db.resources[1].data, std::string("\x01\x02\x00\x03", 4));
      } else {
        ASSERT_EQ(db.records.size(), 3u) << tool.name;
        const struct {
          uint32_t id;
          uint8_t attributes, category;
          std::string data;
        } expected[] = {{0x10, 0x40, 3, "alpha"}, {0x11, 0, 0, "x"}, {0x12, 0x10, 15, std::string("\0\xff binary", 9)}};
        for (size_t i = 0; i < 3; ++i) {
          EXPECT_EQ(db.records[i].uniqueId, expected[i].id) << tool.name << " record " << i;
          EXPECT_EQ(db.records[i].attributes, expected[i].attributes) << tool.name << " record " << i;
          EXPECT_EQ(db.records[i].category, expected[i].category) << tool.name << " record " << i;
          EXPECT_EQ(db.records[i].data, expected[i].data) << tool.name << " record " << i;
        }
      }
    }
  }
}

// A PalmDoc (type 'TEXt', creator 'REAd'): record 0 is the document header,
// then the text in records of at most 4,096 bytes, uncompressed.
palm::PalmDatabase PalmDoc(const std::string& name, const std::string& text) {
  // Builds the database in memory; record 0 is a 16-byte header of big-endian fields: compression
  // 1, two zero bytes, text length, record count, record size and four zero bytes.
  palm::PalmDatabase db;
  db.name = name;
  palm::ParseFourCC("TEXt", db.type);
  palm::ParseFourCC("REAd", db.creator);
  db.created = db.modified = 3850070400u;
  const size_t kRecordSize = 4096;
  // Rounds up: 10,000 bytes give (10000 + 4095) / 4096 = 3 records of 4096, 4096 and 1808 bytes;
  // empty text gives 0 and only the header record.
  const size_t count = (text.size() + kRecordSize - 1) / kRecordSize;
  palm::PalmRecord header;
  palm::AppendBig16(header.data, 1);  // uncompressed
  palm::AppendBig16(header.data, 0);
  palm::AppendBig32(header.data, static_cast<uint32_t>(text.size()));
  palm::AppendBig16(header.data, static_cast<uint16_t>(count));
  palm::AppendBig16(header.data, kRecordSize);
  palm::AppendBig32(header.data, 0);
  palm::AddRecord(db, header);
  // substr past the end returns the shorter tail, so the last record holds whatever is left.
  for (size_t at = 0; at < text.size(); at += kRecordSize) {
    palm::PalmRecord part;
    part.data = text.substr(at, kRecordSize);
    palm::AddRecord(db, part);
  }
  return db;
}

TEST(Interop, Txt2PdbDocBothWays) {
  // GTEST_FAIL ends the test here, with the package that provides the program.
  if (!palm_test::HasProgram("txt2pdbdoc")) GTEST_FAIL() << "txt2pdbdoc is not installed (Debian txt2pdbdoc)";
  palm_test::TempFolder folder;
  std::string text;
  for (int line = 0; line < 300; ++line) text += "Line " + std::to_string(line) + " of a Corvane document.\n";
  // Lines run 30 to 32 bytes, 9,490 bytes for 300 lines, more than 8192, so the text fills three
  // 4096-byte records, the last only partly.
  ASSERT_GT(text.size(), 8192u) << "three text records";

  // Ours, decoded by txt2pdbdoc.
  palm::Handheld handheld(folder.path());
  std::string error, output;
  ASSERT_EQ(handheld.Save(PalmDoc("Corvane Doc", text), error), palm::HandheldError::None) << error;
  // txt2pdbdoc -d decodes the saved document back to text; equality with the source shows the
  // header and records are laid out as the tool expects.
  ASSERT_EQ(palm_test::Run("txt2pdbdoc -d " + Quote(folder.path() + "Corvane Doc.pdb") + " " +
                               Quote(folder.path() + "decoded.txt"),
                           output),
            0)
      << output;
  EXPECT_EQ(palm_test::ReadFile(folder.path() + "decoded.txt"), text);

  // txt2pdbdoc's (compressed, so only the header is checked), installed by ours.
  palm_test::WriteFile(folder.path() + "in.txt", text);
  ASSERT_EQ(palm_test::Run("txt2pdbdoc 'From Tool' " + Quote(folder.path() + "in.txt") + " " +
                               Quote(folder.path() + "tool.pdb"),
                           output),
            0)
      << output;
  std::string name;
  // Installing the tool's file and then loading it by the title given on its command line shows
  // the database name survives the install.
  ASSERT_EQ(handheld.Install(folder.path() + "tool.pdb", name, error), palm::HandheldError::None) << error;
  palm::PalmDatabase db;
  ASSERT_EQ(handheld.Load("From Tool", db, error), palm::HandheldError::None) << error;
  EXPECT_EQ(palm::FormatFourCC(db.type), "TEXt");
  EXPECT_EQ(palm::FormatFourCC(db.creator), "REAd");
  // The header plus three text records: the tool splits the text into records of the same
  // 4096-byte size.
  ASSERT_EQ(db.records.size(), 4u);
  const auto* header = reinterpret_cast<const unsigned char*>(db.records[0].data.data());
  ASSERT_GE(db.records[0].data.size(), 16u);
  // Offsets follow the layout PalmDoc writes: compression at 0, text length at 4, record count at
  // 8 and record size at 10.
  EXPECT_EQ(palm::ReadBig16(header), 2) << "compressed";
  EXPECT_EQ(palm::ReadBig32(header + 4), text.size());
  EXPECT_EQ(palm::ReadBig16(header + 8), 3);
  EXPECT_EQ(palm::ReadBig16(header + 10), 4096);
}

}  // namespace
