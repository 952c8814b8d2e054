// The parts of the plug-in's address texts ("DBNAME:Notes.pdb;RECID:7;")
// that the host needs to find databases and records.
#pragma once
#include <cstdint>
#include <string>

// The value after key up to the next ";", or "" when the key is absent.
std::string AddressField(const char* uri, const char* key);
// The database name: the DBNAME value (or the whole text when there is
// none), cut before its first ".".
std::string AddressDatabase(const char* uri);
// The RECID value as a unique ID; false when there is none or it is not a number.
bool AddressRecordId(const char* uri, uint32_t& recordId);
