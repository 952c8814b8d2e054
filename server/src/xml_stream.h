// A client message parsed as it arrives: expat is fed piece by piece and
// builds the element tree, and every finished element is offered to a
// callback, which may consume it (it is then dropped from the tree). The
// service consumes the records of a Sync one by one, so a message of any
// size costs memory for one record, not for the whole message.
#pragma once

#include "xml_element.h"

#include <expat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cvserver {

// Escapes the literal "&" of the client's text for expat, piece by piece:
// the handheld escapes "&", "<" and ">" in what it writes, older ones wrote
// a literal "&" (a password may hold one), so an "&" that starts no entity
// or character reference is escaped. CDATA sections are left as they are;
// a marker or reference split between two pieces is held back until whole.
class AmpersandEscaper {
 public:
  std::string Feed(std::string_view piece, bool last);

 private:
  std::string held_;
  bool inCdata_ = false;
};

class StreamParser {
 public:
  // open: the elements enclosing `done`, outermost first (open[0] is a
  // holder above the root). Returns true when it consumed `done`; may call
  // Stop on the parser it is given.
  using OnEnd =
      std::function<bool(StreamParser& parser, const std::vector<Element*>& open, Element& done)>;

  explicit StreamParser(ParseLimits limits, OnEnd onEnd = nullptr);
  ~StreamParser();
  StreamParser(const StreamParser&) = delete;
  StreamParser& operator=(const StreamParser&) = delete;

  // False once the input is malformed, over a limit, or stopped.
  bool Feed(std::string_view piece);
  bool Finish();
  // Ends the parse from within a callback; `why` becomes the error.
  void Stop(const std::string& why);
  void SetLimits(const ParseLimits& limits) { limits_ = limits; }

  const std::string& error() const { return error_; }
  bool stopped() const { return stopped_; }
  // The document's root, once parsed (null before its start tag).
  Element* root() { return holder_.children.empty() ? nullptr : holder_.children.front().get(); }

 private:
  static void OnStart(void* self, const XML_Char* name, const XML_Char** attrs);
  static void OnEndTag(void* self, const XML_Char* name);
  static void OnText(void* self, const XML_Char* s, int len);
  bool Parse(const std::string& text, bool last);
  void Fail(const std::string& why);

  ParseLimits limits_;
  OnEnd onEnd_;
  XML_Parser parser_;
  AmpersandEscaper escaper_;
  Element holder_;
  std::vector<Element*> open_;
  size_t elements_ = 0, textBytes_ = 0;
  std::string error_;
  bool stopped_ = false;
};

}  // namespace cvserver
