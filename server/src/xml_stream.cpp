/*
 * Turns a client message into an Element tree while it arrives. Each piece first passes through
 * AmpersandEscaper, which escapes a stray '&' outside CDATA and holds back a marker or reference
 * that may be split across pieces. The result then goes to expat, which reads it as ISO-8859-1.
 * Expat's three handlers build the tree under holder_, using open_ as the stack of open elements,
 * and turn expat's UTF-8 back into single bytes. When an element closes, the OnEnd callback may
 * consume it; the element is then removed and its counts are subtracted from the totals the limits
 * check. Call Feed any number of times, then Finish once.
 */
#include "xml_stream.h"

#include <algorithm>
#include <cctype>

namespace cvserver {

namespace {

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";

// UTF-8 from expat back to the single bytes the client sent (all code points
// are below 256 because the document is read as ISO-8859-1), appended to out.
void AppendLatin1(std::string& out, const XML_Char* s, size_t n) {
  // Example: "é" arrives as C3 A9, and ((0xC3 & 3) << 6) | (0xA9 & 0x3F) gives 0xE9. Because code
  // points stay below 256, only two-byte sequences occur. A lead byte that is the last byte of the
  // input is copied as it is.
  for (size_t i = 0; i < n;) {
    size_t ascii = i;  // runs of ASCII, most of the text, are copied whole
    while (ascii < n && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
    out.append(s + i, ascii - i);
    if ((i = ascii) == n) break;
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xC0 && i + 1 < n) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
      i += 2;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
}

std::string ToLatin1(const XML_Char* s, size_t n) {
  std::string out;
  AppendLatin1(out, s, n);
  return out;
}

// The longest reference the escaper looks for, "&" and ";" included
// ("&#x10FFFF;"); a longer run is no reference.
constexpr size_t kLongestReference = 12;

// Whether `text`, which begins with "&" and ends with ";", is a predefined
// entity or a character reference.
bool IsReference(std::string_view text) {
  // Example: "&#x41;" gives name "#x41", a hex reference with digits "41". Only a lowercase 'x'
  // marks hex, so "&#X41;" fails the digit check. Named entities other than the five predefined
  // ones, such as "&nbsp;", are not references and get escaped.
  std::string_view name = text.substr(1, text.size() - 2);
  if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") return true;
  if (name.size() < 2 || name[0] != '#') return false;
  bool hex = name[1] == 'x';
  std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  for (char c : digits)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  return true;
}

// Counts `e` and all of its descendants, so the running totals drop by everything that removing
// `e` frees.
void CountTree(const Element& e, size_t& elements, size_t& text) {
  ++elements;
  text += e.text.size();
  for (const auto& c : e.children) CountTree(*c, elements, text);
}

}  // namespace

// The bytes held back by the previous call come first, so a split marker or reference is judged
// whole.
std::string AmpersandEscaper::Feed(std::string_view piece, bool last) {
  std::string in = std::move(held_);
  in.append(piece);
  held_.clear();
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    std::string_view rest = std::string_view(in).substr(i);
    if (inCdata_) {
      size_t end = rest.find(kCdataClose);
      if (end != std::string_view::npos) {
        out.append(rest.substr(0, end + kCdataClose.size()));
        i += end + kCdataClose.size();
        inCdata_ = false;
        continue;
      }
      // Keep back a "]" or "]]" that may begin the closing marker.
      size_t keep = last ? 0 : std::min<size_t>(rest.size(), kCdataClose.size() - 1);
      while (keep > 0 && rest.substr(rest.size() - keep).find_first_not_of(']') != std::string_view::npos) --keep;
      // Inside CDATA with no closing marker, everything is written except up to two trailing ']'.
      // Example: for rest "ab]", keep starts at 2, but "b]" holds a non-']' byte, so keep becomes
      // 1 and "]" is held. Once `last` is true nothing is held.
      out.append(rest.substr(0, rest.size() - keep));
      held_ = std::string(rest.substr(rest.size() - keep));
      return out;
    }
    if (rest.starts_with(kCdataOpen)) {
      out.append(kCdataOpen);
      i += kCdataOpen.size();
      inCdata_ = true;
    } else if (!last && rest.size() < kCdataOpen.size() && kCdataOpen.starts_with(rest)) {
      held_ = std::string(rest);  // may be the start of a CDATA section
      return out;
    } else if (in[i] == '&') {
      // Only the first 12 bytes are searched for ';'. The byte is held back only while the
      // reference could still end in a later piece; otherwise it is decided now, so "&" followed
      // by 12 bytes without ';' is escaped.
      size_t semicolon = rest.substr(0, kLongestReference).find(';');
      if (semicolon == std::string_view::npos && !last && rest.size() < kLongestReference) {
        held_ = std::string(rest);  // the reference may end in the next piece
        return out;
      }
      bool reference = semicolon != std::string_view::npos && IsReference(rest.substr(0, semicolon + 1));
      // Only the '&' itself is written here. The name after it passes through unchanged in the
      // following iterations.
      out += reference ? "&" : "&amp;";
      ++i;
    } else {
      // Up to the next byte that may start a reference or a CDATA section
      // (a plain loop: find_first_of calls memchr once a byte).
      size_t next = i + 1;
      while (next < in.size() && in[next] != '&' && in[next] != '<') ++next;
      out.append(in, i, next - i);
      i = next;
    }
  }
  return out;
}

StreamParser::StreamParser(ParseLimits limits, OnEnd onEnd)
    : limits_(limits), onEnd_(std::move(onEnd)), parser_(XML_ParserCreate("ISO-8859-1")) {
  // The holder is the bottom of the stack, so the root becomes its child. If the parser could not
  // be created, stopped_ is set and Parse returns false without calling expat.
  open_.push_back(&holder_);
  if (!parser_) {
    error_ = "out of memory";
    stopped_ = true;
    return;
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, OnStart, OnEndTag);
  XML_SetCharacterDataHandler(parser_, OnText);
}

StreamParser::~StreamParser() {
  if (parser_) XML_ParserFree(parser_);
}

// The first error wins. XML_StopParser makes the current XML_Parse return an error, and Parse then
// keeps error_ as it is.
void StreamParser::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  stopped_ = true;
  XML_StopParser(parser_, XML_FALSE);
}

void StreamParser::Stop(const std::string& why) { Fail(why); }

void StreamParser::OnStart(void* self, const XML_Char* name, const XML_Char** attrs) {
  auto* p = static_cast<StreamParser*>(self);
  // open_ includes the holder, so maxDepth 32 allows at most 31 nested elements.
  if (p->open_.size() >= p->limits_.maxDepth) return p->Fail("elements nested too deeply");
  if (++p->elements_ > p->limits_.maxElements) return p->Fail("too many elements");
  Element& e = p->open_.back()->Add(ToLatin1(name, std::char_traits<char>::length(name)));
  for (size_t i = 0; attrs[i]; i += 2) {
    // Any attribute other than xmlns fails the parse.
    if (!NameIs(attrs[i], "xmlns")) return p->Fail("unexpected attribute");
    e.ns = ToLatin1(attrs[i + 1], std::char_traits<char>::length(attrs[i + 1]));
  }
  p->open_.push_back(&e);
}

void StreamParser::OnEndTag(void* self, const XML_Char*) {
  auto* p = static_cast<StreamParser*>(self);
  Element* done = p->open_.back();
  p->open_.pop_back();
  // `done` is dropped only if the callback returns true and the parser is not stopped. stopped_ is
  // checked before and after the call, because the callback may call Stop.
  if (!p->onEnd_ || p->stopped_ || !p->onEnd_(*p, p->open_, *done) || p->stopped_) return;
  size_t elements = 0, text = 0;
  CountTree(*done, elements, text);
  p->elements_ -= elements;
  p->textBytes_ -= text;
  // Handlers run in document order, so the element that just closed was the last one added to its
  // parent.
  p->open_.back()->children.pop_back();  // `done` is always its parent's last child
}

void StreamParser::OnText(void* self, const XML_Char* s, int len) {
  auto* p = static_cast<StreamParser*>(self);
  std::string& text = p->open_.back()->text;
  size_t before = text.size();
  AppendLatin1(text, s, static_cast<size_t>(len));
  // The count is taken after conversion, so it measures the bytes actually held.
  p->textBytes_ += text.size() - before;
  if (p->textBytes_ > p->limits_.maxTextBytes) return p->Fail("too much text");
}

bool StreamParser::Parse(const std::string& text, bool last) {
  if (stopped_) return false;
  if (XML_Parse(parser_, text.data(), static_cast<int>(text.size()), last) != XML_STATUS_OK) {
    if (error_.empty())
      error_ = std::string(XML_ErrorString(XML_GetErrorCode(parser_))) + " at line " +
               std::to_string(XML_GetCurrentLineNumber(parser_));
    stopped_ = true;
  }
  return !stopped_;
}

bool StreamParser::Feed(std::string_view piece) { return Parse(escaper_.Feed(piece, false), false); }

bool StreamParser::Finish() {
  if (!Parse(escaper_.Feed({}, true), true)) return false;
  // Empty input, or a root that the callback consumed, leaves the holder with no children and ends
  // here.
  if (holder_.children.size() != 1) {
    error_ = "no root element";
    stopped_ = true;
  }
  return !stopped_;
}

bool ParseMessage(std::string_view body, Element& root, std::string& error,
                  const ParseLimits& limits) {
  StreamParser parser(limits);
  if (!parser.Feed(body) || !parser.Finish()) {
    error = parser.error();
    return false;
  }
  // The root is moved out before the parser and its tree are destroyed.
  root = std::move(*parser.root());
  return true;
}

}  // namespace cvserver
