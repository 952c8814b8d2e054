// What the handling of one client message works with.
#pragma once

#include "account_limits.h"
#include "catalog.h"
#include "session.h"
#include "user_store.h"
#include "xml_element.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cvserver {

struct MessageContext {
  Session& session;
  UserStore& store;
  const Catalog& catalog;
  std::string baseUrl;  // "http://host:port", for RespURI and download addresses
  std::string msgRef;   // MsgID of the client message being answered
  Element& body;        // SyncBody of the reply being built
  const AccountLimits& limits;
  // Records the handheld's Maps of this message gave handheld numbers
  // (database key, server number).
  std::vector<std::pair<std::string, int64_t>> mapped = {};

  void Log(const std::string& line) const { session.log.Write(line); }
};

}  // namespace cvserver
