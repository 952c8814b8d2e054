/*
 * Table-driven checks that HttpParseUrl and the single-part helpers HttpUrlHost, HttpUrlPath and
 * HttpUrlPort split URLs alike. Unusable URLs leave host and path empty, and overlong hosts or
 * paths are refused rather than cut short. A null URL is unusable.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/http_connection.h"
#include "xml/memory.h"

namespace {

// Expected results for one URL. Unusable rows expect empty host and path, with port 80 or 443 from
// the scheme, or 0 when the port text itself is bad.
struct UrlCase {
  const char* url;
  bool usable;
  const char* host;
  const char* path;
  int32_t port;
};

// Without a scheme the text starts with the host and the port defaults to 80. A ":" after the
// first "/" belongs to the path.
const UrlCase kUrlCases[] = {
    {"http://host", true, "host", "/", 80},
    {"https://host/x", true, "host", "/x", 443},
    {"http://host:8080/a/b?c=d", true, "host", "/a/b?c=d", 8080},
    {"host/sync", true, "host", "/sync", 80},  // no scheme: starts with the host
    {"sync.corvane.example", true, "sync.corvane.example", "/", 80},
    {"http://127.0.0.1:9/", true, "127.0.0.1", "/", 9},
    {"http://host:8080", true, "host", "/", 8080},  // a port without a path
    {"https://host:8443/p:q", true, "host", "/p:q", 8443},  // ":" after the "/" is path
    {"http://host/a:b", true, "host", "/a:b", 80},
    {"http://", false, "", "", 80},  // nothing after the scheme
    {"https://", false, "", "", 443},
    {"", false, "", "", 80},
    {"http:///path", false, "", "", 80},  // empty host
    {"http://host:/x", false, "", "", 0},  // a ":" with no port
    {"http://host:0/x", false, "", "", 0},
    {"http://host:65536/x", false, "", "", 0},
    {"http://host:99999999999999/x", false, "", "", 0},
};

TEST(Url, SplitsIntoHostPathAndPort) {
  for (const UrlCase& c : kUrlCases) {
    SCOPED_TRACE(c.url);
    UrlParts parts;
    EXPECT_EQ(HttpParseUrl(c.url, &parts), c.usable);
    EXPECT_STREQ(parts.host, c.host);
    EXPECT_STREQ(parts.path, c.path);
    EXPECT_EQ(parts.port, c.port);
    // Compared as uint16_t, so rows whose port is 0 expect HttpUrlPort to return 0.
    EXPECT_EQ(HttpUrlPort(c.url), static_cast<uint16_t>(c.port));

    char* host = HttpUrlHost(c.url);
    char* path = HttpUrlPath(c.url);
    EXPECT_STREQ(host != nullptr ? host : "", c.host);
    EXPECT_STREQ(path != nullptr ? path : "", c.path);
    // Empty parts come back as none, not as empty copies.
    EXPECT_EQ(host == nullptr, c.host[0] == '\0');
    MemFree(host);
    MemFree(path);
  }
}

TEST(Url, PartsThatDoNotFitTheirFieldsAreRefusedNotCut) {
  // 254 characters is the longest host accepted and 255 is refused. A path of 1024 characters, "/"
  // included, is accepted and 1025 is refused.
  const std::string longestHost(254, 'h');
  const std::string longestPath = "/" + std::string(1023, 'p');
  struct {
    std::string url;
    bool usable;
  } cases[] = {
      {"http://" + longestHost + "/", true},
      {"http://" + longestHost + "h/", false},
      {"http://host" + longestPath, true},
      {"http://host" + longestPath + "p", false},
  };
  for (const auto& c : cases) {
    UrlParts parts;
    // The URL's length is printed on failure, since the URL itself is thousands of characters.
    EXPECT_EQ(HttpParseUrl(c.url.c_str(), &parts), c.usable) << c.url.size();
    if (!c.usable) {
      EXPECT_STREQ(parts.host, "");
      EXPECT_STREQ(parts.path, "");
    }
  }
}

TEST(Url, NullUrlIsUnusable) {
  UrlParts parts;
  EXPECT_FALSE(HttpParseUrl(nullptr, &parts));
  EXPECT_EQ(HttpUrlHost(nullptr), nullptr);
}

}  // namespace
