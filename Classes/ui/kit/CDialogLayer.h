#pragma once
// The game's one message dialog: a title picture, a text, an OK and a close button. The opener
// chooses what each button does and removes the dialog itself; the dialog never closes alone.
// While it is shown nothing under it takes a touch: only its own buttons can be tapped.
// Two static helpers raise the kick-out and the disconnection dialogs, which lead back to login.
#include <string>

#include "CUiScreen.h"

class CDialogLayer : public CUiScreen<CDialogLayer> {
public:
  static constexpr const char* TIPS_TITLE = "public_tipsdialog_title.png";
  static constexpr const char* CCBI = "ccbi/CDialogLayer.ccbi";
  // The tags of the two dialogs that lead back to login on the running scene.
  static constexpr int KICK_OUT_TAG = 0x4b4f;
  static constexpr int DISCONNECT_TAG = 0x4443;
  // The tag of the dialog's modal cover (its first child).
  static constexpr int MODAL_COVER_TAG = 0x4d43;

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);

  void setTitleDisplayFrame(const char* frameName);
  // Adds one more text label; two calls show both texts on top of each other.
  void setContent(const char* text);
  // Replaces the custom content panel (the child with tag 0).
  void setContent(eng::Layer* panel);
  void setOkDisplayFrame(const char* frameName);
  void setCloseCallback(const eng::MenuHandler& handler);
  void setOkCallback(const eng::MenuHandler& handler);
  template <class T>
  void setCloseCallback(T* target, eng::Sel<void (T::*)(eng::Ref*)> selector) {
    setCloseCallback(eng::MenuHandler::bind(target, selector));
  }
  template <class T>
  void setOkCallback(T* target, eng::Sel<void (T::*)(eng::Ref*)> selector) {
    setOkCallback(eng::MenuHandler::bind(target, selector));
  }

  // Reads a dialog with the parent as owner, gives it the title (none when null), the text and
  // the button handlers, and adds it to the parent. Null when the file does not read.
  static CDialogLayer* open(eng::Node* parent, const std::string& text, const eng::MenuHandler& onClose,
                            const eng::MenuHandler& onOk, const char* title = TIPS_TITLE);
  // The same with one handler for both buttons.
  static CDialogLayer* open(eng::Node* parent, const std::string& text, const eng::MenuHandler& onButton,
                            const char* title = TIPS_TITLE) {
    return open(parent, text, onButton, onButton, title);
  }

  // The dialogs that no screen opens; each appears on the next frame over the running scene.
  static void kickOut();
  static void disConnect();
  // Routes the connection's dialogs and toasts to the shared widgets (the kick-out and
  // disconnection dialogs, the fixed and the rising toast) and the handbook's tip to the way in
  // its feature registered (CFeatureLinks).
  static void installConnectionUi();
  // Both buttons of those two dialogs: saves, forgets the login and the player, back to login.
  void back2Login(eng::Ref* sender);

  static void cfDelayShowKickOut(float elapsed);
  static void cfDelayShowDisConnect(float elapsed);
  static void cfConnectServ(float elapsed);

private:
  // Reads the dialog over the running scene with its tag; null when it does not read.
  static CDialogLayer* showOnRunningScene(const char* textKey, int tag);

  eng::Retained<eng::SpriteNode> m_sTitle;
  eng::Retained<eng::SpriteNode> m_sOk;
  eng::Retained<eng::MenuItemImage> m_pMenuItemClose;
  eng::Retained<eng::MenuItemImage> m_pMenuItemOk;


};

class CDialogLayerLoader : public CUiLoader<CDialogLayerLoader, CDialogLayer> {};
