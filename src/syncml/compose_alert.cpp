// Alerts: one per target in the first package (with the target's address
// and anchors), and bare "next message" alerts in later ones.
#include "plugin/sync_target.h"
#include "session/sync_session.h"
#include "syncml/address.h"
#include "syncml/compose_util.h"
#include "syncml/composer.h"
#include "text/text.h"
#include "xml/memory.h"

// Builds one Alert under the next command id, with the alert code as its Data; the anchors are
// stored as handheld times and are converted to Unix seconds before they are written.
XmlNode* ComposeAlert(SyncSession* session, int16_t code, const char* source, const char* target,
                      int32_t lastAnchor, int32_t nextAnchor) {
  XmlNode* alert = XmlNewElement("Alert", nullptr, nullptr);
  AddNextCmdId(session, alert);
  XmlAddNumber("Data", code, nullptr, alert);
  // With neither address this is the bare "next message" form: no Item and no anchors.
  if (source == nullptr && target == nullptr) return alert;
  XmlNode* item = XmlAddElement("Item", nullptr, nullptr, alert);
  if (target != nullptr) AddLocation("Target", target, item);
  if (source != nullptr) AddLocation("Source", source, item);
  // The Meta holding the anchors sits inside the Item, after Target and Source, with Anchor in the
  // MetInf namespace.
  XmlNode* meta = XmlAddElement("Meta", nullptr, nullptr, item);
  XmlNode* anchor = XmlAddElement("Anchor", nullptr, kNamespaceMetInf, meta);
  // Anchors travel as signed 32-bit numbers, like the stored values.
  XmlAddNumber("Last", static_cast<int32_t>(PalmToUnixSeconds(static_cast<uint32_t>(lastAnchor))), nullptr,
               anchor);
  XmlAddNumber("Next", static_cast<int32_t>(PalmToUnixSeconds(static_cast<uint32_t>(nextAnchor))), nullptr,
               anchor);
  return alert;
}

// Gathers one Alert per target, in list order, under an unnamed holder element; each alert uses
// the target's formatted address as both Source and Target and its sync mode as the alert code.
XmlNode* ComposeTargetAlerts(SyncSession* session) {
  XmlNode* holder = XmlNewElement(nullptr, nullptr, nullptr);
  for (SyncTarget* target = session->targets; target != nullptr; target = target->next) {
    char* address = FormatTargetAddress(target);
    XmlNode* alert = ComposeAlert(session, static_cast<int16_t>(target->syncMode), address, address,
                                  target->lastAnchor, target->nextAnchor);
    // The address text is freed once its alert has been built.
    MemFree(address);
    XmlAppendChild(holder, alert);
  }
  return holder;
}
