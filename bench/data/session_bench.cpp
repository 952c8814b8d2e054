// Sessions through the real SyncAgent.dll against an HTTP server in this
// process: one that sends a database of N records (slow sync), one that
// receives N server Adds (and sends their Maps back), and one 64 MiB file
// download timed against `curl -o file`. Each session runs in a forked child; the
// report gives its wall time and peak resident memory. Reports, never asserts.
// The download is timed twice: the whole session, and its download step alone
// (from the server receiving the GET to the host being handed the file), the
// span that curl's own total covers.
//
//   bench_sessions                 the default set: 10,000 and 100,000 records
//   bench_sessions send N | receive N | download MiB
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plugin/sync_target.h"
#include "plugin_module.h"
#include "syncml/address.h"
#include "test_host.h"

#include <httplib.h>

namespace {

constexpr size_t kRecordSize = 100;

// Seconds on the monotonic clock, which forked children share.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// When the last file was handed to the host, written by the forked session.
double* const installedAt = static_cast<double*>(
    mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));

// A handheld with one database of generated records: nothing is kept, so the
// host's memory does not grow with the count.
class GeneratedHost : public TestHost {
 public:
  explicit GeneratedHost(int32_t count) : count_(count) {}
  int32_t ReadItemAt(const char*, int32_t index, void** data, int32_t* length, ItemAddress* address) override {
    char* bytes = static_cast<char*>(std::malloc(kRecordSize));
    std::snprintf(bytes, kRecordSize, "record %d", index);
    *data = bytes;
    *length = static_cast<int32_t>(kRecordSize);
    std::memset(address, 0, sizeof *address);
    std::snprintf(address->databaseName, sizeof address->databaseName, "Bench");
    std::snprintf(address->databaseSuffix, sizeof address->databaseSuffix, "pdb");
    address->recordNumber = index + 1;
    return 200;
  }
  void ReleaseBuffer(void* buffer) override { std::free(buffer); }
  int32_t CountItems(const char*) override { return count_; }
  int32_t AddItem(const char*, const void*, int32_t, int32_t* newRecordId) override {
    *newRecordId = ++added_;
    return 200;
  }
  int16_t GetDatabaseTimes(const char*, uint32_t* created, uint32_t* modified) override {
    *created = *modified = 0;
    return 0;
  }
  int32_t InstallFile(const char*) override {
    *installedAt = Now();
    return 0;
  }

 private:
  int32_t count_;
  int32_t added_ = 0;
};

std::string Header(int msgId) {
  return "<SyncAgent><SyncHdr><VerDTD>1.1</VerDTD><MsgID>" + std::to_string(msgId) +
         "</MsgID><Target><LocURI>c</LocURI></Target><Source><LocURI>s</LocURI></Source></SyncHdr><SyncBody>"
         "<Status><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>212</Data></Status>";
}
const std::string kClose = "<Final/></SyncBody></SyncAgent>";

// The server: the first POST is answered with the scripted first reply
// (streamed, so a reply of N Adds is never built whole), later ones with an
// empty final message. Request bodies are counted, not kept.
class BenchServer {
 public:
  BenchServer(int32_t adds, size_t fileBytes) : adds_(adds), fileBytes_(fileBytes) {
    server_.Post("/", [this](const httplib::Request&, httplib::Response& response, const httplib::ContentReader& read) {
      read([this](const char*, size_t length) {
        received_ += length;
        return true;
      });
      const bool first = posts_++ == 0;
      if (!first || (adds_ == 0 && fileBytes_ == 0)) {
        response.set_content(Header(posts_) + kClose, "application/vnd.syncml+xml");
        return;
      }
      response.set_chunked_content_provider("application/vnd.syncml+xml", [this](size_t, httplib::DataSink& sink) {
        return Stream(sink);
      });
    });
    // Generated piece by piece: a file held whole here would be counted in
    // the forked session's resident memory.
    server_.Get("/files/big.prc", [this](const httplib::Request&, httplib::Response& response) {
      getAt_ = Now();
      response.set_content_provider(fileBytes_, "application/octet-stream",
                                    [](size_t, size_t length, httplib::DataSink& sink) {
                                      static const std::string block(65536, 'f');
                                      return sink.write(block.data(), std::min(length, block.size()));
                                    });
    });
    // The client connects before it composes its first package, which for a
    // large database takes a while: the server waits for it.
    server_.set_read_timeout(300, 0);
    server_.set_keep_alive_timeout(300);
    port_ = server_.bind_to_any_port("127.0.0.1");
  }
  void Start() {
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~BenchServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  // Ready for another session: its first POST gets the scripted reply again.
  void Restart() {
    posts_ = 0;
    sent_ = 0;
  }
  int port() const { return port_; }
  uint64_t received() const { return received_; }
  double getAt() const { return getAt_; }

 private:
  // One piece per call: the header, a block of Adds, the close.
  bool Stream(httplib::DataSink& sink) {
    std::string piece;
    if (sent_ == 0) {
      piece = Header(1) + "<Sync><CmdID>2</CmdID><Target><LocURI>DBNAME:Bench.pdb</LocURI></Target>";
      if (fileBytes_ != 0)
        piece += "<Add><CmdID>3</CmdID><Item><Target><LocURI>RECID:-1</LocURI></Target><Meta><Type>"
                 "application/vnd.omads-file</Type></Meta><Data>http://127.0.0.1:" +
                 std::to_string(port_) + "/files/big.prc</Data></Item></Add>";
    }
    for (int i = 0; i < 1000 && sent_ < adds_; ++i, ++sent_) {
      piece += "<Add><CmdID>" + std::to_string(sent_ + 3) + "</CmdID><Meta><Format>b64</Format></Meta><Item><Target>"
               "<LocURI>RECID:-" + std::to_string(sent_ + 1) + "</LocURI></Target><Source><LocURI>s" +
               std::to_string(sent_ + 1) + "</LocURI></Source><Data>" + std::string(136, 'Q') + "</Data></Item></Add>";
    }
    if (sent_ >= adds_) {
      piece += "</Sync>" + kClose;
      sink.write(piece.data(), piece.size());
      sink.done();
      return true;
    }
    return sink.write(piece.data(), piece.size());
  }

  httplib::Server server_;
  std::thread thread_;
  int32_t adds_;
  int32_t sent_ = 0;
  size_t fileBytes_;
  int port_ = 0;
  int posts_ = 0;
  uint64_t received_ = 0;
  std::atomic<double> getAt_ = 0;  // when the file's GET arrived
};

struct Run {
  double seconds;
  long peakKiB;
  int exitCode;
};

// The session in a child process: exit code 0 when Synchronize succeeded.
Run RunSession(int port, int32_t records, uint8_t mode) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    GeneratedHost host(records);
    PluginModule module;
    if (module.feature() == nullptr) _exit(2);
    SyncTarget target;
    std::memset(&target, 0, sizeof target);
    target.databaseName = const_cast<char*>("Bench");
    target.syncMode = mode;
    host.SetPreferences(static_cast<int16_t>(port), "bench", "bench", "127.0.0.1");
    _exit(module.feature()->Synchronize(&host, &target) ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void Report(const char* what, int32_t count, const Run& run, uint64_t serverBytes) {
  std::printf("%-8s %8d records  %7.2f s  peak %6ld KiB  server received %10llu bytes  %s\n", what, count,
              run.seconds, run.peakKiB, static_cast<unsigned long long>(serverBytes),
              run.exitCode == 0 ? "complete" : "FAILED");
  std::fflush(stdout);
}

void Send(int32_t count) {
  BenchServer server(0, 0);
  server.Start();
  const Run run = RunSession(server.port(), count, 201);
  Report("send", count, run, server.received());
}

void Receive(int32_t count) {
  BenchServer server(count, 0);
  server.Start();
  const Run run = RunSession(server.port(), 0, 204);
  Report("receive", count, run, server.received());
}

// The same file fetched by curl into a file, as the session writes one;
// its wall time in seconds, or 0 when curl did not run.
double CurlSeconds(int port) {
  char target[] = "/tmp/bench-curl-XXXXXX";
  const int fd = mkstemp(target);
  if (fd < 0) return 0;
  close(fd);
  const std::string curl = "curl -s -o " + std::string(target) + " -w '%{time_total}' http://127.0.0.1:" +
                           std::to_string(port) + "/files/big.prc";
  double seconds = 0;
  if (FILE* pipe = popen(curl.c_str(), "r")) {
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
    pclose(pipe);
  }
  unlink(target);
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The session and curl take turns, five times each, so that both see the
// same load on a shared machine; the medians are compared.
void Download(size_t mebibytes) {
  BenchServer server(0, mebibytes << 20);
  server.Start();
  const double bytes = static_cast<double>(mebibytes << 20);
  std::vector<double> session, step, curl;
  long peakKiB = 0;
  bool complete = true;
  for (int round = 0; round < 5; ++round) {
    server.Restart();
    *installedAt = 0;
    const Run run = RunSession(server.port(), 0, 204);
    session.push_back(run.seconds);
    if (*installedAt > server.getAt()) step.push_back(*installedAt - server.getAt());
    peakKiB = std::max(peakKiB, run.peakKiB);
    complete = complete && run.exitCode == 0;
    const double seconds = CurlSeconds(server.port());
    if (seconds > 0) curl.push_back(seconds);
  }
  const double sessionSeconds = Median(session);
  std::printf("download %zu MiB: session %.2f s (%.0f MB/s incl. session), median of 5, peak %ld KiB  %s\n",
              mebibytes, sessionSeconds, bytes / 1e6 / sessionSeconds, peakKiB, complete ? "complete" : "FAILED");
  if (curl.empty()) return;
  const double curlSeconds = Median(curl);
  std::printf("download %zu MiB: curl -o file %.2f s (%.0f MB/s), median of 5\n", mebibytes, curlSeconds,
              bytes / 1e6 / curlSeconds);
  std::printf("download %zu MiB: session throughput %.2f x curl's\n", mebibytes, curlSeconds / sessionSeconds);
  if (step.empty()) return;
  const double stepSeconds = Median(step);
  std::printf("download %zu MiB: download step (GET received to file handed over) %.3f s, %.2f x curl's\n",
              mebibytes, stepSeconds, curlSeconds / stepSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) {
    const long value = std::strtol(argv[2], nullptr, 10);
    if (std::strcmp(argv[1], "send") == 0) Send(static_cast<int32_t>(value));
    else if (std::strcmp(argv[1], "receive") == 0) Receive(static_cast<int32_t>(value));
    else if (std::strcmp(argv[1], "download") == 0) Download(static_cast<size_t>(value));
    return 0;
  }
  for (int32_t count : {10000, 100000}) Send(count);
  for (int32_t count : {10000, 100000}) Receive(count);
  Download(64);
  return 0;
}
