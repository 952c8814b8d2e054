/*
 * Renders a PalmDatabase as text: the header fields, the sizes of the two blocks, then one line
 * per record or resource followed by its contents as DumpView selects. Hex dumps print 16 bytes
 * per line, with an offset column, a hex column and a printable column. In Text view, records that
 * MemoText accepts are printed as indented lines instead of bytes. Outline suppresses every byte
 * dump.
 */
#include "palm/hotsync/db_dump.h"

#include <cstdio>
#include <ctime>

#include "palm/handheld/four_cc.h"
#include "palm/handheld/palm_time.h"
#include "palm/hotsync/memo_text.h"

namespace palm {
namespace {

// Each missing byte on the last line is padded with three spaces so the printable column lines up.
// Only bytes 0x20 to 0x7E appear as themselves; every other byte appears as '.'. For example, 20
// bytes give a full line at 0000 and a line at 0010 with 4 bytes and 12 blanks.
void HexDump(const std::string& bytes, DumpView view, std::ostream& out) {
  if (view == DumpView::Outline) return;
  for (size_t line = 0; line < bytes.size(); line += 16) {
    char text[24];
    std::snprintf(text, sizeof text, "%04zx ", line);
    out << "    " << text;
    std::string printable;
    for (size_t i = line; i < line + 16; ++i) {
      if (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::snprintf(text, sizeof text, " %02x", c);
        out << text;
        printable.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
      } else {
        out << "   ";
      }
    }
    out << "  |" << printable << "|\n";
  }
}

// Names the high four attribute bits, comma-separated in a fixed order, and ignores the low
// nibble. For example, 0xC0 gives "deleted,dirty", and no bits set gives "-".
std::string AttributeNames(uint8_t attributes) {
  std::string names;
  const std::pair<uint8_t, const char*> bits[] = {
      {0x80, "deleted"}, {0x40, "dirty"}, {0x20, "busy"}, {0x10, "secret"}};
  for (const auto& [bit, name] : bits) {
    if (attributes & bit) names += names.empty() ? name : std::string(",") + name;
  }
  return names.empty() ? "-" : names;
}

// A memo's lines, indented, after a line that says it is text; anything
// else in hex.
void RecordContents(const std::string& data, DumpView view, std::ostream& out) {
  std::string text;
  // Either branch finishes the record's header line: with a bare newline before the hex dump, or
  // with "  text" before the memo lines.
  if (view != DumpView::Text || !MemoText(data, text)) {
    out << "\n";
    HexDump(data, view, out);
    return;
  }
  out << "  text\n";
  size_t start = 0;
  // Splits on '\n'. A trailing newline yields no empty last line, because the loop stops once
  // start reaches the end, but two newlines in a row yield an empty indented line.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out << "    " << text.substr(start, end - start) << "\n";
    start = end + 1;
  }
}

}  // namespace

std::string FormatPalmTime(uint32_t seconds) {
  // 0 is tested before any conversion, so it never turns into a date near the Palm epoch.
  if (seconds == 0) return "never";
  // Handheld times are wall-clock already, so they are shown without a zone.
  const std::time_t unix = static_cast<std::time_t>(int64_t{seconds} - kPalmEpochOffset);
  std::tm tm{};
  gmtime_r(&unix, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

void DumpDatabase(const PalmDatabase& db, DumpView view, std::ostream& out) {
  char attributes[8];
  std::snprintf(attributes, sizeof attributes, "0x%04x", db.attributes);
  out << "name        " << db.name << "\n"
      << "kind        " << (db.IsResource() ? "resource database (PRC)" : "record database (PDB)") << "\n"
      << "creator     " << FormatFourCC(db.creator) << "\n"
      << "type        " << FormatFourCC(db.type) << "\n"
      << "attributes  " << attributes << "\n"
      << "version     " << db.version << "\n"
      << "created     " << FormatPalmTime(db.created) << "\n"
      << "modified    " << FormatPalmTime(db.modified) << "\n"
      << "backed up   " << FormatPalmTime(db.backedUp) << "\n"
      << "mod number  " << db.modNumber << "\n"
      << "ID seed     " << db.uniqueIdSeed << "\n"
      << "app-info    " << db.appInfo.size() << " bytes\n";
  HexDump(db.appInfo, view, out);
  out << "sort-info   " << db.sortInfo.size() << " bytes\n";
  HexDump(db.sortInfo, view, out);
  if (db.IsResource()) {
    out << db.resources.size() << " resources\n";
    for (size_t i = 0; i < db.resources.size(); ++i) {
      const PalmResource& r = db.resources[i];
      out << "resource " << i << "  type " << FormatFourCC(r.type) << "  id " << r.id << "  " << r.data.size()
          << " bytes\n";
      // Resources are forced to Hex unless the view is Outline, because only records are tried as
      // memo text.
      HexDump(r.data, view == DumpView::Outline ? view : DumpView::Hex, out);
    }
    return;
  }
  out << db.records.size() << " records\n";
  for (size_t i = 0; i < db.records.size(); ++i) {
    const PalmRecord& r = db.records[i];
    char id[16];
    // Unique IDs are 24 bits, so six hex digits; the decimal form follows, and ParseRecordId
    // accepts either.
    std::snprintf(id, sizeof id, "0x%06x", r.uniqueId);
    out << "record " << i << "  id " << id << " (" << r.uniqueId << ")  attributes " << AttributeNames(r.attributes)
        << "  category " << int{r.category} << "  " << r.data.size() << " bytes";
    RecordContents(r.data, view, out);
  }
}

}  // namespace palm
