// The registration file's field dialect: comma-separated, optionally quoted.
#pragma once
#include <cstddef>
#include <vector>

// Rewrites the NUL-terminated text in place into a sequence of NUL-separated
// fields and returns how many fields it wrote (at least 1: an empty text is
// one empty field). The output never grows, so it always fits the input.
size_t SplitCsvFields(char* text);

// The first `wanted` fields of a split text; fields the text lacks are empty.
// Never reads past the `count` fields that SplitCsvFields reported.
std::vector<const char*> CsvFieldList(const char* fields, size_t count, size_t wanted);
