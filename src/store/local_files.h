// Local files in the host's work folder: the status-map file, temporary item
// files and downloads. No handle stays open between operations.
#pragma once
#include <cstdint>

#include "xml/xml_tree.h"

constexpr const char* kStatusMapFile = "MSyncStatnMaps";

bool LocalAppend(const char* name, const void* bytes, int32_t length);
int LocalAppendTree(const char* name, const XmlNode* node);
int32_t LocalFileSize(const char* name);
int32_t LocalReadAt(const char* name, int32_t offset, void* buffer, int32_t count);
bool LocalDelete(const char* name);
