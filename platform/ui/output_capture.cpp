#include "platform/ui/output_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace platform::ui::detail {
namespace {

// Output beyond this keeps only its later part.
constexpr size_t kKeepBytes = 256 * 1024;
constexpr char kCutNote[] = "[earlier output dropped]\n";

char g_kept[kKeepBytes];
size_t g_keptLength = 0;
bool g_cut = false;
int g_pipe[2] = {-1, -1};
int g_savedOut = -1;
int g_savedErr = -1;  // -1 when stderr was not redirected

void Keep(const char* bytes, size_t count) {
  if (count > kKeepBytes / 2) {  // only the end of a huge write fits
    bytes += count - kKeepBytes / 2;
    count = kKeepBytes / 2;
    g_cut = true;
  }
  if (g_keptLength + count > kKeepBytes) {
    size_t drop = g_keptLength + count - kKeepBytes;
    std::memmove(g_kept, g_kept + drop, g_keptLength - drop);
    g_keptLength -= drop;
    g_cut = true;
  }
  std::memcpy(g_kept + g_keptLength, bytes, count);
  g_keptLength += count;
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace

bool CaptureStart() {
  if (g_pipe[0] != -1) return true;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
  g_savedOut = dup(STDOUT_FILENO);
  g_savedErr = isatty(STDERR_FILENO) ? dup(STDERR_FILENO) : -1;
  if (g_savedOut == -1 || dup2(g_pipe[1], STDOUT_FILENO) == -1) {
    CaptureStop(-1);
    return false;
  }
  if (g_savedErr != -1) dup2(g_pipe[1], STDERR_FILENO);
  return true;
}

int CaptureFd() { return g_pipe[0]; }

void CaptureDrain() {
  if (g_pipe[0] == -1) return;
  char buffer[4096];
  ssize_t count;
  while ((count = read(g_pipe[0], buffer, sizeof buffer)) > 0) Keep(buffer, static_cast<size_t>(count));
}

void CaptureStop(int terminal) {
  if (g_pipe[0] == -1) return;
  if (g_savedOut != -1) {
    dup2(g_savedOut, STDOUT_FILENO);
    close(g_savedOut);
    g_savedOut = -1;
  }
  if (g_savedErr != -1) {
    dup2(g_savedErr, STDERR_FILENO);
    close(g_savedErr);
    g_savedErr = -1;
  }
  close(g_pipe[1]);
  CaptureDrain();
  close(g_pipe[0]);
  g_pipe[0] = g_pipe[1] = -1;
  if (terminal != -1) {
    if (g_cut) WriteAll(terminal, kCutNote, sizeof kCutNote - 1);
    WriteAll(terminal, g_kept, g_keptLength);
  }
  g_keptLength = 0;
  g_cut = false;
}

std::string CaptureTail(int lines) {
  size_t start = g_keptLength;
  int found = 0;
  // A final line feed ends the last line rather than starting a new one.
  size_t end = g_keptLength > 0 && g_kept[g_keptLength - 1] == '\n' ? g_keptLength - 1 : g_keptLength;
  start = end;
  while (start > 0 && found < lines) {
    if (g_kept[start - 1] == '\n' && ++found == lines) break;
    --start;
  }
  return std::string(g_kept + start, end - start);
}

}  // namespace platform::ui::detail
