// Splitting a URL into host, path and port.
#include <cstring>

#include "net/http_internal.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

// Compares only as many bytes as the prefix has, so a text shorter than the prefix differs at its
// terminator and fails.
bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, TextLength(prefix)) == 0;
}

// Copies count bytes and a terminator into a field; false when they do not fit.
bool CopyField(char* field, size_t fieldSize, const char* from, size_t count) {
  // One byte is kept for the terminator: a 255-byte host is refused by the 255-byte field, and a
  // 254-byte one fits.
  if (count >= fieldSize) return false;
  std::memcpy(field, from, count);
  field[count] = '\0';
  return true;
}

}  // namespace

bool HttpParseUrl(const char* url, UrlParts* parts) {
  MemFill(parts, 0, sizeof *parts);
  parts->port = 80;
  if (url == nullptr) return false;
  const char* rest = url;
  if (StartsWith(rest, "https://")) {
    rest += 8;
    parts->port = 443;
    parts->secure = true;
  } else if (StartsWith(rest, "http://")) {
    rest += 7;
  }
  const char* slash = std::strchr(rest, '/');
  const char* hostEnd = slash != nullptr ? slash : rest + TextLength(rest);
  // A port may follow the host whether or not a path follows it.
  const char* colon = static_cast<const char*>(std::memchr(rest, ':', static_cast<size_t>(hostEnd - rest)));
  // Digits after the colon give the port; "host:" or "host:70000" gives 0, which makes the URL
  // unusable below.
  if (colon != nullptr) {
    const int32_t port = ParseDecimal(colon + 1);
    parts->port = port >= 1 && port <= 65535 ? port : 0;
    hostEnd = colon;
  }
  // A URL with no path asks for "/".
  const char* path = slash != nullptr ? slash : "/";
  const bool usable = hostEnd > rest && parts->port != 0 &&
                      CopyField(parts->host, sizeof parts->host, rest, static_cast<size_t>(hostEnd - rest)) &&
                      CopyField(parts->path, sizeof parts->path, path, TextLength(path));
  // The host may already be copied when the path does not fit, so both are cleared.
  if (!usable) {
    parts->host[0] = '\0';
    parts->path[0] = '\0';
  }
  return usable;
}

char* HttpUrlHost(const char* url) {
  UrlParts parts;
  HttpParseUrl(url, &parts);
  return TextDuplicate(parts.host);
}

char* HttpUrlPath(const char* url) {
  UrlParts parts;
  HttpParseUrl(url, &parts);
  return TextDuplicate(parts.path);
}

uint16_t HttpUrlPort(const char* url) {
  UrlParts parts;
  HttpParseUrl(url, &parts);
  return static_cast<uint16_t>(parts.port);
}
