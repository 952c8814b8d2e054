// Human-readable form of a handheld database for `palm db dump` and `db list`.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>

#include "palm/handheld/palm_database.h"

namespace palm {

// "2026-12-12 14:30:17" for a handheld time, "never" for 0.
std::string FormatPalmTime(uint32_t seconds);
// How much of each record `palm db dump` shows: only its line (-q), its text
// when it reads as a memo and its bytes otherwise (the default), or always
// its bytes (--hex, -v). Resources always show their bytes.
enum class DumpView { Outline, Text, Hex };

// The header, then every record or resource.
void DumpDatabase(const PalmDatabase& db, DumpView view, std::ostream& out);

}  // namespace palm
