/*
 * Logs each message, keeps a record of it and hands it to one optional listener, with the shared
 * state guarded by a mutex.
 */
#include "eng/MessageBox.h"

#include <mutex>

#include "eng/Log.h"
#include "eng/Reset.h"

namespace eng {
namespace {

struct BoxState {
  std::mutex mutex;
  std::vector<MessageBoxRecord> records;
  MessageBoxListener listener;
};

BoxState& state() {
  static BoxState* s = [] {
    // Registered once, together with the state. A reset empties the records but leaves the
    // listener set.
    addResetHook([] { clearMessageBoxes(); });
    return new BoxState;
  }();
  return *s;
}

}  // namespace

void messageBox(const std::string& text, const std::string& title) {
  log("MessageBox [%s]: %s", title.c_str(), text.c_str());
  MessageBoxRecord record{title, text};
  MessageBoxListener listener;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().records.push_back(record);
    listener = state().listener;
  }
  // Called on a copy after the lock is released, so the listener may call these functions without
  // a deadlock.
  if (listener) listener(record);
}

std::vector<MessageBoxRecord> messageBoxes() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().records;
}

void clearMessageBoxes() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().records.clear();
}

void setMessageBoxListener(MessageBoxListener listener) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().listener = std::move(listener);
}

}  // namespace eng
