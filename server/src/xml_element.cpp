#include "xml_element.h"

#include <expat.h>

#include <cctype>

namespace cvserver {

bool NameIs(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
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

void AppendValue(std::string& out, const std::string& value) {
  if (value.find_first_of("<&") == std::string::npos) {
    out += value;
  } else if (value.find("]]>") == std::string::npos) {
    out += "<![CDATA[" + value + "]]>";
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
  out += '<';
  out += e.name;
  if (!e.ns.empty()) out += " xmlns='" + e.ns + "'";
  out += '>';
  AppendValue(out, e.text);
  for (const auto& c : e.children) Write(out, *c);
  out += "</" + e.name + ">";
}

}  // namespace

std::string Serialize(const Element& root) {
  std::string out;
  Write(out, root);
  return out;
}

namespace {

// UTF-8 from expat back to the single bytes the client sent (all code points
// are below 256 because the document is read as ISO-8859-1).
std::string ToLatin1(const XML_Char* s, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xC0 && i + 1 < n) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct Builder {
  std::vector<Element*> open;
  size_t elements = 0;
  ParseLimits limits;
  std::string error;
  XML_Parser parser = nullptr;

  void Fail(const char* why) {
    if (error.empty()) error = why;
    XML_StopParser(parser, XML_FALSE);
  }
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* b = static_cast<Builder*>(data);
  if (b->open.size() >= b->limits.maxDepth) return b->Fail("elements nested too deeply");
  if (++b->elements > b->limits.maxElements) return b->Fail("too many elements");
  Element& e = b->open.back()->Add(ToLatin1(name, std::char_traits<char>::length(name)));
  for (size_t i = 0; attrs[i]; i += 2) {
    if (!NameIs(attrs[i], "xmlns")) return b->Fail("unexpected attribute");
    e.ns = ToLatin1(attrs[i + 1], std::char_traits<char>::length(attrs[i + 1]));
  }
  b->open.push_back(&e);
}

void OnEnd(void* data, const XML_Char*) { static_cast<Builder*>(data)->open.pop_back(); }

void OnText(void* data, const XML_Char* s, int len) {
  auto* b = static_cast<Builder*>(data);
  b->open.back()->text += ToLatin1(s, static_cast<size_t>(len));
}

// Whether the "&" at body[at] starts a predefined entity or a character
// reference.
bool StartsReference(std::string_view body, size_t at) {
  const size_t semicolon = body.find(';', at);
  if (semicolon == std::string_view::npos) return false;
  const std::string_view name = body.substr(at + 1, semicolon - at - 1);
  if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") return true;
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  for (char c : digits)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  return true;
}

// The handheld escapes "&", "<" and ">" in what it writes; older ones wrote
// a literal "&" (a password may hold one). An "&" that starts no reference is
// therefore escaped before expat sees it. CDATA sections are left as they are.
std::string LiteralAmpersands(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  size_t i = 0;
  while (i < body.size()) {
    if (body.compare(i, 9, "<![CDATA[") == 0) {
      size_t end = body.find("]]>", i);
      end = end == std::string_view::npos ? body.size() : end + 3;
      out.append(body.substr(i, end - i));
      i = end;
    } else {
      if (body[i] == '&' && !StartsReference(body, i)) out += "&amp;";
      else out += body[i];
      ++i;
    }
  }
  return out;
}

}  // namespace

bool ParseMessage(std::string_view body, Element& root, std::string& error,
                  const ParseLimits& limits) {
  Element holder;
  Builder b;
  b.limits = limits;
  b.open.push_back(&holder);
  b.parser = XML_ParserCreate("ISO-8859-1");
  if (!b.parser) {
    error = "out of memory";
    return false;
  }
  XML_SetUserData(b.parser, &b);
  XML_SetElementHandler(b.parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(b.parser, OnText);
  std::string text = LiteralAmpersands(body);
  bool ok = XML_Parse(b.parser, text.data(), static_cast<int>(text.size()), XML_TRUE) ==
            XML_STATUS_OK;
  if (!ok && b.error.empty())
    b.error = std::string(XML_ErrorString(XML_GetErrorCode(b.parser))) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(b.parser));
  XML_ParserFree(b.parser);
  if (!ok) {
    error = b.error;
    return false;
  }
  if (holder.children.size() != 1) {
    error = "no root element";
    return false;
  }
  root = std::move(*holder.children.front());
  return true;
}

}  // namespace cvserver
