#pragma once
// The chat ticker as the chat window it opens sees it: the window hands it every line it adds to
// the history, so the ticker keeps up while covered, and tells it when it closes. The window
// finds the ticker as its parent with a checked cast.
#include <memory>

struct _ChatMessage;

class IChatWindowOwner {
public:
  virtual ~IChatWindowOwner() = default;
  // A line for the message; with record, the message goes into the history first.
  virtual void addChatMessage(const std::shared_ptr<_ChatMessage>& message, bool record) = 0;
  // The window closed: the ticker's menus, the holder's and the connection's observer again.
  virtual void returnFromChatLayer() = 0;
};
