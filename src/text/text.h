// Base64, text and time helpers on single-byte, NUL-terminated texts.
// Results are allocated with MemAlloc and released by the caller with MemFree.
#pragma once
#include <cstddef>
#include <cstdint>

// 0 on success, -1 when memory is exhausted. The encoder sets its outputs to
// null/0 first; the decoder sets them only on success.
int Base64Encode(const unsigned char* data, int32_t length, char** text, int32_t* textLength);
int Base64Decode(const char* text, int32_t length, unsigned char** data, int32_t* dataLength);
// Base64 as servers send it in record data: white space (space, tab, CR, LF)
// anywhere is ignored, the "=" padding may be left off. 0 on success (the
// data is followed by a zero byte), -1 when memory is exhausted,
// kBase64Malformed when anything else is not Base64.
constexpr int kBase64Malformed = -2;
int Base64DecodeData(const char* text, int32_t length, unsigned char** data, int32_t* dataLength);

char* TextJoin(const char* first, const char* second);
char* TextWithout(const char* text, char character);
uint32_t PalmToUnixSeconds(uint32_t palmSeconds);
// The leading decimal number of a text, after optional white space and an
// optional sign; 0 when the text is null or does not start with a number.
// Values beyond 32 bits are held at INT32_MIN / INT32_MAX.
int32_t TextToInt(const char* text);

// Thin wrappers over the standard string functions.
const char* TextFind(const char* text, const char* part);
size_t TextLength(const char* text);
// Length of text, looking at no more than limit bytes (strnlen).
size_t TextLengthWithin(const char* text, size_t limit);
int TextCompareNoCase(const char* a, const char* b);
int TextCompare(const char* a, const char* b);
void* MemFill(void* buffer, int value, size_t count);
char* TextCopy(char* destination, const char* source);
char* TextCopyN(char* destination, const char* source, size_t count);
// Signed decimal text of value into buffer of bufferSize bytes (callers use 20).
char* IntToText(int32_t value, char* buffer, size_t bufferSize);
char* TextAppend(char* destination, const char* source);
// Lowered copy of source into destination of destinationSize bytes, terminated.
char* TextLowerCopy(char* destination, const char* source, size_t destinationSize);
void* RawAlloc(size_t size);
