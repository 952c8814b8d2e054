// A user's queue of server-side changes waiting for the handheld, kept in
// the store and read and written one entry at a time (found through indexes
// by id, by server record and by handheld record), so a long queue costs
// neither memory nor time per message. It shares the user's record table:
// its changes belong to the same transaction.
#pragma once

#include "user_store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cvserver {

class RecordTable;
class Statement;

class ChangeQueue {
 public:
  explicit ChangeQueue(RecordTable& table);
  ~ChangeQueue();

  // Stores the change under the user's next number; returns it (0 on failure).
  int64_t Add(Change change);
  // False when there was no such entry (or it could not be removed).
  bool Remove(int64_t id);
  std::optional<Change> Find(int64_t id);
  void SetRefusals(int64_t id, int refusals);
  // Drops queued Adds and Replaces of a record (it left, or the handheld has it).
  void ForgetPending(const std::string& key, int64_t guid);
  // Removes every entry; returns how many.
  size_t Clear();

  bool HasPendingAdd(const std::string& key, int64_t guid);
  // Whether a Replace or Delete not given up is still due for a handheld record.
  bool DueOnHandheld(const std::string& key, int64_t luid);
  // Whether any is, for any record of the database.
  bool AnyDueOnHandheld(const std::string& key);

  // Entries in order from the one after `afterId`, until `visit` returns false.
  void ForEach(int64_t afterId, const std::function<bool(const Change&)>& visit);
  std::vector<Change> All();  // every entry at once: for small queues and tests

 private:
  struct Statements;
  std::optional<Change> Read(Statement& s);

  RecordTable& table_;
  std::unique_ptr<Statements> sql_;
};

}  // namespace cvserver
