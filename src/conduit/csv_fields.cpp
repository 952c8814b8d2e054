#include "conduit/csv_fields.h"

#include <cstring>

namespace {

bool EndsField(char c) { return c == ',' || c == '\n' || c == '\r'; }

}  // namespace

size_t SplitCsvFields(char* text) {
  const char* in = text;
  char* out = text;
  size_t fields = 0;
  for (;;) {
    while (*in == ' ') ++in;  // leading spaces never belong to a field
    bool quoted = false;
    for (;;) {
      const char c = *in;
      if (c == '\0') break;
      if (quoted) {
        if (c != '"') {
          *out++ = c;
          ++in;
        } else if (in[1] == '"') {  // a doubled quote stands for one quote
          *out++ = '"';
          in += 2;
        } else {  // the closing quote: the rest of the field is dropped
          quoted = false;
          ++in;
          while (*in != '\0' && !EndsField(*in)) ++in;
        }
        continue;
      }
      if (EndsField(c)) break;
      if (c == '"') {
        quoted = true;
        ++in;
      } else if (c == ' ') {
        size_t run = 0;
        while (in[run] == ' ') ++run;
        const char after = in[run];
        if (after != '\0' && !EndsField(after)) {
          std::memmove(out, in, run);  // spaces inside a field survive
          out += run;
        }
        in += run;  // trailing spaces are dropped
      } else {
        *out++ = c;
        ++in;
      }
    }
    // The NUL may land on the separator itself, so look at it first.
    const char separator = *in;
    *out++ = '\0';
    ++fields;
    if (separator == '\0') return fields;
    ++in;
  }
}

std::vector<const char*> CsvFieldList(const char* fields, size_t count, size_t wanted) {
  std::vector<const char*> list(wanted, "");
  const char* field = fields;
  for (size_t i = 0; i < count && i < wanted; ++i) {
    list[i] = field;
    field += std::strlen(field) + 1;
  }
  return list;
}
