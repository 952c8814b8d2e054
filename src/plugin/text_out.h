// How the exports hand texts to the host: a null buffer asks for the size,
// a buffer too small gets the text's first bytes (when truncation is allowed).
#pragma once
#include <cstdint>

int32_t CopyTextOut(const char* text, char* buffer, int32_t length, bool truncationAllowed);
