// The type, format and data of the item a server command carries, and the
// answer the command builds up item by item.
#include <cstring>

#include "session/sync_session.h"
#include "syncml/command_handlers.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

char* CopyOf(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return nullptr;
  char* copy = static_cast<char*>(MemAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

void Replace(char** field, char* value) {
  MemFree(*field);
  *field = value;
}

// A Type or Format just closed belongs to the Item when its Meta lies in
// one, else to the command. The parser's innermost open element is the Meta.
bool MetaOfItem(const SyncSession* session) {
  const XmlOpenElement* meta = session->reader.openElements;
  return meta != nullptr && meta->next != nullptr && TextCompareNoCase(meta->next->name, "Item") == 0;
}

void ReadMeta(const ElementEvent& event, char** itemField, char** commandField) {
  SyncSession* session = event.session;
  Replace(MetaOfItem(session) ? itemField : commandField, CopyOf(event.text, event.length));
}

// Data that cannot be decoded fails the item: nothing of it is stored.
void ReadData(SyncSession* session, const char* text, int32_t length) {
  uint8_t* data = nullptr;
  int32_t dataLength = 0;
  const char* format = ItemFormat(session);
  if (format != nullptr && TextCompareNoCase(format, "b64") == 0) {
    if (Base64DecodeData(text, length, &data, &dataLength) != 0) data = nullptr;
  } else if (char* copy = CopyOf(text, length)) {
    data = reinterpret_cast<uint8_t*>(copy);
    dataLength = length;
  }
  if (data == nullptr) {
    RecordItemResult(session, kStatusBadItem);
    session->itemDone = 1;
    return;
  }
  session->itemData = data;
  session->itemDataLength = dataLength;
}

void ClearItemMeta(SyncSession* session) {
  Replace(&session->itemType, nullptr);
  Replace(&session->itemFormat, nullptr);
}

}  // namespace

void ReadItemData(const ElementEvent& event) {
  if (event.start) return;
  SyncSession* session = event.session;
  if (NameIs(event, "Type")) {
    ReadMeta(event, &session->itemType, &session->commandType);
  } else if (NameIs(event, "Format")) {
    ReadMeta(event, &session->itemFormat, &session->commandFormat);
  } else if (NameIs(event, "Data")) {
    DiscardItemData(session);
    if (event.text != nullptr && event.length > 0) ReadData(session, event.text, event.length);
  } else if (NameIs(event, "Item")) {
    ClearItemMeta(session);
  }
}

const char* ItemType(const SyncSession* session) {
  return session->itemType != nullptr ? session->itemType : session->commandType;
}

const char* ItemFormat(const SyncSession* session) {
  return session->itemFormat != nullptr ? session->itemFormat : session->commandFormat;
}

void DiscardItemData(SyncSession* session) {
  MemFree(session->itemData);
  session->itemData = nullptr;
  session->itemDataLength = 0;
}

void BeginCommandAnswer(SyncSession* session) {
  session->cmdStatus = kStatusOk;
  session->itemSeen = 0;
  Replace(&session->commandType, nullptr);
  Replace(&session->commandFormat, nullptr);
  BeginItemAnswer(session);
}

void BeginItemAnswer(SyncSession* session) {
  Replace(&session->targetUri, nullptr);
  Replace(&session->sourceUriCmd, nullptr);
  ClearItemMeta(session);
  DiscardItemData(session);
  session->itemDone = 0;
}

// The first failing item decides the command's code. A withheld Status (0,
// the items are answered one by one elsewhere) stays withheld unless an item
// fails.
void RecordItemResult(SyncSession* session, uint16_t code) {
  if (code == kStatusOk) return;
  if (session->cmdStatus == kStatusOk || session->cmdStatus == 0) session->cmdStatus = code;
}

uint16_t NothingReadCode(int32_t hostCode) {
  return hostCode == kStatusOk ? kStatusBadItem : static_cast<uint16_t>(hostCode);
}
