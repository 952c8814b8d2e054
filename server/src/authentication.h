// Credentials of a client header: "auth-clear" (name:password as text) or
// "auth-basic" (the same, Base64-encoded), in SyncHdr/Source/Cred (where the
// handheld puts them) or SyncHdr/Cred.
#pragma once

#include "accounts.h"
#include "xml_element.h"

#include <optional>
#include <string>

namespace cvserver {

struct CredentialCheck {
  std::optional<std::string> user;  // set when the credentials are valid
  std::string claimed;              // user name given, for the log
  std::string reason;               // why they were refused
};

CredentialCheck CheckCredentials(const Element& header, const Accounts& accounts);

}  // namespace cvserver
