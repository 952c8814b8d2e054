/*
 * Collects Sync items as a message is parsed. Each Item is decoded and staged; each command end
 * adds a Status with code 200 to the reply and stages a marker; each Sync end stages its own
 * marker. Apply replays the staged entries in order into one ClientSync per Sync and hands the
 * commands' Statuses over in the order the commands arrived.
 */
#include "sync_intake.h"

#include "address.h"
#include "base64.h"
#include "client_sync.h"
#include "reply.h"

#include <optional>

namespace cvserver {

namespace {

std::optional<IncomingRecord> Decode(const Element& command, const Element& item) {
  std::string address = item.Text("Source/LocURI");
  if (address.empty()) address = item.Text("Target/LocURI");
  DatabaseName name = AddressDatabase(address);
  auto luid = AddressRecord(address);
  std::string itemFormat = item.Text("Meta/Format");
  // An item's own Meta/Format overrides its command's; only "b64" marks data that must be decoded.
  bool b64 = NameIs(itemFormat.empty() ? command.Text("Meta/Format") : itemFormat, "b64");
  auto data = b64 ? Base64Decode(item.Text("Data")) : std::optional(item.Text("Data"));
  // An unusable database name, an address without a record number, or Base64 that does not decode
  // makes the item Malformed.
  if (!UsableDatabaseName(name.name + "." + name.suffix) || !luid || !data) return std::nullopt;
  return IncomingRecord{std::move(name.name), std::move(name.suffix), *luid, std::move(*data)};
}

}  // namespace

SyncIntake::SyncIntake(MessageContext& ctx, const std::string& dataDir) : ctx_(ctx) {
  std::string error;
  staged_.Open(dataDir, error);  // a failure is kept and reported by Apply()
}

void SyncIntake::Item(const Element& command, const Element& item) {
  if (auto record = Decode(command, item)) staged_.PutRecord(*record);
  else staged_.Put(StagedRecords::Entry::Malformed);
}

void SyncIntake::CommandEnd(const Element& command) {
  statuses_.push_back(&AddStatus(ctx_.body, ctx_.session.NextCmdId(), ctx_.msgRef,
                                 command.Text("CmdID"), command.name, 200));
  staged_.Put(StagedRecords::Entry::CommandEnd);
}

void SyncIntake::SyncEnd() { staged_.Put(StagedRecords::Entry::SyncEnd); }

bool SyncIntake::Apply() {
  using Entry = StagedRecords::Entry;
  std::optional<ClientSync> sync;  // the Sync being applied
  size_t command = 0;
  IncomingRecord record;
  Entry entry = staged_.Rewind() ? staged_.Next(record) : Entry::End;
  for (; entry != Entry::End; entry = staged_.Next(record)) {
    if (entry == Entry::SyncEnd) {
      if (sync) sync->End();
      sync.reset();
      continue;
    }
    // A ClientSync opens on the first entry after a SyncEnd, so a Sync with no entries opens none.
    if (!sync) sync.emplace(ctx_);
    // The nth CommandEnd gets the nth Status; a CommandEnd beyond the collected Statuses is
    // skipped.
    if (entry == Entry::Record) sync->Item(std::move(record));
    else if (entry == Entry::Malformed) sync->Malformed();
    else if (command < statuses_.size()) sync->CommandEnd(*statuses_[command++]);
  }
  if (!staged_.failed()) return true;
  ctx_.Log("cannot keep the records of the message: " + staged_.error());
  return false;
}

}  // namespace cvserver
