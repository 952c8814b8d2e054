/*
 * Implements EventLog. The constructor installs Record as the parser's deliver callback, and Feed
 * passes the log itself as the session, so Record casts the session back and appends one line per
 * event. FeedPieces and the Events helpers feed a fresh log whole or in pieces. Outcome then joins
 * the lines and appends "!" plus the result when the result is not 1.
 */
#include "event_log.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// This cast is valid only because Feed always passes this EventLog as the session.
EventLog* LogOf(SyncSession* session) { return reinterpret_cast<EventLog*>(session); }

void Record(const char* name, const char* namespace_, const char* text, int32_t textLength,
            SyncSession* session, bool start) {
  std::string line = start ? "<" : "</";
  line += name == nullptr ? "(null)" : name;
  if (namespace_ != nullptr) line += std::string(" ") + namespace_;
  // Text is copied using its length, so embedded characters survive. A null text must come with
  // length 0.
  if (text != nullptr) {
    // The text is terminated right after its length.
    EXPECT_EQ(text[textLength], '\0');
    line += " '" + std::string(text, static_cast<size_t>(textLength)) + "'";
  } else {
    EXPECT_EQ(textLength, 0);
  }
  LogOf(session)->events.push_back(line);
}

std::string Outcome(EventLog& log, int result) {
  std::string all = log.Joined();
  if (result != 1) all += "!" + std::to_string(result);
  return all;
}

}  // namespace

EventLog::EventLog() { parser.deliver = Record; }
EventLog::~EventLog() { XmlReleaseParser(&parser); }

int EventLog::Feed(const std::string& bytes) {
  return XmlParseChunk(bytes.data(), static_cast<uint32_t>(bytes.size()), &parser,
                       reinterpret_cast<SyncSession*>(this));
}

// Cuts must be ascending and at most message.size(). For example, "<a>1</a>" with cuts {3} is fed
// as "<a>" and then "1</a>". Feeding stops at the first result other than 1, so later pieces are
// never seen.
int EventLog::FeedPieces(const std::string& message, const std::vector<size_t>& cuts) {
  size_t from = 0;
  for (size_t cut : cuts) {
    const int result = Feed(message.substr(from, cut - from));
    if (result != 1) return result;
    from = cut;
  }
  return Feed(message.substr(from));
}

std::string EventLog::Joined() const {
  std::string all;
  for (const std::string& line : events) all += line + "\n";
  return all;
}

std::string EventsOfWhole(const std::string& message) {
  EventLog log;
  const int result = log.Feed(message);
  return Outcome(log, result);
}

std::string EventsAtCuts(const std::string& message, const std::vector<size_t>& cuts) {
  EventLog log;
  const int result = log.FeedPieces(message, cuts);
  return Outcome(log, result);
}

std::string EventsInPieces(const std::string& message, size_t pieceSize) {
  std::vector<size_t> cuts;
  // A cut never equals the size, so no empty last piece is fed. For example, size 8 with pieceSize
  // 3 gives cuts 3 and 6, that is pieces of 3, 3 and 2 bytes. An empty message gives no cuts and
  // one Feed of "".
  for (size_t cut = pieceSize; cut < message.size(); cut += pieceSize) cuts.push_back(cut);
  return EventsAtCuts(message, cuts);
}
