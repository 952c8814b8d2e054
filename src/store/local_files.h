// Local files in the host's work folder: the status-map file, temporary item
// files and downloads. Only files appended to stay open between operations
// (a HotSync appends a Status and a Map for every record it receives), until
// LocalCloseAppends, a delete through LocalDelete, or the file's removal.
// Appended trees are gathered and written before the file is next read,
// sized or deleted here, or when appends are closed; plain appends reach the
// file at once.
#pragma once
#include <cstdint>

#include "xml/xml_tree.h"

constexpr const char* kStatusMapFile = "MSyncStatnMaps";

// Names are relative to the work folder (store/work_folder.h). LocalAppend
// and LocalDelete use the name as given; the others first reduce it to its
// file-name part (the "DBNAME:" value or the whole name, cut before its ".").

// Appends the bytes at the end of the file, creating it; true when all were
// written, false when the file cannot be opened.
bool LocalAppend(const char* name, const void* bytes, int32_t length);
// Appends the node's serialized form without content files (gathered with
// the trees that follow); always 0.
int LocalAppendTree(const char* name, const XmlNode* node);
// Size of the file, created empty when missing; 0 when it cannot be opened,
// -1 when it is too large to count in 32 bits.
int32_t LocalFileSize(const char* name);
// Up to count bytes from offset (the file is created when missing); 0 at the
// end, when the file cannot be opened, or when the read fails.
int32_t LocalReadAt(const char* name, int32_t offset, void* buffer, int32_t count);
bool LocalDelete(const char* name);
// Whether an appended tree was lost (its file could not be opened, or
// written: a full disk) since the last call, which also writes what was
// gathered. A tree lost is a Status, Map or record missing from a message.
// (A plain append reports its failure to its caller.)
bool LocalTakeTreeLoss();
// Writes what was gathered and closes the files kept open for appending
// (before a file is replaced by other means, and when the session ends).
void LocalCloseAppends();
