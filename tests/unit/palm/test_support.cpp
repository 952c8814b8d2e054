/*
 * Gives the Palm tests a scratch folder that deletes itself, shell helpers that run a command and
 * collect its combined output and exit status, whole-file read and write, and two fixed sample
 * databases. Header fills the shared header fields, so the record sample and the resource sample
 * differ only in type, attributes and content. ToolListing turns either sample into the text lines
 * that tool output is compared with. Every binary field in that listing is written as lowercase
 * hex, so the listing stays plain text.
 */
#include "test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "palm/handheld/four_cc.h"

namespace palm_test {

TempFolder::TempFolder() {
  // mkdtemp overwrites the six X characters inside the buffer itself, so pattern then holds the
  // name of the created folder. A failure aborts the whole test program.
  std::string pattern = (std::filesystem::temp_directory_path() / "palm-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  // remove_all with an error_code reports failure through ignored instead of throwing, so the
  // destructor never throws, even when the folder is already gone.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  // Each single quote ends the quoted run, adds an escaped quote and opens a new run. For example,
  // it's becomes 'it'\''s', which the shell reads back as the original text.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int Run(const std::string& command, std::string& output) {
  output.clear();
  // The command runs in a subshell, so both redirections cover every part of it. stdin from
  // /dev/null keeps a program from waiting for input, and 2>&1 merges stderr into the captured
  // output.
  FILE* pipe = popen(("(" + command + ") </dev/null 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = pclose(pipe);
  // pclose gives the wait status. A command ended by a signal maps to -1, just as a failed popen
  // does, while a normal exit gives 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasProgram(const std::string& name) {
  std::string ignored;
  // command -v exits 0 only when the shell can find the name as a builtin, a function or a program
  // on PATH.
  return Run("command -v " + Quote(name), ignored) == 0;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

namespace {

// Packs a four-character literal into its numeric code. The result of ParseFourCC is not checked,
// so every caller passes a four-character literal.
uint32_t Code(const char* text) {
  uint32_t code = 0;
  palm::ParseFourCC(text, code);
  return code;
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[3];
  for (unsigned char c : bytes) {
    // Each byte becomes exactly two lowercase digits, so "\x4e\x75" gives "4e75". digits holds the
    // two characters plus the terminator that snprintf writes.
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

// Fixed times, version and modification number keep every listing the same from run to run.
palm::PalmDatabase Header(const std::string& name, const char* type, uint16_t attributes) {
  palm::PalmDatabase db;
  db.name = name;
  db.attributes = attributes;
  db.version = 7;
  db.created = 3850070400u;  // 2026-01-01
  db.modified = 3850070500u;
  db.backedUp = 3850070600u;
  db.modNumber = 42;
  db.type = Code(type);
  db.creator = Code("CVt1");
  return db;
}

}  // namespace

palm::PalmDatabase SampleRecordDatabase(const std::string& name) {
  palm::PalmDatabase db = Header(name, "DATA", 0x0008);
  // The length 9 is given explicitly, so the embedded NUL and the trailing 0xff byte stay in the
  // string. A plain literal would stop at the NUL.
  db.appInfo = std::string("app\0info\xff", 9);
  db.sortInfo = "sort";
  db.uniqueIdSeed = 0x300;
  // The second record's data is built with an explicit length, so its leading NUL is kept and its
  // high bytes show up in the hex listing.
  db.records = {
      {0x40, 3, 0x100, "first record"},
      {0x00, 0, 0x101, std::string("\0\x01\x02\xfe\xff", 5)},
      {0x10, 15, 0x2ff, "secret one"},
  };
  return db;
}

palm::PalmDatabase SampleResourceDatabase(const std::string& name) {
  palm::PalmDatabase db = Header(name, "appl", palm::kDbResource);
  // The "tAIN" data gets length 7, so its trailing NUL is part of the resource.
  db.resources = {{Code("tAIN"), 1000, std::string("Sample\0", 7)}, {Code("code"), 1, "\x4e\x75"}};
  return db;
}

std::string ToolListing(const palm::PalmDatabase& db) {
  std::ostringstream out;
  // The times print as plain decimal numbers. The resource flag prints as 1 or 0 from IsResource.
  out << "name " << db.name << "\n"
      << "type " << palm::FormatFourCC(db.type) << " creator " << palm::FormatFourCC(db.creator) << " version "
      << db.version << " resource " << (db.IsResource() ? 1 : 0) << "\n"
      << "created " << db.created << " modified " << db.modified << "\n"
      << "appinfo " << Hex(db.appInfo) << "\n"
      << "sortinfo " << Hex(db.sortInfo) << "\n";
  // Resource lines come before record lines, and each group keeps its vector order.
  for (const palm::PalmResource& r : db.resources) {
    out << "resource " << palm::FormatFourCC(r.type) << " " << r.id << " " << Hex(r.data) << "\n";
  }
  for (const palm::PalmRecord& r : db.records) {
    // int{} makes attributes and category print as decimal numbers even if they are stored in
    // byte-sized types.
    out << "record " << r.uniqueId << " " << int{r.attributes} << " " << int{r.category} << " " << Hex(r.data)
        << "\n";
  }
  return out.str();
}

}  // namespace palm_test
