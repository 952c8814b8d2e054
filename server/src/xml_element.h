// The server's view of a SyncAgent message: a small element tree. Client
// messages are parsed into it with expat; replies are built in it and
// written in the client's dialect (no declaration, no white space, single
// quoted xmlns, no escaping that the handheld's parser would not undo).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvserver {

// An element without a name stands for markup already serialized (its
// text), written as it stands: the server's pushed commands are serialized
// once, as they are planned, instead of being held as trees.
struct Element {
  std::string name;
  std::string ns;    // xmlns attribute, empty when none
  std::string text;  // character data, bytes as the client sent them
  std::vector<std::unique_ptr<Element>> children;

  // Appends a child and returns it so replies can be built in place.
  Element& Add(std::string_view childName, std::string_view value = {},
               std::string_view childNs = {});
  // Inserts a child in front of the last one (e.g. before a Status's Data).
  Element& AddBeforeLast(std::string_view childName, std::string_view value = {});
  // First child with that name (compared ignoring case), or null.
  const Element* Child(std::string_view childName) const;
  // Text of a descendant reached by a path of names ("Target/LocURI"), or "".
  std::string Text(std::string_view path) const;
};

bool NameIs(std::string_view a, std::string_view b);

// The nameless element that holds serialized markup.
std::unique_ptr<Element> Markup(std::string markup);

// Serializes the tree; values holding markup characters go out as CDATA,
// which the handheld's parser takes unchanged.
std::string Serialize(const Element& root);

struct ParseLimits {
  size_t maxDepth = 32;
  size_t maxElements = 1000000;  // elements held at once (consumed ones do not count)
  size_t maxTextBytes = static_cast<size_t>(-1);  // character data held at once
};

// Parses a whole client message (a StreamParser fed at once). The client
// writes bytes of its single-byte code page without a declaration, so the
// document is read as ISO-8859-1 and handed back byte for byte; its entities
// and character references are decoded, and an "&" that starts none is
// taken literally. Returns false with a reason on malformed or over-limit
// input.
bool ParseMessage(std::string_view body, Element& root, std::string& error,
                  const ParseLimits& limits = {});

}  // namespace cvserver
