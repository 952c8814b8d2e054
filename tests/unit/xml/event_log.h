// Test helper: feeds a parser and writes every element event as one line,
// "<name ns" for a start and "</name ns 'text'" for an end, so whole event
// streams compare as strings and mismatches read plainly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "xml/xml_parser.h"

struct EventLog {
  std::vector<std::string> events;
  XmlParser parser{};

  EventLog();
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // XmlParseChunk with this log as the receiving session.
  int Feed(const std::string& bytes);
  // Feeds the pieces in turn; the first result that is not 1, else 1.
  int FeedPieces(const std::string& message, const std::vector<size_t>& cuts);
  std::string Joined() const;
};

// Events of a message fed whole to a fresh parser ("!" + result appended
// when it is not 1).
std::string EventsOfWhole(const std::string& message);
// The same, the message cut into pieces of the given size.
std::string EventsInPieces(const std::string& message, size_t pieceSize);
std::string EventsAtCuts(const std::string& message, const std::vector<size_t>& cuts);
