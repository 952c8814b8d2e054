#include "platform/tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace platform {

struct TlsStream {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  SocketReady waitFor = SocketReady::Read;
};

namespace {

bool IsAddress(const char* host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

SSL_CTX* NewContext() {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // Servers often close without a close_notify; the HTTP framing says
  // whether a body was whole.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  const char* extra = std::getenv(kTlsCaFileVariable);
  const bool trusted = SSL_CTX_set_default_verify_paths(context) == 1 &&
                       (extra == nullptr || *extra == '\0' || SSL_CTX_load_verify_locations(context, extra, nullptr) == 1);
  if (!trusted) {
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

// The host the certificate must name: a DNS name (also sent as SNI) or an
// IP address.
bool NameTheHost(SSL* ssl, const char* host) {
  if (IsAddress(host)) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) == 1;
  return SSL_set_tlsext_host_name(ssl, host) == 1 && SSL_set1_host(ssl, host) == 1;
}

// Maps an OpenSSL result that is not a success onto would-block or error.
int64_t Unfinished(TlsStream* stream, int result) {
  switch (SSL_get_error(stream->ssl, result)) {
    case SSL_ERROR_WANT_READ:
      stream->waitFor = SocketReady::Read;
      return kSocketWouldBlock;
    case SSL_ERROR_WANT_WRITE:
      stream->waitFor = SocketReady::Write;
      return kSocketWouldBlock;
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    default:
      ERR_clear_error();
      return kSocketError;
  }
}

// Loading the trust store is the dearest part of a connection, so the
// context is made once and kept, and made again only when the CA file named
// in the environment changes. A reference for the caller, or null.
SSL_CTX* SharedContext() {
  static std::mutex lock;
  static SSL_CTX* kept = nullptr;
  static std::string keptFor;
  const char* variable = std::getenv(kTlsCaFileVariable);
  const std::string extra = variable != nullptr ? variable : "";
  std::lock_guard<std::mutex> guard(lock);
  if (kept == nullptr || extra != keptFor) {
    SSL_CTX_free(kept);
    kept = NewContext();
    keptFor = extra;
  }
  if (kept == nullptr || SSL_CTX_up_ref(kept) != 1) return nullptr;
  return kept;
}

}  // namespace

TlsStream* TlsStart(Socket socket, const char* host) {
  if (socket <= kNoSocket || host == nullptr || *host == '\0') return nullptr;
  auto* stream = new TlsStream;
  stream->context = SharedContext();
  if (stream->context != nullptr) stream->ssl = SSL_new(stream->context);
  // Socket handles are descriptors plus one (see sockets.cpp).
  const int fd = socket - 1;
  if (stream->ssl == nullptr || SSL_set_fd(stream->ssl, fd) != 1 || !NameTheHost(stream->ssl, host)) {
    TlsEnd(stream);
    return nullptr;
  }
  return stream;
}

int TlsHandshake(TlsStream* stream) {
  if (stream == nullptr) return -1;
  const int result = SSL_connect(stream->ssl);
  if (result == 1) return SSL_get_verify_result(stream->ssl) == X509_V_OK ? 1 : -1;
  return Unfinished(stream, result) == kSocketWouldBlock ? 0 : -1;
}

int64_t TlsSend(TlsStream* stream, const void* data, size_t length) {
  if (stream == nullptr) return kSocketError;
  if (length == 0) return 0;
  size_t written = 0;
  const int result = SSL_write_ex(stream->ssl, data, length, &written);
  if (result == 1) return static_cast<int64_t>(written);
  const int64_t unfinished = Unfinished(stream, result);
  return unfinished == 0 ? kSocketError : unfinished;  // no sending after the server's end
}

int64_t TlsReceive(TlsStream* stream, void* buffer, size_t length) {
  if (stream == nullptr) return kSocketError;
  size_t read = 0;
  const int result = SSL_read_ex(stream->ssl, buffer, length, &read);
  if (result == 1) return static_cast<int64_t>(read);
  return Unfinished(stream, result);
}

SocketReady TlsWaitFor(const TlsStream* stream) { return stream != nullptr ? stream->waitFor : SocketReady::Read; }

void TlsEnd(TlsStream* stream) {
  if (stream == nullptr) return;
  if (stream->ssl != nullptr) {
    SSL_shutdown(stream->ssl);  // one close_notify, without waiting for the answer
    SSL_free(stream->ssl);
  }
  SSL_CTX_free(stream->context);
  ERR_clear_error();
  delete stream;
}

}  // namespace platform
