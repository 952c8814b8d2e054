// The request header, composed line by line in the fixed order the server
// expects, and sent whole.
#include <cstring>

#include "net/http_internal.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

// Appends texts into a buffer while it has room, and counts the full length
// in any case, so a header that does not fit is known before it is cut.
class HeaderText {
 public:
  HeaderText(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) { Terminate(); }
  HeaderText& operator<<(const char* text) {
    const size_t count = text != nullptr ? TextLength(text) : 0;
    if (count > 0 && length_ + count < capacity_) std::memcpy(buffer_ + length_, text, count);
    length_ += count;
    Terminate();
    return *this;
  }
  size_t Length() const { return length_; }

 private:
  void Terminate() {
    if (length_ < capacity_) buffer_[length_] = '\0';
  }
  char* buffer_;
  size_t capacity_;
  size_t length_ = 0;
};

// Composes the header into the buffer; returns its full length, which is at
// least the capacity when the text did not fit.
size_t ComposeRequestHeader(const HttpConnection& connection, const UrlParts& url, char* buffer,
                            size_t capacity) {
  const bool post = connection.method == nullptr;
  HeaderText header(buffer, capacity);
  header << (post ? "POST " : "GET ")
         << (connection.requestTarget != nullptr ? connection.requestTarget : url.path) << " HTTP/1.1\r\n";
  header << "Connection: Keep-Alive\r\n";
  header << "User-Agent: PalmHTTP/2.1-PalmOS\r\n";
  if (connection.accept != nullptr) header << "Accept: " << connection.accept << "\r\n";
  if (connection.acceptLanguage != nullptr) {
    header << "Accept-Language: " << connection.acceptLanguage << "\r\n";
  }
  header << "Accept-Transfer-Encoding: chunked\r\n";
  header << "Host: " << url.host << "\r\n";
  if (post) {
    char length[20];
    header << "Content-Type: " << connection.contentType << "\r\n";
    header << "Content-Length: " << IntToText(connection.contentLength, length, sizeof length) << "\r\n";
  }
  header << "Cache-Control:no-store\r\n";
  header << "\r\n";
  return header.Length();
}

}  // namespace

int HttpSendRequestHeader(HttpConnection* connection) {
  UrlParts url;
  HttpParseUrl(connection->url, &url);
  char fixed[kRequestHeaderSize];
  const size_t length = ComposeRequestHeader(*connection, url, fixed, sizeof fixed);
  if (length < sizeof fixed) return HttpSendAll(connection, fixed, static_cast<int32_t>(length)) > 0 ? 0 : -1;

  // Too long for the fixed buffer (a long request target): sent whole from the
  // heap, never cut, unless it is beyond all reason.
  if (length >= static_cast<size_t>(kRequestHeaderLimit)) return kRequestHeaderRefused;
  char* text = static_cast<char*>(MemAlloc(static_cast<int32_t>(length + 1)));
  if (text == nullptr) return kRequestHeaderRefused;
  ComposeRequestHeader(*connection, url, text, length + 1);
  const int32_t sent = HttpSendAll(connection, text, static_cast<int32_t>(length));
  MemFree(text);
  return sent > 0 ? 0 : -1;
}
