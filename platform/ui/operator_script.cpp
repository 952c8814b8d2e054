// The operator's script language: steps separated by ';' or new lines, each
// a verb and its arguments separated by blanks. See README.md.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>
#include <sstream>

#include "platform/clock.h"
#include "platform/threads.h"
#include "platform/ui/operator.h"
#include "platform/ui/operator_host.h"
#include "platform/ui/system.h"

namespace platform::ui {
namespace {

// The wait for each step of a script given in the environment.
constexpr std::chrono::seconds kEnvironmentStepLimit{60};

// Succeeds only when the whole text is one number in `base` that fits in an int. Trailing
// characters ("12x"), an empty text and out-of-range values are refused; a leading '-' is
// accepted.
bool ParseInt(const std::string& text, int base, int* value) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, *value, base);
  return error == std::errc() && ptr == end && !text.empty();
}

// Reads a comma-separated list of non-negative decimal indices, e.g. "0,2,5" → {0,2,5}. An empty
// item such as the one in "1,,2" fails the whole list, but items read before it stay pushed. A
// single trailing comma yields no extra item.
bool ParseIndices(const std::string& text, std::vector<int>* indices) {
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    int index;
    if (!ParseInt(item, 10, &index) || index < 0) return false;
    indices->push_back(index);
  }
  return true;
}

// A key name a script may use, with the key it sends and whether Shift is held with it.
struct KeyName {
  const char* name;
  WParam key;
  bool shift;
};

constexpr KeyName kKeys[] = {
    {"tab", VK_TAB, false},    {"shift-tab", VK_TAB, true}, {"enter", VK_RETURN, false},
    {"esc", VK_ESCAPE, false}, {"space", VK_SPACE, false},  {"up", VK_UP, false},
    {"down", VK_DOWN, false},  {"left", VK_LEFT, false},    {"right", VK_RIGHT, false},
    {"f1", VK_F1, false},
};

// Looks up named keys first, with case-sensitive exact matches. Otherwise one letter or digit
// stands for itself, uppercased so "a" and "A" send the same key; longer unknown names fail.
bool ParseKey(const std::string& name, WParam* key, bool* shift) {
  for (const KeyName& known : kKeys) {
    if (name == known.name) {
      *key = known.key;
      *shift = known.shift;
      return true;
    }
  }
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    *key = static_cast<WParam>(std::toupper(static_cast<unsigned char>(name[0])));
    *shift = false;
    return true;
  }
  return false;
}

// Takes a button name from the table or, failing that, any decimal integer as it stands, e.g. "6".
bool ParseAnswer(const std::string& text, int* answer) {
  static const std::pair<const char*, int> kAnswers[] = {{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                         {"retry", IDRETRY},   {"ignore", IDIGNORE}, {"yes", IDYES},
                                                         {"no", IDNO}};
  for (const auto& [name, value] : kAnswers) {
    if (text == name) {
      *answer = value;
      return true;
    }
  }
  return ParseInt(text, 10, answer);
}

// Splits on any whitespace, so runs of blanks, tabs and a stray '\r' vanish and leading or
// trailing blanks give no empty word.
std::vector<std::string> Words(const std::string& step) {
  std::stringstream stream(step);
  std::vector<std::string> words;
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

// Empty steps are kept: "a;;b" gives "a", "", "b", and a trailing ';' or line feed leaves a final
// "". The caller skips steps with no words.
std::vector<std::string> Steps(const std::string& script) {
  std::vector<std::string> steps;
  std::string current;
  for (char c : script) {
    if (c == ';' || c == '\n') {
      steps.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  steps.push_back(current);
  return steps;
}

// Runs one step; false with the reason in *error.
bool RunStep(const std::vector<std::string>& words, std::chrono::milliseconds limit, std::string* error) {
  // The caller passes only non-empty word lists, so words[0] exists.
  const std::string& verb = words[0];
  size_t arguments = words.size() - 1;
  int id = 0;
  // Checks for exactly `count` arguments and, when numericId is set, reads words[1] into id. The
  // count is tested first, so words[1] is read only when it exists.
  auto needs = [&](size_t count, bool numericId) {
    if (arguments != count || (numericId && !ParseInt(words[1], 10, &id))) {
      *error = "bad arguments";
      return false;
    }
    return true;
  };
  // An answer is only queued and needs no dialog; it is used by a later message box.
  if (verb == "answer") {
    int answer;
    if (arguments != 1 || !ParseAnswer(words[1], &answer)) return (*error = "bad answer", false);
    QueueMessageBoxAnswer(answer);
    return true;
  }
  if (verb == "sleep") {
    int ms;
    if (arguments != 1 || !ParseInt(words[1], 10, &ms) || ms < 0) return (*error = "bad arguments", false);
    platform::ClockSleep(static_cast<uint32_t>(ms));
    return true;
  }
  // Needs exactly six hex digits, e.g. "ff8000" → 0xFF8000 for the button face. The result of
  // SetSysColor decides the step.
  if (verb == "syscolor") {
    int colour;
    if (arguments != 1 || words[1].size() != 6 || !ParseInt(words[1], 16, &colour)) return (*error = "bad colour", false);
    return SetSysColor(COLOR_BTNFACE, static_cast<std::uint32_t>(colour));
  }
  // `wanted` stays 0 unless a "wait" step names a number. Together with the step limit it goes to
  // WaitForDialog.
  int wanted = 0;
  if (verb == "wait") {
    if (arguments > 1 || (arguments == 1 && !ParseInt(words[1], 10, &wanted))) return (*error = "bad arguments", false);
  }
  // Every remaining verb, unknown ones included, first waits for a dialog. An unknown verb is
  // therefore reported only after one is found, and is reported as a missing dialog when none
  // comes.
  Window dialog = WaitForDialog(wanted, limit);
  if (dialog == kNoWindow) return (*error = "no such dialog in the foreground", false);
  bool done = false;
  if (verb == "wait") {
    return true;
  } else if (verb == "press") {
    done = needs(1, true) && OperatorPress(dialog, id);
  } else if (verb == "tick" || verb == "untick") {
    done = needs(1, true) && OperatorSetCheck(dialog, id, verb == "tick");
  } else if (verb == "select") {
    std::vector<int> indices;
    // "select ID" passes an empty index list; "select 1001 0,2" passes id 1001 with {0,2}.
    if (arguments < 1 || arguments > 2 || !ParseInt(words[1], 10, &id) ||
        (arguments == 2 && !ParseIndices(words[2], &indices))) {
      return (*error = "bad arguments", false);
    }
    done = OperatorSelect(dialog, id, indices);
  } else if (verb == "close") {
    done = needs(0, false) && OperatorClose(dialog);
  } else if (verb == "key" || verb == "help") {
    // "help" is the key step fixed to unshifted F1 and takes no arguments.
    WParam key = VK_F1;
    bool shift = false;
    if (verb == "key" && (arguments != 1 || !ParseKey(words[1], &key, &shift))) return (*error = "bad key", false);
    if (verb == "help" && arguments != 0) return (*error = "bad arguments", false);
    done = OperatorKey(dialog, key, shift);
  } else {
    *error = "unknown step";
    return false;
  }
  // When the operator call fails without needs() having given a reason, the failure is put down to
  // the control id.
  if (!done && error->empty()) *error = "the dialog has no such control";
  return done;
}

}  // namespace

// Runs the steps in order and stops at the first failure. `error` may be null, in which case the
// reason is dropped.
bool RunOperatorScript(const std::string& script, std::chrono::milliseconds limit, std::string* error) {
  std::string reason;
  for (const std::string& step : Steps(script)) {
    std::vector<std::string> words = Words(step);
    if (words.empty()) continue;
    // RunStep tests for an empty reason to choose its default message, so the reason is cleared
    // before each step.
    reason.clear();
    if (!RunStep(words, limit, &reason)) {
      // The raw step text is quoted, e.g. operator step "press 12": the dialog has no such
      // control.
      if (error) *error = "operator step \"" + step + "\": " + reason;
      return false;
    }
  }
  return true;
}

namespace detail {

namespace {

void RunScriptThread(void* argument) {
  // Takes ownership of the copy made by StartOperatorScript; it is freed when this function
  // returns.
  std::unique_ptr<std::string> script(static_cast<std::string*>(argument));
  std::string error;
  if (!RunOperatorScript(*script, kEnvironmentStepLimit, &error)) {
    std::fprintf(stderr, "CORVANE_OPERATOR: %s\n", error.c_str());
  }
}

}  // namespace

void StartOperatorScript(const std::string& script) {
  // The script is copied to the heap because the caller's string need not outlive the thread; the
  // thread owns the copy from here on.
  auto* copy = new std::string(script);
  platform::ThreadHandle thread = platform::ThreadStart(RunScriptThread, copy);
  if (!thread) {
    // No thread took the copy, so it is freed here.
    delete copy;
    std::fprintf(stderr, "CORVANE_OPERATOR: no thread for the script\n");
    return;
  }
  platform::ThreadClose(thread);  // it runs on to its end on its own
}

}  // namespace detail
}  // namespace platform::ui
