// The type, format and data of the item a server command carries.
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

// Line feeds are dropped and only whole 4-character groups decoded. The
// decoder's buffer has room to spare for the closing zero byte.
void DecodeBase64(SyncSession* session, const char* text) {
  char* stripped = TextWithout(text, '\n');
  if (stripped == nullptr) return;
  const int32_t usable = static_cast<int32_t>(TextLength(stripped)) / 4 * 4;
  unsigned char* data = nullptr;
  int32_t length = 0;
  if (Base64Decode(stripped, usable, &data, &length) == 0) {
    data[length] = 0;
    session->itemData = data;
    session->itemDataLength = length;
  }
  MemFree(stripped);
}

}  // namespace

void ReadItemData(const ElementEvent& event) {
  if (event.start) return;
  SyncSession* session = event.session;
  if (NameIs(event, "Type")) {
    Replace(&session->itemType, CopyOf(event.text, event.length));
  } else if (NameIs(event, "Format")) {
    Replace(&session->itemFormat, CopyOf(event.text, event.length));
  } else if (NameIs(event, "Data") && event.text != nullptr) {
    DiscardItemData(session);
    if (session->itemFormat != nullptr && TextCompareNoCase(session->itemFormat, "b64") == 0) {
      DecodeBase64(session, event.text);
    } else if (char* copy = CopyOf(event.text, event.length)) {
      session->itemData = reinterpret_cast<uint8_t*>(copy);
      session->itemDataLength = event.length;
    }
  } else if (NameIs(event, "Item")) {
    Replace(&session->itemType, nullptr);
    Replace(&session->itemFormat, nullptr);
  }
}

void DiscardItemData(SyncSession* session) {
  MemFree(session->itemData);
  session->itemData = nullptr;
  session->itemDataLength = 0;
}

void StartItemAnswer(const ElementEvent& event, const char* command) {
  if (!event.start) return;
  SyncSession* session = event.session;
  if (NameIs(event, command) || (NameIs(event, "Item") && session->cmdStatus != 0))
    session->cmdStatus = kStatusBadItem;
}
