/*
 * Parses the tab-separated target list into the linked SyncTarget chain handed to the plug-in, and
 * writes the chain back afterwards. Load turns each line into a heap-allocated Texts that owns the
 * strings and a zeroed SyncTarget that holds the mode and anchors. Link then points each target's
 * text fields into its Texts and at the next target. Because each entry sits behind a unique_ptr,
 * those pointers stay put while the vectors hold them. Save rebuilds each line from the same pair
 * after the plug-in has updated modes, anchors and completion, with the mode adjusted by
 * NextSyncMode.
 */
#include "palm/cvdesktop/target_list.h"

#include <charconv>
#include <cstring>
#include <sstream>

#include "platform/files.h"

namespace {

// Always yields at least one field. Adjacent tabs give empty fields and a trailing tab gives an
// empty last one, so "a\t\tb\t" splits into "a", "", "b" and "".
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "12x" fails because parsing stops before the end, and empty
  // text fails with an error. For unsigned types "-1" fails too.
  return error == std::errc() && at == end;
}

// An empty text becomes a null pointer, so an empty database name or application id reaches the
// plug-in as null.
char* Text(std::string& text) { return text.empty() ? nullptr : text.data(); }

}  // namespace

bool TargetList::Load(const std::string& path, std::string& error) {
  texts_.clear();
  targets_.clear();
  std::string contents;
  // A missing file counts as success and leaves an empty list.
  if (!platform::FileExists(path)) return true;
  if (!platform::ReadWholeFile(path, contents)) {
    error = "cannot read " + path;
    return false;
  }
  std::istringstream lines(contents);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = SplitTabs(line);
    auto target = std::make_unique<SyncTarget>();
    // Zeroing the whole target means fields the file does not supply, such as completed and
    // finalState, start at zero.
    std::memset(static_cast<void*>(target.get()), 0, sizeof(SyncTarget));
    unsigned mode = 0;
    int32_t last = 0, next = 0;
    // The mode is parsed as unsigned and then range-checked so that it fits in uint8_t; "256" is
    // rejected, as is a line with fewer than five fields.
    if (fields.size() < 5 || !ParseNumber(fields[2], mode) || mode > 255 || !ParseNumber(fields[3], last) ||
        !ParseNumber(fields[4], next)) {
      error = path + " line " + std::to_string(number) + ": expected name, application id, mode, Last, Next";
      return false;
    }
    auto texts = std::make_unique<Texts>();
    texts->databaseName = fields[0];
    texts->applicationId = fields[1];
    for (size_t i = 5; i < fields.size(); ++i) {
      const size_t equals = fields[i].find('=');
      // A missing '=' or an empty key is rejected, while an empty value is allowed. The split is
      // at the first '=', so "a=b=c" gives key "a" and value "b=c".
      if (equals == std::string::npos || equals == 0) {
        error = path + " line " + std::to_string(number) + ": extra pair without key=value";
        return false;
      }
      texts->keys.push_back(fields[i].substr(0, equals));
      texts->values.push_back(fields[i].substr(equals + 1));
    }
    target->syncMode = static_cast<uint8_t>(mode);
    target->lastAnchor = last;
    target->nextAnchor = next;
    texts_.push_back(std::move(texts));
    targets_.push_back(std::move(target));
  }
  Link();
  return true;
}

// Points every entry at its texts and the next entry. Done once the vectors
// stop growing, so no pointer moves afterwards.
void TargetList::Link() {
  for (size_t i = 0; i < targets_.size(); ++i) {
    Texts& texts = *texts_[i];
    // The pointers refer to strings owned by the heap-held Texts, which do not move when the outer
    // vectors move their unique_ptrs.
    for (auto& key : texts.keys) texts.keyPointers.push_back(key.data());
    for (auto& value : texts.values) texts.valuePointers.push_back(value.data());
    SyncTarget& target = *targets_[i];
    target.databaseName = Text(texts.databaseName);
    target.applicationId = Text(texts.applicationId);
    target.extraKeys = texts.keyPointers.empty() ? nullptr : texts.keyPointers.data();
    target.extraValues = texts.valuePointers.empty() ? nullptr : texts.valuePointers.data();
    target.extraCount = static_cast<int32_t>(texts.keys.size());
    // The last entry's next is null, which ends the chain.
    target.next = i + 1 < targets_.size() ? targets_[i + 1].get() : nullptr;
  }
}

namespace {

constexpr int32_t kSessionComplete = 4;

// The mode to ask for at the next HotSync. A slow or refresh sync that
// completed has brought both sides level, so the next one is two-way again;
// a one-way mode is the user's standing choice and stays; after a session
// that did not complete, the same mode is asked for once more.
uint8_t NextSyncMode(const SyncTarget& target) {
  // A completed session with finalState equal to this constant turns mode 201, 203 or 205 into
  // 200. Any other mode, or an incomplete session, keeps the stored mode: 201 without completion
  // stays 201.
  const bool caughtUp = target.completed && target.finalState == kSessionComplete;
  const uint8_t mode = target.syncMode;
  const bool catchUpMode = mode == 201 || mode == 203 || mode == 205;
  return caughtUp && catchUpMode ? 200 : mode;
}

}  // namespace

bool TargetList::Save(const std::string& path) const {
  std::ostringstream out;
  for (size_t i = 0; i < targets_.size(); ++i) {
    const SyncTarget& target = *targets_[i];
    const Texts& texts = *texts_[i];
    // unsigned{} prints the uint8_t mode as a number rather than as a character. Comment lines and
    // blank lines skipped by Load are not reproduced.
    out << texts.databaseName << '\t' << texts.applicationId << '\t' << unsigned{NextSyncMode(target)} << '\t'
        << int32_t{target.lastAnchor} << '\t' << int32_t{target.nextAnchor};
    for (size_t k = 0; k < texts.keys.size(); ++k) out << '\t' << texts.keys[k] << '=' << texts.values[k];
    out << '\n';
  }
  return platform::WriteFileAtomically(path, out.str());
}
