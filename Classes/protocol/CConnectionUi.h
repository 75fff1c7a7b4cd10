#pragma once
// What the connection shows on screen: the disconnection and kick-out dialogs, the two kinds of
// toast and the new-handbook-entry pop-up. The screens install them when they exist; until then
// each one only writes a log line. Main thread only.
#include <functional>
#include <string>

class CConnectionUi {
public:
  typedef std::function<void()> DialogHook;
  typedef std::function<void(const std::string& text)> TextHook;
  typedef std::function<void(int id)> IdHook;

  // The disconnection dialog (an in-game request while disconnected).
  static void setDisconnectDialog(DialogHook hook);
  static void disConnect();
  // The kick-out dialog (the account logged in elsewhere).
  static void setKickOutDialog(DialogHook hook);
  static void kickOut();
  // A fixed toast, shown for a while at one place.
  static void setFixedToast(TextHook hook);
  static void tips(const std::string& text);
  // A rising toast.
  static void setRisingToast(TextHook hook);
  static void notify(const std::string& text);
  // The pop-up for a new handbook entry.
  static void setIllustrationTip(IdHook hook);
  static void illustrationTips(int id);

  // Back to the log lines.
  static void resetHooks();

private:
  CConnectionUi() = delete;
};
