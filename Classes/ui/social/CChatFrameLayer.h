#pragma once
// The chat ticker of the home and the adventure map: a panel of the latest chat lines that slides
// out and back on its chat button, and opens the chat window, on its world tab or for a whisper
// to a named player, as its own child. While the window covers it, the window hands it every
// line it adds to the history, so the ticker keeps up.
#include <memory>
#include <string>

#include "CChatHistory.h"
#include "CUiScreen.h"
#include "IChatWindowOwner.h"
#include "IFrameHooks.h"

class CChatFrameLayer : public CUiScreen<CChatFrameLayer>,
                        public IChatFrame,
                        public IChatWindowOwner {
public:
  static constexpr const char* CCBI = "ccbi/CChatFrameLayer.ccbi";
  static constexpr int CHAT_WINDOW_TAG = 108;
  static constexpr float SLIDE_SECONDS = 0.5f;
  static constexpr float SLIDE_DISTANCE = 224.0f;

  CChatFrameLayer();

  // Slides the panel out or back (the sender may be null).
  void chatCallback(eng::Ref* sender) override;
  // Opens the chat window on its world tab.
  void chatSelectCallback(eng::Ref* sender);
  // Opens the chat window for a whisper to the nickname.
  void chatSelectCallback(const std::string& nickName) override;
  void worldCallback(eng::Ref* sender);
  void corporationCallback(eng::Ref* sender);
  void privateChatCallback(eng::Ref* sender);
  void animationEnd();

  // New chat: taken in on the next frame.
  void getChatMessage() override;
  void cfGetChatMessage(float elapsed);
  // A line for the message; with record, the message goes into the history first.
  void addChatMessage(const std::shared_ptr<_ChatMessage>& message, bool record) override;
  void returnFromChatLayer() override;

  void updateGuideState() override;
  void restoreState() override;
  void setMenuEnable(bool enable) override;

  bool isOpen() const { return m_bOpen; }
  const CChatLineStack& lines() const { return m_lines; }
  eng::Node* chatWindow() const { return getChildByTag(CHAT_WINDOW_TAG); }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void openWindow(const std::string* nickName);
  void enableSubMenu();
  void tellHolder(bool enable);

  eng::Retained<eng::SpriteNode> m_sChatBg;
  eng::Retained<eng::MenuItemImage> m_mWorld;
  eng::Retained<eng::MenuItemImage> m_mCorporation;
  eng::Retained<eng::MenuItemImage> m_mPrivateChat;
  eng::Retained<eng::MenuItemImage> m_mChatSelect;
  eng::Retained<eng::MenuItemImage> m_mChat;
  eng::Retained<eng::Menu> m_mMainMenu;
  eng::Retained<eng::Menu> m_mSubMenu;
  eng::Retained<eng::Layer> m_lChatLayer;
  bool m_bOpen = false;
  CChatLineStack m_lines;
};

class CChatFrameLayerLoader : public CUiLoader<CChatFrameLayerLoader, CChatFrameLayer> {};
