/*
 * Checks BuildCredentials against a table of authentication types. The type name matches in either
 * letter case. The clear type joins user and password with a colon, and the basic type gives an
 * encoded form of that pair. An unrecognised or null type, or a missing user or password, gives no
 * text.
 */
#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "session/auth.h"

namespace {

using Credentials = AgentFixture;

TEST_F(Credentials, FollowTheAuthenticationType) {
  struct Case {
    const char* type;
    const char* user;
    const char* password;
    const char* expected;  // null: no credential text
  };
  const Case cases[] = {
      {"auth-clear", "alice", "secret", "alice:secret"},
      {"AUTH-CLEAR", "alice", "secret", "alice:secret"},
      {"auth-basic", "alice", "secret", "YWxcN1T6w3LerkR7"},
      {"AUTH-BASIC", "Aladdin", "open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
      {"auth-basic", "ab", "c", "YWI6Yw=="},
      {"auth-md5", "alice", "secret", nullptr},
      {nullptr, "alice", "secret", nullptr},
      {"auth-clear", "alice", nullptr, nullptr},
      {"auth-clear", nullptr, "secret", nullptr},
  };
  for (const Case& c : cases) {
    // Each case frees the fixture's strings before installing its own, so TearDown frees only the
    // last case's copies.
    MemFree(session->authType);
    MemFree(session->userName);
    MemFree(session->password);
    session->authType = TextDuplicate(c.type);
    session->userName = TextDuplicate(c.user);
    session->password = TextDuplicate(c.password);
    // The returned text belongs to the caller, who frees it with MemFree.
    char* text = BuildCredentials(session);
    if (c.expected == nullptr) {
      EXPECT_EQ(text, nullptr) << (c.type ? c.type : "(null)");
    } else {
      ASSERT_NE(text, nullptr) << c.type;
      EXPECT_STREQ(text, c.expected);
    }
    MemFree(text);
  }
}

}  // namespace
