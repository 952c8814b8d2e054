/*
 * Checks the credentials in a client header against the accounts and reports the valid user, the
 * name claimed and the reason for any refusal.
 */
#include "authentication.h"

#include "base64.h"

namespace cvserver {

CredentialCheck CheckCredentials(const Element& header, const Accounts& accounts) {
  CredentialCheck result;
  const Element* cred = nullptr;
  // Source/Cred is preferred; SyncHdr/Cred is used only when Source/Cred is absent.
  if (const Element* source = header.Child("Source")) cred = source->Child("Cred");
  if (!cred) cred = header.Child("Cred");
  if (!cred) {
    result.reason = "no credentials";
    return result;
  }
  std::string type = cred->Text("Meta/Type");
  std::string data = cred->Text("Data");
  std::optional<std::string> joined;
  if (NameIs(type, "auth-clear")) joined = data;
  else if (NameIs(type, "auth-basic")) joined = Base64Decode(data);
  else {
    result.reason = "unknown credential type \"" + type + "\"";
    return result;
  }
  // A failed Base64 decode leaves joined empty and is reported as malformed, the same as text
  // without a colon.
  size_t colon = joined ? joined->find(':') : std::string::npos;
  if (colon == std::string::npos) {
    result.reason = "malformed " + type + " credentials";
    return result;
  }
  // Splits at the first colon, so "ann:pa:ss" claims ann with password "pa:ss". claimed is set
  // before the check so that a refusal can still be logged with the name.
  result.claimed = joined->substr(0, colon);
  if (!accounts.Check(result.claimed, joined->substr(colon + 1))) {
    result.reason = "wrong user name or password";
    return result;
  }
  result.user = result.claimed;
  return result;
}

}  // namespace cvserver
