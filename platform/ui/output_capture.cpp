#include "platform/ui/output_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform::ui::detail {
namespace {

// Output beyond this keeps only its later part.
constexpr size_t kKeepBytes = 256 * 1024;
constexpr char kCutNote[] = "[earlier output dropped]\n";

char g_kept[kKeepBytes];
size_t g_keptLength = 0;
bool g_cut = false;
// Atomic: a signal handler on another thread may stop the capture while the
// display thread looks at the pipe.
std::atomic<int> g_read{-1};
std::atomic<int> g_write{-1};
std::atomic<int> g_savedOut{-1};
std::atomic<int> g_savedErr{-1};  // -1 when stderr was not redirected
static_assert(std::atomic<int>::is_always_lock_free);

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
  if (g_read != -1) return true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  g_write = ends[1];
  g_read = ends[0];
  g_savedOut = dup(STDOUT_FILENO);
  g_savedErr = isatty(STDERR_FILENO) ? dup(STDERR_FILENO) : -1;
  if (g_savedOut == -1 || dup2(ends[1], STDOUT_FILENO) == -1) {
    CaptureStop(-1);
    return false;
  }
  if (g_savedErr != -1) dup2(ends[1], STDERR_FILENO);
  return true;
}

int CaptureFd() { return g_read; }

void CaptureDrain() {
  int fd = g_read;
  if (fd == -1) return;
  char buffer[4096];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0) Keep(buffer, static_cast<size_t>(count));
}

void CaptureStop(int terminal) {
  if (g_read == -1) return;
  if (int saved = g_savedOut.exchange(-1); saved != -1) {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
  if (int saved = g_savedErr.exchange(-1); saved != -1) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  close(g_write.exchange(-1));
  CaptureDrain();
  close(g_read.exchange(-1));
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
