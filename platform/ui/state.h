// Internal state of the window system: the window table, the per-thread
// message queues and the clock. One mutex guards all of it; window
// procedures are always called with the mutex released.
#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/resources.h"
#include "platform/ui/types.h"

namespace platform::ui::detail {

struct ListItem {
  std::string text;
  bool selected = false;
};

// A dialog or one of its controls.
struct WindowObject {
  Window handle = kNoWindow;
  Window parent = kNoWindow;  // the dialog of a control
  Window owner = kNoWindow;   // the window a dialog was shown over
  std::thread::id thread;
  std::string text;  // caption or control text
  Rect rect;         // dialogs: screen pixels; controls: client pixels
  bool visible = false;
  bool enabled = true;

  // Dialogs.
  DialogProc proc = nullptr;
  std::string module;
  int templateId = 0;
  std::vector<Window> children;  // in template order
  Window focus = kNoWindow;
  bool modal = false;
  bool ended = false;
  LResult result = 0;

  // Controls.
  int id = 0;
  ControlKind kind = ControlKind::StaticText;
  std::uint32_t style = 0;
  int check = 0;
  int position = 0, rangeMin = 0, rangeMax = 100;
  std::vector<ListItem> items;
  int caret = 0;
  Bitmap image;   // set by the program (static bitmap / picture)
  Bitmap canvas;  // what was last drawn onto the control
};

struct ThreadQueue;

// A message sent from another thread; lives on the sender's stack until done.
struct SentMessage {
  Message message;
  LResult result = 0;
  bool done = false;
  ThreadQueue* sender = nullptr;
};

struct Timer {
  Window window = kNoWindow;
  WParam id = 0;
  std::int64_t periodMs = 0;
  std::int64_t dueMs = 0;  // on the platform clock
  std::uint64_t order = 0;  // breaks ties between timers due together
};

struct ThreadQueue {
  std::thread::id thread;
  std::condition_variable wake;
  std::deque<Message> posted;
  std::deque<SentMessage*> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
};

struct System {
  std::mutex mutex;
  std::condition_variable changed;  // windows created, shown, ended or destroyed
  std::map<Window, std::unique_ptr<WindowObject>> windows;
  std::vector<Window> zorder;  // dialogs, bottom to top
  Window nextHandle = 1;
  std::map<std::thread::id, ThreadQueue*> queues;
  std::uint64_t nextTimerOrder = 0;
  std::uint32_t buttonFace = 0xF0F0F0;
  std::uint64_t generation = 0;  // counts changes
  // The display's redraw request, told whether any dialog is still shown.
  void (*onChange)(std::uint64_t generation, bool anyShown) = nullptr;
};

// The one system; never destroyed, so threads that outlive main stay safe.
System& Sys();

// With the mutex held: the object, or null.
WindowObject* Find(System& sys, Window window);
// With the mutex held: the calling thread's queue, created on first use.
ThreadQueue& CurrentQueue(System& sys);
// With the mutex held: the queue of the thread that owns a window, or null.
ThreadQueue* QueueOf(System& sys, const WindowObject& window);
// With the mutex held: tells the display and waiting operators that the
// visible state changed.
void Touch(System& sys);
// With the mutex held: the child control of a dialog with that id, or null.
WindowObject* ControlOf(System& sys, Window dialog, int id);

}  // namespace platform::ui::detail
