#pragma once
// The chat history the chat window and the ticker share, and the scrolling stack of chat lines
// each of them shows it in.
//
// The history keeps at most HISTORY_MAX messages, oldest first: every append drops the oldest
// beyond that, whichever screen appends and whichever tab it shows. A stack of lines knows the
// message of each line, so that the line of a message the history dropped is the one that goes.
#include <deque>
#include <memory>
#include <vector>

#include "CChatItemLayer.h"
#include "CPbModel.h"

class CChatHistory {
public:
  CChatHistory() = delete;

  static constexpr size_t HISTORY_MAX = 100;

  // The history and the incoming list, created empty when missing.
  static ChatMessageList& history();
  static ChatMessageList& incoming();
  // The trumpet messages waiting for the marquee, created empty when missing.
  static ChatMessageList& trumpets();
  // Appends the message and drops the oldest messages beyond the cap.
  static void append(const std::shared_ptr<_ChatMessage>& message);
  // The messages received and not yet taken, oldest first; the incoming list is empty afterwards.
  static std::vector<std::shared_ptr<_ChatMessage>> takeIncoming();
  static bool holds(const _ChatMessage* message);
};

// The lines of one chat screen in a scroll view: newest at the bottom, earlier ones stacked above,
// the bottom in view. The container and the view are made by attach and live with the parent.
class CChatLineStack {
public:
  struct Style {
    float fontSize;
    float width;  // of the lines and the container
    eng::Color3B color;
    eng::Size viewSize;
    eng::Point viewPosition;
    bool touches;  // whether the lines take touches (the window's do, the ticker's do not)
  };

  CChatLineStack(eng::Node* owner, const Style& style) : m_pOwner(owner), m_style(style) {}

  // Makes the container and the scroll view once and adds the view to the parent.
  void attach(eng::Node* parent);
  bool attached() const { return m_pView != nullptr; }
  // Removes every line.
  void clear();
  // A line for the message at the bottom, every earlier line moved up by its height.
  CChatItemLayer* add(const std::shared_ptr<_ChatMessage>& message);
  // Removes the lines, oldest first, whose messages the history no longer holds.
  void dropLinesGone();
  void setTouchEnabled(bool enabled);

  size_t size() const { return m_deqLines.size(); }
  CChatItemLayer* lineAt(size_t index) const { return m_deqLines.at(index).line; }
  std::shared_ptr<_ChatMessage> messageAt(size_t index) const { return m_deqLines.at(index).message.lock(); }
  eng::Layer* container() const { return m_pContainer; }
  eng::ScrollView* view() const { return m_pView; }

private:
  struct Entry {
    std::weak_ptr<_ChatMessage> message;
    CChatItemLayer* line;  // a child of the container
  };
  void removeFront();
  void resize();

  eng::Node* m_pOwner;
  Style m_style;
  std::deque<Entry> m_deqLines;
  float m_fLinesHeight = 0;
  eng::Layer* m_pContainer = nullptr;  // the view's content
  eng::ScrollView* m_pView = nullptr;  // a child of the parent given to attach
};
