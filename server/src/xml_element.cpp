/*
 * Builds, searches and writes the element tree declared in xml_element.h. Lookups compare names
 * ignoring ASCII case, and Text walks a slash path by repeated Child calls. Serialize writes the
 * tree depth first: a nameless element's text passes through unchanged, and each value goes out in
 * one of three forms, either as raw bytes, as one CDATA section or with entity escapes.
 */
#include "xml_element.h"

namespace cvserver {

namespace {
// Element names are ASCII; other bytes compare as they are.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// Sizes are compared first. Bytes outside A-Z must match exactly, so "Sync" equals "SYNC" but "é"
// does not equal "É".
bool NameIs(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::unique_ptr<Element> Markup(std::string markup) {
  auto e = std::make_unique<Element>();
  e->text = std::move(markup);
  return e;
}

Element& Element::Add(std::string_view childName, std::string_view value,
                      std::string_view childNs) {
  auto child = std::make_unique<Element>();
  child->name = childName;
  child->text = value;
  child->ns = childNs;
  children.push_back(std::move(child));
  return *children.back();
}

// Needs at least one child. The last child is moved out, the new one is appended, and the last is
// put back, so children [A, B] become [A, new, B].
Element& Element::AddBeforeLast(std::string_view childName, std::string_view value) {
  auto last = std::move(children.back());
  children.pop_back();
  Element& added = Add(childName, value);
  children.push_back(std::move(last));
  return added;
}

const Element* Element::Child(std::string_view childName) const {
  for (const auto& c : children)
    if (NameIs(c->name, childName)) return c.get();
  return nullptr;
}

// Each step takes the first child of that name, and a missing step ends the walk with "". An empty
// path gives this element's own text, and so does a trailing slash after its last step: "Target/"
// gives Target's text.
std::string Element::Text(std::string_view path) const {
  const Element* at = this;
  while (!path.empty() && at) {
    size_t slash = path.find('/');
    at = at->Child(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return at ? at->text : std::string{};
}

namespace {

// Only '<' and '&' count, so a lone '>' is written raw.
bool HoldsMarkup(const std::string& value) {
  // A plain loop: find_first_of calls memchr once a byte.
  for (char c : value)
    if (c == '<' || c == '&') return true;
  return false;
}

void AppendValue(std::string& out, const std::string& value) {
  if (!HoldsMarkup(value)) {
    out += value;
  } else if (value.find("]]>") == std::string::npos) {
    out += "<![CDATA[";
    out += value;
    out += "]]>";
  } else {
    // Cannot be one CDATA section; stay well-formed with entities.
    for (char c : value) {
      if (c == '<') out += "&lt;";
      else if (c == '&') out += "&amp;";
      else if (c == '>') out += "&gt;";
      else out += c;
    }
  }
}

void Write(std::string& out, const Element& e) {
  // A nameless element writes its text only; any children it has are not written.
  if (e.name.empty()) {
    out += e.text;
    return;
  }
  out += '<';
  out += e.name;
  // The namespace goes inside single quotes, and its value is not escaped.
  if (!e.ns.empty()) {
    out += " xmlns='";
    out += e.ns;
    out += '\'';
  }
  out += '>';
  AppendValue(out, e.text);
  for (const auto& c : e.children) Write(out, *c);
  out += "</";
  out += e.name;
  out += '>';
}

}  // namespace

std::string Serialize(const Element& root) {
  std::string out;
  Write(out, root);
  return out;
}

}  // namespace cvserver
