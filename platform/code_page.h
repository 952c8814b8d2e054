// Texts in the system's single-byte code page (Windows-1252, as the handheld
// and the dialogs store them) and in UTF-8 (as terminals and command lines
// carry them).
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The character of one byte; U+FFFD for the five bytes the code page leaves
// undefined.
char32_t CodePageCharacter(unsigned char byte);
// The byte of one character; '?' for a character the code page lacks.
char CodePageByte(char32_t character);
// Every byte becomes its character; the five bytes the code page leaves
// undefined become U+FFFD.
std::string CodePageToUtf8(std::string_view text);
// Characters the code page lacks, and bytes that are not UTF-8, become '?'.
std::string Utf8ToCodePage(std::string_view text);

}  // namespace platform
