// HTTPS on loopback: a 256 MiB download through the plug-in's client (in
// the session's 4 KiB pieces) and through libcurl from the same server in
// the same run, and the cost of one small exchange (connect, handshake,
// POST, reply, close) over HTTPS against the same over plain HTTP. The
// certificates come from scripts/tls-certificates at start-up.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "net/http_connection.h"
#include "xml/memory.h"
#include "../support/bench_connection.h"

namespace {

constexpr size_t kDownloadSize = size_t{256} << 20;
constexpr int32_t kPiece = 4096;
constexpr size_t kServePiece = 64 << 10;

// Made once, removed at exit (a plain array, alive for the exit handler).
char certificateFolder[] = "/tmp/corvane-bench-tls-XXXXXX";

std::string Certificates() {
  // The lambda runs once per process: it creates the folder, runs the certificate script into it,
  // and aborts on any failure.
  static const bool made = [] {
    // mkdtemp writes the unique name into certificateFolder itself, which is why the folder name
    // is a writable array.
    if (mkdtemp(certificateFolder) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(certificateFolder); });
    const std::string folder = certificateFolder;
    if (std::system((std::string(CORVANE_SOURCE) + "/scripts/tls-certificates " + folder).c_str()) != 0) std::abort();
    // The variable named by platform::kTlsCaFileVariable is pointed at the generated CA before any
    // HTTPS client runs in this process.
    setenv(platform::kTlsCaFileVariable, (folder + "/ca.pem").c_str(), 1);
    return true;
  }();
  // `made` is always true here, because every failure aborts first.
  return made ? certificateFolder : "";
}

// One server of each kind for the whole run.
class Server {
 public:
  explicit Server(bool secure) : block_(kServePiece, 'd'), secure_(secure) {
    // The secure server loads the certificate and key made by Certificates(), which builds them on
    // its first call.
    if (secure)
      server_ = std::make_unique<httplib::SSLServer>((Certificates() + "/server.pem").c_str(),
                                                     (Certificates() + "/server.key").c_str());
    else
      server_ = std::make_unique<httplib::Server>();
    server_->Get("/download", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kDownloadSize, "application/octet-stream",
                               [this](size_t, size_t length, httplib::DataSink& sink) {
                                 // As in the plain server, each call writes min(length, 64 KiB) of
                                 // the fixed block until all 256 MiB is served.
                                 return sink.write(block_.data(), length < kServePiece ? length : kServePiece);
                               });
    });
    server_->Post("/sync", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<SyncML><SyncHdr/><SyncBody><Final/></SyncBody></SyncML>", "application/vnd.syncml+xml");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  ~Server() {
    server_->stop();
    thread_.join();
  }
  std::string Url(const char* path) const {
    return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::string block_;
  bool secure_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
};

// Control passes through both static declarations on the first call, so the plain and the TLS
// server are both built then, whichever one is asked for.
Server& TheServer(bool secure) {
  static Server plain(false);
  static Server tls(true);
  return secure ? tls : plain;
}

void HttpsDownloadHttpRead(benchmark::State& state) {
  const std::string url = TheServer(true).Url("/download");
  char buffer[kPiece];
  for (auto _ : state) {
    BenchConnection c(url, true);
    // A fresh connection per iteration means each download includes its own TLS handshake.
    if (HttpConnect(&c.connection) != 0) state.SkipWithError("no connection");
    size_t total = 0;
    int32_t got;
    while ((got = HttpRead(&c.connection, buffer, kPiece)) > 0) total += static_cast<size_t>(got);
    if (total != kDownloadSize) state.SkipWithError("short download");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}
BENCHMARK(HttpsDownloadHttpRead)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t CountBytes(char*, size_t size, size_t count, void* total) {
  *static_cast<size_t*>(total) += size * count;
  return size * count;
}

void HttpsDownloadCurl(benchmark::State& state) {
  const std::string url = TheServer(true).Url("/download");
  const std::string ca = Certificates() + "/ca.pem";
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    size_t total = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // CURLOPT_CAINFO points libcurl at the generated CA, so it verifies the server certificate
    // made at start-up.
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CountBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
    if (curl_easy_perform(curl) != CURLE_OK || total != kDownloadSize) state.SkipWithError("curl failed");
    curl_easy_cleanup(curl);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}
BENCHMARK(HttpsDownloadCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

// One exchange as the session makes it: connect, POST, read the reply, close.
void Exchange(benchmark::State& state) {
  const bool secure = state.range(0) != 0;
  const std::string url = TheServer(secure).Url("/sync");
  static const char kMessage[] = "<SyncML><SyncHdr/><SyncBody/></SyncML>";
  char buffer[kPiece];
  for (auto _ : state) {
    // The connection is made and destroyed inside the loop, so every iteration pays connect,
    // handshake on HTTPS, and close.
    BenchConnection c(url, false);
    if (HttpConnect(&c.connection) != 0) state.SkipWithError("no connection");
    c.connection.contentLength = static_cast<int32_t>(sizeof kMessage - 1);
    HttpWrite(&c.connection, kMessage, c.connection.contentLength);
    // The reply is drained until HttpRead returns 0 or less, so the whole exchange is inside the
    // timed iteration.
    while (HttpRead(&c.connection, buffer, kPiece) > 0) {
    }
  }
  state.SetLabel(secure ? "https" : "http");
}
// Arg 0 runs the exchange against the plain server and Arg 1 against the TLS one, so the two
// results differ by the cost of TLS alone.
BENCHMARK(Exchange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
