// File Adds: each URL fetched over its own connection from a real HTTP
// server, written into the work folder, installed, and answered with 200 or
// 400 in the Status that waited for it.
#include <filesystem>
#include <thread>

#include "exchange_fixture.h"

namespace {

// Serves a plain file, a chunked one and nothing else (404).
class FileServer {
 public:
  FileServer() {
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + 3);
    server_.Get("/files/app.prc", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(plain, "application/octet-stream");
    });
    server_.Get("/chunked/b.pdb", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (offset < chunked.size()) {
          sink.write(chunked.data() + offset, std::min<size_t>(1500, chunked.size() - offset));
        } else {
          sink.done();
        }
        return true;
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FileServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Large enough that the pieces read grow to their largest and the last is partial.
  std::string plain = std::string((1 << 20) + 1234, '\0');
  std::string chunked = std::string(5000, 'c') + "end";

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

std::string FileAdd(int cmdId, int record, const std::string& url) {
  return Command("Add", cmdId,
                 Item("RECID:-" + std::to_string(record), "app-" + std::to_string(record),
                      "<Meta><Type>application/vnd.omads-file</Type></Meta><Data>" + url + "</Data>"));
}

TEST_F(Exchange, FileAddsAreDownloadedInstalledAndAnswered) {
  host.Database("Notes", 500, 600, {});
  FileServer files;
  const std::string sync = Command(
      "Sync", 2,
      "<Target><LocURI>DBNAME:Notes.pdb</LocURI></Target>" + FileAdd(3, 1, files.Url("/files/app.prc")) +
          FileAdd(4, 2, files.Url("/chunked/b.pdb")) + FileAdd(5, 3, files.Url("/missing/x.prc")) +
          FileAdd(6, 4, files.Url("/files/")) + FileAdd(7, 5, files.Url("/files/..")));
  ScriptedPeer peer({ServerMessage(1, sync), ServerMessage(2, "")});
  ASSERT_TRUE(Synchronize(peer.port()));
  ASSERT_EQ(peer.received().size(), 2u);
  const std::string answer = Body(peer, 1);
  EXPECT_EQ(Statuses(answer), (std::vector<std::string>{"SyncHdr 200", "Add 200", "Add 200", "Add 400", "Add 400",
                                                        "Add 400"}))
      << answer;
  // The Status waited with the item's own addresses.
  EXPECT_NE(answer.find("<Status><CmdID>4</CmdID><CmdRef>3</CmdRef><Cmd>Add</Cmd><MsgRef>1</MsgRef><TargetRef>"
                        "DBNAME:Notes.pdb;RECID:-1</TargetRef><SourceRef>DBNAME:Notes.pdb;app-1</SourceRef>"
                        "<Data>200</Data></Status>"),
            std::string::npos)
      << answer;
  // Each file was written under a name of its own in the work folder, ending
  // with the URL's, and is gone once installed.
  ASSERT_EQ(host.installed.size(), 2u);
  const struct {
    std::string ending;
    std::string bytes;
  } expected[] = {{"-app.prc", files.plain}, {"-b.pdb", files.chunked}};
  for (size_t i = 0; i < 2; ++i) {
    const std::string& path = host.installed[i];
    EXPECT_EQ(path.rfind(host.folder(), 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - expected[i].ending.size()), expected[i].ending) << path;
    EXPECT_EQ(host.installedBytes[i], expected[i].bytes) << path;
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
  // Nothing was added as a record.
  EXPECT_TRUE(host.log.empty());
}

}  // namespace
