/*
 * Builds the credential text for a session's header. It joins the user name and password as
 * "user:password" in a new MemAlloc buffer. For auth-basic it Base64-encodes that text and frees
 * the joined copy. Any other type, a missing part or a failed allocation or encoding gives null.
 */
#include "session/auth.h"

#include <cstring>

#include "session/sync_session.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

char* JoinUserAndPassword(const char* user, const char* password) {
  const size_t userLength = std::strlen(user);
  const size_t passwordLength = std::strlen(password);
  // The 2 extra bytes are for the colon and the terminating zero. A total above INT32_MAX is
  // refused because MemAlloc takes an int32_t size.
  if (userLength + passwordLength + 2 > INT32_MAX) return nullptr;
  char* joined = static_cast<char*>(MemAlloc(static_cast<int32_t>(userLength + passwordLength + 2)));
  if (joined == nullptr) return nullptr;
  std::memcpy(joined, user, userLength);
  joined[userLength] = ':';
  // Copying passwordLength + 1 bytes brings the password's terminator along, so "ann" and "pw"
  // fill 7 bytes as "ann:pw" plus the zero.
  std::memcpy(joined + userLength + 1, password, passwordLength + 1);
  return joined;
}

char* EncodeBasic(char* joined) {
  char* encoded = nullptr;
  int32_t encodedLength = 0;
  const int result = Base64Encode(reinterpret_cast<const unsigned char*>(joined),
                                  static_cast<int32_t>(std::strlen(joined)), &encoded, &encodedLength);
  // The joined text is freed whether or not encoding succeeds, so the caller passes its ownership
  // in.
  MemFree(joined);
  if (result != 0 || encoded == nullptr) return nullptr;
  encoded[encodedLength] = '\0';
  return encoded;
}

}  // namespace

char* BuildCredentials(const SyncSession* session) {
  if (session->authType == nullptr || session->userName == nullptr || session->password == nullptr)
    return nullptr;
  // The type is compared without regard to case.
  const bool basic = TextCompareNoCase(session->authType, kAuthBasic) == 0;
  const bool clear = TextCompareNoCase(session->authType, kAuthClear) == 0;
  if (!basic && !clear) return nullptr;
  char* joined = JoinUserAndPassword(session->userName, session->password);
  if (joined == nullptr) return nullptr;
  return basic ? EncodeBasic(joined) : joined;
}
