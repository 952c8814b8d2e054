// How one registration-file field becomes a record field.
#pragma once
#include <cstddef>
#include <cstdint>

// Every byte counts as a decimal digit (value * 10 + code - '0'), wrapping in
// 16 bits as the handheld's numbers do; an empty field is 0.
uint16_t FieldNumber(const char* field);

// Fills the fixed-width field with the text's first `width` bytes and pads it
// with zeros; a text of `width` bytes or more leaves no terminator.
void FieldText(char* destination, size_t width, const char* text);
