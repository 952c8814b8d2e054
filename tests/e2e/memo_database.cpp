/*
 * Builds handheld databases for the tests and reads their records back. Memo-style databases stay
 * in memory, while Doc databases are serialized to file bytes. RecordTexts strips the trailing
 * NULs so that tests can compare plain strings, and RecordWithText uses it to map a text to its
 * record's unique ID.
 */
#include "tests/e2e/memo_database.h"

#include "palm/handheld/pdb_file.h"
#include "palm/handheld/palm_time.h"

namespace e2e {

namespace {
constexpr uint32_t kMemoCreator = 0x6D656D6F;  // 'memo'
constexpr uint32_t kDataType = 0x44415441;     // 'DATA'
constexpr uint32_t kDocCreator = 0x52454164;   // 'REAd'
constexpr uint32_t kDocType = 0x54455874;      // 'TEXt'
constexpr uint32_t kAnHour = 3600;
}  // namespace

palm::PalmDatabase MemoDatabase(const std::string& name, const std::vector<std::string>& texts) {
  palm::PalmDatabase db;
  db.name = name;
  db.creator = kMemoCreator;
  db.type = kDataType;
  for (const std::string& text : texts) {
    palm::PalmRecord record;
    // Each text is stored with a terminating NUL, which RecordTexts removes again.
    record.data = text + '\0';
    palm::AddRecord(db, record);
  }
  // Both times are set after the records are added and equal one hour (3600 seconds) before now.
  db.created = db.modified = palm::PalmNow() - kAnHour;
  return db;
}

std::string DocFile(const std::string& name, const std::string& text) {
  palm::PalmDatabase db;
  db.name = name;
  db.creator = kDocCreator;
  db.type = kDocType;
  // Record 0 of a Doc: version 1 (uncompressed), text length, record count,
  // record size 4096, position 0 (all big-endian).
  const auto length = static_cast<uint32_t>(text.size());
  palm::PalmRecord header;
  // Brace-initialized strings keep their zero bytes, which a C string literal would cut off. The
  // length is written most significant byte first, so 300 (0x12C) becomes 0, 0, 1, 0x2C.
  header.data = std::string{0, 1, 0, 0} + static_cast<char>(length >> 24) + static_cast<char>(length >> 16) +
                static_cast<char>(length >> 8) + static_cast<char>(length) + std::string{0, 1, 0x10, 0} +
                std::string(4, '\0');
  palm::AddRecord(db, header);
  palm::PalmRecord body;
  body.data = text;
  palm::AddRecord(db, body);
  std::string bytes, error;
  palm::SerializeDatabase(db, bytes, error);
  return bytes;
}

std::vector<std::string> RecordTexts(const palm::PalmDatabase& db) {
  std::vector<std::string> texts;
  for (const palm::PalmRecord& record : db.records) {
    // Every trailing NUL is removed, not just one, so "a\0\0" and "a" both read as "a".
    std::string text = record.data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    texts.push_back(text);
  }
  return texts;
}

uint32_t RecordWithText(const palm::PalmDatabase& db, const std::string& text) {
  const std::vector<std::string> texts = RecordTexts(db);
  // When texts repeat, the first match in record order wins.
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return db.records[i].uniqueId;
  return 0;
}

}  // namespace e2e
