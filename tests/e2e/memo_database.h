// Handheld databases for the tests, built and read with the Palm file format
// library: memo-style records (text and a terminating NUL) and small Doc
// files for the application catalogue.
#pragma once
#include <string>
#include <vector>

#include "palm/handheld/palm_database.h"

namespace e2e {

// A record database of creator 'memo', type 'DATA', last changed an hour ago
// so that it counts as unchanged since any later synchronization.
palm::PalmDatabase MemoDatabase(const std::string& name, const std::vector<std::string>& texts);

// A Doc database (creator 'REAd', type 'TEXt') as a file's bytes.
std::string DocFile(const std::string& name, const std::string& text);

// The records' texts, without the terminating NULs, in record order.
std::vector<std::string> RecordTexts(const palm::PalmDatabase& db);

// The unique ID of the record holding text; 0 when none does.
uint32_t RecordWithText(const palm::PalmDatabase& db, const std::string& text);

}  // namespace e2e
