// Files the server points to: fetched with a GET over a connection of their
// own, written into the work folder under a name of their own that ends with
// the URL's last path component, handed to the host for installation on the
// handheld, and deleted again.
#pragma once
#include <cstdint>

struct HttpConnection;
struct SyncSession;

// 200 when the file arrived whole and the host queued it, else 400.
uint16_t DownloadFile(const char* url, SyncSession* session);
// Writes the response body of a connected GET into a new file at path,
// reporting progress through the connection's owner session. 0 when the
// body arrived whole with status 200 (a chunked one to its last chunk, a
// plain one to exactly its Content-Length); 5 when the user cancelled; -1
// when the file cannot be written or the body is refused or cut short. The
// caller deletes the file.
int ReceiveToFile(HttpConnection* connection, const char* path);
