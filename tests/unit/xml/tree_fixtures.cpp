/*
 * Supplies the helpers the serializer tests share. Each ScratchWorkFolder makes a fresh temporary
 * folder and points the work folder source at it through a plain callback that reads a
 * module-level string. WriteTree rebuilds the expected byte form from the serializer's own tag and
 * value texts plus content file bytes. RandomNode builds trees and may fill content files with
 * serialized subtrees, recording their descriptions so DescribeTree can render a tree and its
 * parked elements as one comparable string.
 */
#include "tree_fixtures.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/local_files.h"
#include "store/work_folder.h"
#include "xml/memory.h"
#include "xml/xml_serializer.h"

namespace {

// Holds the latest folder's path; the callback returns its buffer, so the path stays valid for as
// long as the source is set.
std::string currentFolder;
const char* CurrentFolder() { return currentFolder.c_str(); }

std::string Owned(char* text) {
  std::string copy = text != nullptr ? text : "";
  MemFree(text);
  return copy;
}

// Length is drawn from the inclusive range [minimum, maximum], and each character uniformly from
// the alphabet.
std::string RandomText(std::mt19937& random, const char* alphabet, size_t minimum, size_t maximum) {
  const size_t size = std::strlen(alphabet);
  std::uniform_int_distribution<size_t> length(minimum, maximum);
  std::uniform_int_distribution<size_t> pick(0, size - 1);
  std::string text(length(random), ' ');
  for (char& c : text) c = alphabet[pick(random)];
  return text;
}

constexpr const char* kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789:-.";
constexpr const char* kTextCharacters = "abcXYZ0189 =/+;:.&\"'\n";
constexpr const char* kAnyCharacters = "abc<>&\"' \n\t]=/";

int fileCount = 0;

XmlNode* RandomNode(std::mt19937& random, const TreeOptions& options, const ScratchWorkFolder& folder,
                    std::map<std::string, std::string>* parked, int depth) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::string name = RandomText(random, kNameCharacters, 1, 12);
  // In unparsable trees, 5% of names run 180 to 200 characters, so some tags overflow the
  // serializer's 199-character buffer and WriteTree drops that node.
  if (!options.parsable && percent(random) < 5) name = RandomText(random, kNameCharacters, 180, 200);
  std::string namespace_;
  if (percent(random) < 25) namespace_ = percent(random) < 50 ? "syncml:metinf" : "syncml:devinf";
  // The root is depth 0 and depth 4 gets no children, so a tree is at most five levels deep.
  const int children = depth < 4 ? std::uniform_int_distribution<int>(0, 4)(random) : 0;
  std::string value;
  // In parsable trees only childless nodes get a value, so the value read back belongs to one
  // element.
  if (!options.parsable || children == 0) {
    value = options.parsable ? RandomText(random, kTextCharacters, 0, 20) : RandomText(random, kAnyCharacters, 0, 20);
    if (options.parsable) value.erase(0, value.find_first_not_of(" \n"));  // leading space is not read back
  }
  XmlNode* node = XmlNewElement(name.c_str(), value.c_str(), namespace_.empty() ? nullptr : namespace_.c_str());
  if (!options.parsable || value.empty()) {
    for (int i = 0; i < children; ++i) XmlAppendChild(node, RandomNode(random, options, folder, parked, depth + 1));
  }
  // Only valueless nodes get a content file; the counter keeps file names unique across every tree
  // built in the process.
  if (options.contentFiles && value.empty() && percent(random) < 15) {
    const std::string file = "TMP" + std::to_string(++fileCount);
    XmlSetContentFile(node, file.c_str());
    std::string bytes;
    std::string described;
    if (percent(random) < 80) {  // one in five stays missing: it counts 0
      for (int i = std::uniform_int_distribution<int>(0, 3)(random); i > 0; --i) {
        // Parked elements never get content files of their own, and starting at depth 3 keeps each
        // at most two levels deep.
        TreeOptions parkedOptions{options.parsable, false};
        XmlNode* parkedNode = RandomNode(random, parkedOptions, folder, nullptr, 3);
        bytes += WriteTree(parkedNode);
        described += DescribeTree(parkedNode, nullptr);
        XmlFreeTree(parkedNode);
      }
      // Up to 6,000 raw bytes can push a file past the 4,096-byte read piece, so WriteTree must
      // loop.
      if (!options.parsable) bytes += RandomText(random, kAnyCharacters, 0, 6000);
      folder.Write(file, bytes);
    }
    // A file left missing records an empty description, matching the zero bytes it contributes.
    if (parked != nullptr) (*parked)[file] = described;
  }
  return node;
}

}  // namespace

// Process id plus a per-process serial keeps concurrent and successive folders apart; the trailing
// slash lets names be appended directly.
ScratchWorkFolder::ScratchWorkFolder() {
  static int serial = 0;
  folder_ = (std::filesystem::temp_directory_path() /
             ("corvane-xml-" + std::to_string(getpid()) + "-" + std::to_string(++serial)))
                .string() +
            "/";
  std::filesystem::create_directories(folder_);
  currentFolder = folder_;
  SetWorkFolderSource(CurrentFolder);
}

ScratchWorkFolder::~ScratchWorkFolder() {
  SetWorkFolderSource(nullptr);
  std::filesystem::remove_all(folder_);
}

void ScratchWorkFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(folder_ + name, std::ios::binary) << bytes;
}

std::string ScratchWorkFolder::Read(const std::string& name) const {
  LocalCloseAppends();  // appended trees are written when appends close
  std::ifstream in(folder_ + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void ScratchWorkFolder::Resize(const std::string& name, int64_t size) const {
  // Opening in append mode creates a missing file without truncating an existing one, then
  // resize_file sets its size without writing the bytes.
  std::ofstream(folder_ + name, std::ios::binary | std::ios::app).close();
  std::filesystem::resize_file(folder_ + name, static_cast<uintmax_t>(size));
}

// Both tags are fetched before anything is written; if either is null, both are freed and the
// whole subtree yields "", as for a holder or an over-long name.
std::string WriteTree(const XmlNode* node) {
  char* start = XmlStartTag(node->element);
  char* end = XmlEndTag(node->element);
  if (start == nullptr || end == nullptr) {
    MemFree(start);
    MemFree(end);
    return "";
  }
  std::string out = Owned(start);
  if (char* value = XmlValueText(node->element)) out += Owned(value);
  for (const XmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) out += WriteTree(child);
  if (node->contentFile != nullptr) {
    char piece[4096];
    // Reads from offset 0 until LocalReadAt returns zero or less, so a missing file adds nothing.
    for (int32_t offset = 0;;) {
      const int32_t count = LocalReadAt(node->contentFile, offset, piece, sizeof piece);
      if (count <= 0) break;
      out.append(piece, static_cast<size_t>(count));
      offset += count;
    }
  }
  return out + Owned(end);
}

XmlNode* RandomTree(std::mt19937& random, const TreeOptions& options, const ScratchWorkFolder& folder,
                    std::map<std::string, std::string>* parkedChildren) {
  return RandomNode(random, options, folder, parkedChildren, 0);
}

// The map is consulted only for nodes with a content file; a file absent from the map adds
// nothing.
std::string DescribeTree(const XmlNode* node, const std::map<std::string, std::string>* parkedChildren) {
  const XmlElement* e = node->element;
  std::string text = e->name != nullptr ? e->name : "";
  if (e->namespace_ != nullptr) text += std::string("{") + e->namespace_ + "}";
  if (e->value != nullptr) text += std::string("='") + e->value + "'";
  text += "(";
  for (const XmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    text += DescribeTree(child, parkedChildren);
  }
  if (parkedChildren != nullptr && node->contentFile != nullptr) {
    const auto parked = parkedChildren->find(node->contentFile);
    if (parked != parkedChildren->end()) text += parked->second;
  }
  return text + ")";
}
