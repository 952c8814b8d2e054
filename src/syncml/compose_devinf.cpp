// The device information of the first package, from the host's device record.
#include <cstdio>
#include <cstring>

#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "syncml/compose_util.h"
#include "syncml/composer.h"

namespace {

void AddExtension(const char* name, const char* value, XmlNode* parent) {
  XmlAppendChild(parent, ComposeExtension(name, value));
}

void AddNumberExtension(const char* name, int32_t value, XmlNode* parent) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  AddExtension(name, text, parent);
}

void AddDeviceFields(const DeviceInfo& info, XmlNode* devInf) {
  XmlAddElement("SwV", info.swVersion, nullptr, devInf);
  XmlAddElement("DevId", info.devId, nullptr, devInf);
  AddNumberExtension("FreeMem", info.freeMem, devInf);
  AddNumberExtension("ScreenWidth", info.screenWidth, devInf);
  AddNumberExtension("ScreenHeight", info.screenHeight, devInf);
  AddNumberExtension("ScreenDepth", info.screenDepth, devInf);
  AddExtension("OSName", info.osName, devInf);
  // The language field is inline and may be full: never read past it.
  char language[sizeof info.language + 1] = {};
  std::memcpy(language, info.language, sizeof info.language);
  language[3] = '\0';
  AddExtension("Language", language, devInf);
  AddExtension("Charset", info.charset, devInf);
  AddExtension("TimeZone", info.timeZone, devInf);
  AddExtension("SyncChannel", info.syncChannel, devInf);
  AddExtension("Endianness", info.endianness, devInf);
}

}  // namespace

XmlNode* ComposeExtension(const char* name, const char* value) {
  XmlNode* ext = XmlNewElement("Ext", nullptr, nullptr);
  XmlAddElement("XNam", name, nullptr, ext);
  XmlAddElement("XVal", value, nullptr, ext);
  return ext;
}

XmlNode* ComposeDeviceInfo() {
  XmlNode* data = XmlNewElement("Data", nullptr, nullptr);
  XmlNode* devInf = XmlAddElement("DevInf", nullptr, kNamespaceDevInf, data);
  HostServices* host = CurrentHost();
  DeviceInfo* info = host != nullptr ? host->GetDeviceInfo() : nullptr;
  // Without a device record the DevInf goes out empty rather than not at all.
  if (info == nullptr) return data;
  AddDeviceFields(*info, devInf);
  host->ReleaseDeviceInfo(info);
  return data;
}
