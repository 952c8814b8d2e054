// Test helpers for the serializer: a scratch work folder, a reference writer
// of the byte form, random trees and a readable description of a tree.
#pragma once
#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "xml/xml_tree.h"

// A fresh work folder for local files, removed again at the end.
class ScratchWorkFolder {
 public:
  ScratchWorkFolder();
  ~ScratchWorkFolder();
  ScratchWorkFolder(const ScratchWorkFolder&) = delete;
  ScratchWorkFolder& operator=(const ScratchWorkFolder&) = delete;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  void Resize(const std::string& name, int64_t size) const;  // sparse growth

 private:
  std::string folder_;
};

// What a writer of the tree puts out: start tag, value, children, content
// file bytes (read back in 4,096-byte pieces), end tag; nodes without tags
// are left out with their subtree.
std::string WriteTree(const XmlNode* node);

struct TreeOptions {
  bool parsable;      // names and texts that read back unchanged
  bool contentFiles;  // give some nodes a content file of serialized elements
};

// A random tree; content files go into the work folder, and
// parkedChildren records what each file holds (as its description).
XmlNode* RandomTree(std::mt19937& random, const TreeOptions& options, const ScratchWorkFolder& folder,
                    std::map<std::string, std::string>* parkedChildren);

// "name{namespace}='value'(children)"; a content file's parked elements are
// described after the node's own children when parkedChildren is given.
std::string DescribeTree(const XmlNode* node, const std::map<std::string, std::string>* parkedChildren);
