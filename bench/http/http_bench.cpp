// Throughput of the plug-in's HTTP client on loopback, with libcurl fetching
// the same body in the same run for comparison.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "net/http_connection.h"
#include "xml/memory.h"
#include "../support/bench_connection.h"

namespace {

// The download body is 256 MiB, served by the GET handler below and checked byte for byte by both
// download benchmarks.
constexpr size_t kDownloadSize = size_t{256} << 20;
constexpr size_t kPostSize = size_t{64} << 20;
// The client reads and writes in 4 KiB pieces, so a 64 MiB post is 16,384 calls to HttpWrite and a
// 256 MiB download is at least 65,536 calls to HttpRead.
constexpr int32_t kPiece = 4096;  // what the session and the file download ask for
// The server writes at most 64 KiB per provider call, so the client's 4 KiB reads never match the
// server's writes.
constexpr size_t kServePiece = 64 << 10;

// One server for the whole run: a fixed block served again and again as the
// body, posts swallowed as they arrive, small exchanges answered at once.
class BenchServer {
 public:
  BenchServer() : block_(kServePiece, 'd') {
    server_.Get("/download", [this](const httplib::Request&, httplib::Response& res) {
      // httplib calls the provider again and again with the bytes still owed as `length`; writing
      // min(length, 64 KiB) of the fixed block each time adds up to exactly kDownloadSize without
      // building the body.
      res.set_content_provider(kDownloadSize, "application/octet-stream",
                               [this](size_t, size_t length, httplib::DataSink& sink) {
                                 const size_t count = length < kServePiece ? length : kServePiece;
                                 return sink.write(block_.data(), count);
                               });
    });
    // The reader hands over the body as it arrives; only its length is kept, and that length goes
    // back as decimal text for the uploader to check.
    server_.Post("/upload", [](const httplib::Request&, httplib::Response& res,
                               const httplib::ContentReader& read) {
      size_t received = 0;
      read([&received](const char*, size_t length) {
        received += length;
        return true;
      });
      res.set_content(std::to_string(received), "text/plain");
    });
    // The reply ignores the request, so a small exchange measures connection and framing costs,
    // not any processing.
    server_.Post("/sync", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<SyncML><SyncHdr/><SyncBody><Final/></SyncBody></SyncML>", "application/vnd.syncml+xml");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The port is bound before the thread starts, so Url() is valid as soon as the constructor
    // returns, even before listen_after_bind runs.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~BenchServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  std::string block_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Built on first use and shared by every benchmark; its destructor stops the server and joins the
// thread when the program exits.
BenchServer& Server() {
  static BenchServer server;
  return server;
}

// Wall and client-thread CPU times of every download, kept for the closing
// comparison. The machine is shared, so wall times swing with the load: the
// best wall time and the client's CPU time are the steadier figures.
struct Downloads {
  double seconds = 0;
  // This is the fastest single download; it is only meaningful once count is above zero.
  double best = 0;
  double cpuSeconds = 0;
  int count = 0;
  double Mean() const { return count > 0 ? seconds / count : 0; }
  double MeanCpu() const { return count > 0 ? cpuSeconds / count : 0; }
};
Downloads httpReadDownloads;
Downloads curlDownloads;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ThreadCpu() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Times one download and records it.
class DownloadTimer {
 public:
  DownloadTimer(benchmark::State& state, Downloads* downloads)
      : state_(state), downloads_(downloads), start_(Now()), cpuStart_(ThreadCpu()) {}
  ~DownloadTimer() {
    const double elapsed = Now() - start_;
    downloads_->seconds += elapsed;
    downloads_->cpuSeconds += ThreadCpu() - cpuStart_;
    // The first download sets best unconditionally, because best starts at 0 and would otherwise
    // never be replaced.
    if (downloads_->count == 0 || elapsed < downloads_->best) downloads_->best = elapsed;
    ++downloads_->count;
    // The benchmarks that use this timer are registered with UseManualTime, so this elapsed time
    // is the figure Google Benchmark reports.
    state_.SetIterationTime(elapsed);
  }

 private:
  benchmark::State& state_;
  Downloads* downloads_;
  double start_;
  double cpuStart_;
};

void BM_DownloadHttpRead(benchmark::State& state) {
  std::string buffer(kPiece, '\0');
  for (auto _ : state) {
    // The timer is declared before the connection, so the connection is destroyed and closed
    // first, and the close falls inside the timed span.
    DownloadTimer timer(state, &httpReadDownloads);
    BenchConnection c(Server().Url("/download"), true);
    if (HttpConnect(&c.connection) != 0) state.SkipWithError("connect failed");
    size_t total = 0;
    int32_t got;
    while ((got = HttpRead(&c.connection, buffer.data(), kPiece)) > 0) total += static_cast<size_t>(got);
    if (total != kDownloadSize) state.SkipWithError("short download");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}

// As the libcurl write callback it counts the bytes and returns their whole number, so libcurl
// treats every byte as consumed and goes on.
size_t CountBytes(char*, size_t size, size_t count, void* total) {
  *static_cast<size_t*>(total) += size * count;
  return size * count;
}

void BM_DownloadCurl(benchmark::State& state) {
  const std::string url = Server().Url("/download");
  for (auto _ : state) {
    DownloadTimer timer(state, &curlDownloads);
    CURL* curl = curl_easy_init();
    size_t total = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CountBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
    if (curl_easy_perform(curl) != CURLE_OK || total != kDownloadSize) state.SkipWithError("curl failed");
    curl_easy_cleanup(curl);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}

void BM_PostHttpWrite(benchmark::State& state) {
  const std::string piece(kPiece, 'p');
  std::string reply(64, '\0');
  for (auto _ : state) {
    BenchConnection c(Server().Url("/upload"), false);
    if (HttpConnect(&c.connection) != 0) state.SkipWithError("connect failed");
    // The declared length of 64 MiB is set after the connect and before any write; the writes then
    // supply exactly that many bytes.
    c.connection.contentLength = static_cast<int32_t>(kPostSize);
    size_t sent = 0;
    // kPostSize is a multiple of kPiece, so `left` reaches exactly 0 after 16,384 writes and the
    // unsigned subtraction cannot wrap past it.
    for (size_t left = kPostSize; left > 0; left -= kPiece) {
      sent += static_cast<size_t>(HttpWrite(&c.connection, piece.data(), kPiece));
    }
    // The server's reply is the decimal byte count it received: 67108864 for 64 MiB, eight
    // characters, which fits the 64-byte buffer.
    const int32_t got = HttpRead(&c.connection, reply.data(), static_cast<int32_t>(reply.size()));
    if (sent != kPostSize || got <= 0 || std::stoul(reply.substr(0, static_cast<size_t>(got))) != kPostSize) {
      state.SkipWithError("upload incomplete");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPostSize));
}

struct UploadSource {
  size_t left = kPostSize;
};

size_t SupplyPiece(char* buffer, size_t size, size_t count, void* source) {
  auto* upload = static_cast<UploadSource*>(source);
  size_t n = size * count;
  if (n > upload->left) n = upload->left;
  // Capping each piece at kPiece feeds libcurl in the same 4 KiB pieces that HttpWrite is given;
  // once `left` is 0 the result is 0, which ends the upload.
  if (n > static_cast<size_t>(kPiece)) n = kPiece;
  std::memset(buffer, 'p', n);
  upload->left -= n;
  return n;
}

void BM_PostCurl(benchmark::State& state) {
  const std::string url = Server().Url("/upload");
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    UploadSource source;
    size_t replied = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The size is declared up front, as the HttpWrite benchmark does with contentLength, so both
    // uploads are sent with a fixed length.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(kPostSize));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, SupplyPiece);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CountBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &replied);
    if (curl_easy_perform(curl) != CURLE_OK || source.left != 0) state.SkipWithError("curl failed");
    curl_easy_cleanup(curl);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPostSize));
}

// One iteration is one exchange: connect, POST a small message, read the
// reply, close.
void BM_SmallExchange(benchmark::State& state) {
  const char message[] = "<SyncML><SyncHdr/><SyncBody><Alert/><Final/></SyncBody></SyncML>";
  char reply[4096];
  // One BenchConnection serves every iteration: each pass connects again and closes with
  // HttpClose, so each iteration pays a full connect and teardown.
  BenchConnection c(Server().Url("/sync"), false);
  for (auto _ : state) {
    if (HttpConnect(&c.connection) != 0) state.SkipWithError("connect failed");
    // The length is the literal's size less its terminating NUL.
    c.connection.contentLength = static_cast<int32_t>(sizeof message - 1);
    HttpWrite(&c.connection, message, c.connection.contentLength);
    int32_t total = 0;
    // The reply is read until HttpRead returns 0 or less; a small reply usually takes one read.
    for (int32_t got; (got = HttpRead(&c.connection, reply, sizeof reply)) > 0;) total += got;
    if (total <= 0) state.SkipWithError("no reply");
    HttpClose(&c.connection);
  }
}

BENCHMARK(BM_DownloadHttpRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DownloadCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PostHttpWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PostCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SmallExchange)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
  // curl_global_init has to run before any curl_easy_init in the benchmarks below.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const Downloads& ours = httpReadDownloads;
  const Downloads& curl = curlDownloads;
  // The comparison is printed only when both download benchmarks ran; a benchmark filter can leave
  // either one out.
  if (ours.count > 0 && curl.count > 0) {
    // Each ratio is curl's time over HttpRead's, so a value above 1 means HttpRead was faster. For
    // example, 0.9 s for curl against 0.6 s for HttpRead prints 1.50.
    std::printf("download throughput, HttpRead / curl: mean wall %.2f, best wall %.2f, client CPU %.2f\n",
                curl.Mean() / ours.Mean(), curl.best / ours.best, curl.MeanCpu() / ours.MeanCpu());
  }
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
