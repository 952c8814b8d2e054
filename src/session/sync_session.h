// The one session context: connection, counters, state bytes, credentials,
// the reply workspace and the parser state. It lives in a process-wide slot,
// is zeroed at every configuration and reused by later sessions.
#pragma once
#include <cstdint>

#include "net/http_connection.h"
#include "plugin/sync_target.h"
#include "xml/xml_parser.h"
#include "xml/xml_tree.h"

// Session states (the state byte); also the display states 0-9 of the window.
enum SessionState : uint8_t {
  kStateConfigured = 0,
  kStateAuthenticated = 2,
  kStateInProgress = 3,
  kStateComplete = 4,
  kStateAborted = 5,
  kStateNotAuthenticated = 6,
  kStateNoConnection = 7,
  kStateUnknownError = 8,
  kStateLowMemory = 9,
  kStateReceiving = 15,
};

// Display states beyond the session states.
enum DisplayState : uint8_t {
  kDisplaySending = 10,
  kDisplayReceivingFirst = 11,
  kDisplayDownloading = 13,
  kDisplayReceiving = 15,
};

// Element-context stack: slot 0 is the base, tracked elements use 1-19.
constexpr int kContextSlots = 20;

// A window of the window system (platform::ui::Window); 0 is none.
using StatusWindowHandle = uint32_t;

struct SyncSession {
  HttpConnection connection;
  char* sourceUri;  // never set: the header's Source stays empty
  uint8_t msgId;
  uint16_t cmdId;
  uint8_t syncMode;
  uint8_t state;
  uint8_t authenticated;
  uint8_t displayState;
  XmlNode* outgoing;
  char* userName;
  char* password;
  char* authType;
  int32_t serverMsgId;
  uint32_t sessionId;

  // Reply workspace, built while a server message is parsed.
  int32_t contextStack[kContextSlots];
  int32_t contextDepth;
  XmlNode* responseHeader;
  XmlNode* responseBody;
  XmlNode* responseRoot;
  XmlNode* statusList;
  XmlNode* spareList;  // never filled
  XmlNode* currentStatus;
  XmlNode* resultsList;
  XmlNode* currentResults;
  XmlNode* resultsItem;
  XmlNode* resultsItemData;
  XmlNode* downloadList;
  XmlNode* downloadStatusList;
  XmlNode* copyMapList;
  XmlNode* mapList;
  uint8_t itemSeen;
  // Set when a reply nests tracked elements deeper than the context stack
  // holds: the rest of that reply is ignored and reading it stops.
  uint8_t replyRejected;
  // The last reply was cut off part-way (the peer closed, failed or fell
  // silent): what it held cannot be trusted to be all, so the session ends.
  uint8_t replyCut;

  XmlParser reader;
  uint8_t statusOnly;
  char* itemType;
  char* itemFormat;
  uint8_t finalReceived;
  char* targetUri;
  char* sourceUriCmd;
  int32_t commandRef;
  StatusWindowHandle statusWindow;
  int32_t bytesSent;
  int32_t bytesReceived;
  SyncTarget* targets;
  const char* downloadUri;
  uint16_t cmdStatus;
  char* statusCmd;
  uint8_t* itemData;
  char* syncPrefix;
  int32_t itemDataLength;
  int32_t serverNext;
  int32_t serverLast;
  // Meta Type and Format given at command level: they apply to every Item of
  // the command that gives none of its own.
  char* commandType;
  char* commandFormat;
  // The current Item has been answered (carried out or refused).
  uint8_t itemDone;
  // The current Alert item carried anchors that fit the target's fields.
  uint8_t serverAnchorsValid;
  // A pending Map could not be kept in the work folder: the session fails
  // rather than lose it.
  uint8_t localWriteFailed;
  // Entries of the pending-Map journal carried by the message last sent.
  int32_t mapsInFlight;
};

// The session in the slot.
SyncSession* SessionSlot();

// Seconds from 1970 to the local wall-clock time, as a 32-bit stamp.
uint32_t SessionTimeStamp();
