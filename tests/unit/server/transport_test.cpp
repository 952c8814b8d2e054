// Downloads, hostile requests and the program itself.
#include "server_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "text_files.h"

namespace cvtest {
namespace {

using cvserver::Element;

// Byte i is i*7 mod 256, for example 0, 7, 14 for the first three. Byte-exact comparisons of the
// downloads therefore catch truncation or shifted data. The content is returned for those
// comparisons.
std::string WriteFile(const std::string& dir, const std::string& name, size_t size) {
  std::string content;
  for (size_t i = 0; i < size; ++i) content += static_cast<char>(i * 7 % 256);
  std::ofstream(dir + "/" + name, std::ios::binary) << content;
  return content;
}

class TransportTest : public ServerTest {};

TEST_F(TransportTest, CatalogueFilesAreOfferedAndServedPlainAndChunked) {
  std::string plain = WriteFile(dir_, "Game.prc", 10000);
  std::string chunked = WriteFile(dir_, "Big.pdb", 70000);
  ASSERT_EQ(Admin({"catalog", "add", dir_, dir_ + "/Game.prc"}), 0);
  // The same kind of catalogue entry, but registered with --chunked.
  ASSERT_EQ(Admin({"catalog", "add", dir_, dir_ + "/Big.pdb", "--chunked"}), 0);
  StartService();
  Handheld h(service_->baseUrl(), "alice", "secret");
  h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1000));
  // The offers arrive in the reply to the second message. Each is an Add whose Data is a download
  // URL, not the file's content.
  Element reply = h.Send(Alert222(h.NextCmd()));
  std::vector<std::string> urls;
  for (const Element* add : FindAll(reply, "Add")) {
    EXPECT_EQ(add->Text("Item/Meta/Type"), "application/vnd.omads-file");
    urls.push_back(add->Text("Item/Data"));
  }
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], service_->baseUrl() + "/files/Game.prc");

  // Each case holds a pointer to the content written above, plus the encoding expected.
  struct Case {
    std::string path;
    const std::string* content;
    bool chunked;
  } cases[] = {
      {"/files/Game.prc", &plain, false},
      {"/files/Big.pdb", &chunked, true},
      {"/chunked/Game.prc", &plain, true},
  };
  httplib::Client http(service_->baseUrl());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = http.Get(c.path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, *c.content);
    // A chunked reply must carry Transfer-Encoding: chunked and no Content-Length; a plain reply
    // the reverse.
    EXPECT_EQ(res->has_header("Content-Length"), !c.chunked);
    EXPECT_EQ(res->get_header_value("Transfer-Encoding") == "chunked", c.chunked);
  }
  auto missing = http.Get("/files/Nothing.prc");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  // Game.prc is installed, Big.pdb fails: only Big.pdb is offered again.
  auto adds = FindAll(reply, "Add");
  // The Statuses refer to each Add's CmdID: 200 for the first offer, Game.prc as checked above,
  // and 400 for the second.
  h.Send(Alert222(h.NextCmd()) + StatusCmd(h.NextCmd(), adds[0]->Text("CmdID"), "Add", 200) +
         StatusCmd(h.NextCmd(), adds[1]->Text("CmdID"), "Add", 400));
  EXPECT_EQ(Store().installed(), std::set<std::string>{"Game.prc"});
  Handheld next(service_->baseUrl(), "alice", "secret");
  // A new conversation with Last 1000 and Next 2000 must be offered only the file that failed.
  next.Send(AlertCmd(next.NextCmd(), 200, "DBNAME:MemoDB;", 1000, 2000));
  Element again = next.Send(Alert222(next.NextCmd()));
  auto offered = FindAll(again, "Add");
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0]->Text("Item/Data"), service_->baseUrl() + "/files/Big.pdb");
}

TEST_F(TransportTest, HostileRequestsAreRefusedCleanly) {
  // The body limit of 4096 bytes makes the 5000-byte case answer 413.
  StartService(64 * 1024, 4096);
  Handheld h(service_->baseUrl(), "alice", "secret");
  h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1000));
  // Keeps only the part from "/sync/" on, to post to with a plain client.
  std::string session = h.path().substr(h.path().find("/sync/"));
  std::string deep;
  // A hundred opened, never-closed elements, refused by the depth limit as 400.
  for (int i = 0; i < 100; ++i) deep += "<a>";
  struct Case {
    std::string path;
    std::string body;
    int status;
  } cases[] = {
      {"/", "<SyncAgent><SyncHdr>", 400},                       // cut short
      {"/", "<SyncAgent><SyncHdr></SyncBody></SyncAgent>", 400},  // mismatched
      {"/", "<Other><SyncHdr><MsgID>1</MsgID></SyncHdr></Other>", 400},
      {"/", "<SyncAgent><SyncHdr a='1'><MsgID>1</MsgID></SyncHdr></SyncAgent>", 400},
      {"/", "<SyncAgent>" + deep, 400},
      {"/", std::string(5000, 'x'), 413},
      {session, "not xml at all", 400},
      {"/sync/0123456789abcdef", "<SyncAgent/>", 404},
      {"/sync/..%2F..%2Fetc", "<SyncAgent/>", 404},
  };
  httplib::Client http(service_->baseUrl());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.body.substr(0, 60));
    auto res = http.Post(c.path.c_str(), c.body, "application/vnd.syncml+xml");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
  }
  // The conversation and the service carry on.
  h.Send(Alert222(h.NextCmd()));
  EXPECT_EQ(h.lastHttpStatus(), 200);
  Handheld other(service_->baseUrl(), "alice", "secret");
  EXPECT_EQ(HeaderStatus(other.Send(AlertCmd(other.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1))), 212);
}

TEST_F(TransportTest, ProgramListensOnAFreePortAndWritesSessionLogs) {
  std::string program = std::string(CORVANE_BIN) + "/corvane-server";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child's stdout goes into the pipe, so the parent can read the address the program
    // prints.
    dup2(out[1], 1);
    close(out[0]);
    execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--data", dir_.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit keeps the child from running the rest of the test.
    _exit(127);
  }
  // The parent drops its write end, so fgets sees end of file if the child exits without printing.
  close(out[1]);
  FILE* from = fdopen(out[0], "r");
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, from), nullptr);
  std::string first = line;
  ASSERT_EQ(first.rfind("listening on 127.0.0.1:", 0), 0u) << first;
  std::string url = "http://" + first.substr(13, first.size() - 14);

  // This conversation logs in with "auth-basic" instead of the default "auth-clear".
  Handheld h(url, "alice", "secret", "auth-basic");
  EXPECT_EQ(HeaderStatus(h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1000))), 212);
  Handheld wrong(url, "alice", "guess");
  EXPECT_EQ(HeaderStatus(wrong.Send(AlertCmd(wrong.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1))), 401);

  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(from);
  // SIGTERM must lead to a normal exit with status 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  auto serverLog = cvserver::ReadWholeFile(dir_ + "/log/server.log");
  ASSERT_TRUE(serverLog);
  EXPECT_NE(serverLog->find("not authenticated: user \"alice\""), std::string::npos);
  int sessionLogs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/log"))
    if (e.path().filename().string().find("-alice-") != std::string::npos) {
      ++sessionLogs;
      auto text = cvserver::ReadWholeFile(e.path().string());
      EXPECT_NE(text->find("alert 200 for MemoDB (Last 0, stored none): slow sync"), std::string::npos)
          << *text;
    }
  // Exactly one file in log/ has "-alice-" in its name. The failed login shows up in server.log.
  EXPECT_EQ(sessionLogs, 1);
}

TEST_F(TransportTest, StalledRepliesHoldTheConnectionAndSessionsShareALogFile) {
  cvserver::ServiceConfig config;
  // Replies are cut off after 40 body bytes, and all session logs go to one shared file.
  config.stallAfterBytes = 40;
  config.logFile = dir_ + "/all.log";
  StartService(config);
  Handheld h(service_->baseUrl(), "alice", "secret");
  // The body is composed by the Handheld but sent by hand over a raw socket, so the exact bytes
  // received can be counted.
  std::string body = h.Compose(AlertCmd(1, 200, "DBNAME:MemoDB;", 0, 1000));
  std::string request = "POST / HTTP/1.1\r\nConnection: Keep-Alive\r\nHost: 127.0.0.1\r\n"
                        "Content-Type: application/vnd.syncml+xml\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(service_->baseUrl().substr(17))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  std::string received;
  char buffer[4096];
  size_t headerEnd = std::string::npos;
  // Reads until the header end is found and 40 body bytes follow it. If the server closes first,
  // recv returns 0 and the ASSERT fails.
  while (headerEnd == std::string::npos || received.size() < headerEnd + 4 + 40) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0) << received;
    received.append(buffer, static_cast<size_t>(n));
    headerEnd = received.find("\r\n\r\n");
  }
  EXPECT_EQ(received.size(), headerEnd + 4 + 40);  // nothing past the stall point
  // Content-Length still announces the whole reply, longer than the 40 bytes sent.
  size_t announced = std::stoul(received.substr(received.find("Content-Length: ") + 16));
  EXPECT_GT(announced, 40u);
  pollfd wait{fd, POLLIN, 0};
  // poll returns 0 only if nothing arrives within 200 ms; a close by the server would also make
  // the socket readable.
  EXPECT_EQ(poll(&wait, 1, 200), 0);  // the connection is held open, silent
  close(fd);

  auto log = cvserver::ReadWholeFile(dir_ + "/all.log");
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("stalling a reply after 40 of " + std::to_string(announced)), std::string::npos);
  // Session lines in the shared file are tagged with their session id.
  EXPECT_NE(log->find("] session "), std::string::npos) << *log;  // "[<id>] session <id>: ..."
  EXPECT_NE(log->find("alert 200 for MemoDB"), std::string::npos);
}

TEST_F(TransportTest, AddressesNameTheInterfaceTheClientReached) {
  cvserver::ServiceConfig config;
  config.dataDir = dir_;
  cvserver::SyncService everywhere(config);
  // Bind with port 0 returns the port actually bound.
  int port = everywhere.Bind("0.0.0.0", 0);
  ASSERT_GT(port, 0);
  everywhere.Start();
  std::string url = "http://127.0.0.1:" + std::to_string(port);
  Handheld h(url, "alice", "secret");
  Element reply = h.Send(AlertCmd(h.NextCmd(), 200, "DBNAME:MemoDB;", 0, 1000));
  EXPECT_EQ(reply.Text("SyncHdr/RespURI").rfind(url + "/sync/", 0), 0u) << reply.Text("SyncHdr/RespURI");
}

TEST_F(TransportTest, HelpDocumentsTheVerbs) {
  std::string program = std::string(CORVANE_BIN) + "/corvane-server --help";
  FILE* out = popen(program.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  for (char buf[512]; fgets(buf, sizeof buf, out);) text += buf;
  // --help must exit with status 0, and its text must name each verb below.
  EXPECT_EQ(pclose(out), 0);
  for (const char* verb : {"--listen", "user add", "queue DIR USER add", "catalog add", "dump DIR USER"})
    EXPECT_NE(text.find(verb), std::string::npos) << verb;
}

}  // namespace
}  // namespace cvtest
