// Human-readable form of a handheld database for `palm db dump` and `db list`.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>

#include "palm/handheld/palm_database.h"

namespace palm {

// "2026-12-12 14:30:17" for a handheld time, "never" for 0.
std::string FormatPalmTime(uint32_t seconds);
// The header, then every record or resource with its bytes in hex and text.
void DumpDatabase(const PalmDatabase& db, std::ostream& out);

}  // namespace palm
