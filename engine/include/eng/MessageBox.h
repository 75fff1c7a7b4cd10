#pragma once
// The message box: nothing is shown; every box is recorded and logged, and returns at once.
#include <functional>
#include <string>
#include <vector>

namespace eng {

struct MessageBoxRecord {
  std::string title;
  std::string text;
};

// Records {title, text} and logs "MessageBox [title]: text". Safe from any thread.
void messageBox(const std::string& text, const std::string& title);

// Every box shown since the last reset, in order.
std::vector<MessageBoxRecord> messageBoxes();
void clearMessageBoxes();

// Called (on the showing thread) for each new box; the runner prints them. Empty: none.
using MessageBoxListener = std::function<void(const MessageBoxRecord&)>;
void setMessageBoxListener(MessageBoxListener listener);

}  // namespace eng
