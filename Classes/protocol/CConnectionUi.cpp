/*
 * Passes the connection's messages on to callbacks that the screens install, or writes a log line
 * where none is set. Each setter replaces the callback stored before it, and an empty function
 * brings the log line back. The callback is looked up at the time of the message, so a change
 * takes effect with the next one. The callbacks share one static Hooks object, used without a
 * lock.
 */
#include "CConnectionUi.h"

#include "eng/Log.h"

namespace {

struct Hooks {
  CConnectionUi::DialogHook disconnect;
  CConnectionUi::DialogHook kickOut;
  CConnectionUi::TextHook fixedToast;
  CConnectionUi::TextHook risingToast;
  CConnectionUi::IdHook illustration;
};

Hooks& hooks() {
  // Built on first use, so a setter called during static initialisation finds it ready.
  static Hooks h;
  return h;
}

}  // namespace

void CConnectionUi::setDisconnectDialog(DialogHook hook) { hooks().disconnect = std::move(hook); }

void CConnectionUi::disConnect() {
  if (hooks().disconnect) {
    hooks().disconnect();
  } else {
    eng::log("CConnectionUi::disConnect  disconnection dialog");
  }
}

void CConnectionUi::setKickOutDialog(DialogHook hook) { hooks().kickOut = std::move(hook); }

void CConnectionUi::kickOut() {
  if (hooks().kickOut) {
    hooks().kickOut();
  } else {
    eng::log("CConnectionUi::kickOut  kick-out dialog");
  }
}

void CConnectionUi::setFixedToast(TextHook hook) { hooks().fixedToast = std::move(hook); }

void CConnectionUi::tips(const std::string& text) {
  if (hooks().fixedToast) {
    hooks().fixedToast(text);
  } else {
    eng::log("CConnectionUi::tips  %s", text.c_str());
  }
}

void CConnectionUi::setRisingToast(TextHook hook) { hooks().risingToast = std::move(hook); }

void CConnectionUi::notify(const std::string& text) {
  if (hooks().risingToast) {
    hooks().risingToast(text);
  } else {
    eng::log("CConnectionUi::notify  %s", text.c_str());
  }
}

void CConnectionUi::setIllustrationTip(IdHook hook) { hooks().illustration = std::move(hook); }

void CConnectionUi::illustrationTips(int id) {
  if (hooks().illustration) {
    hooks().illustration(id);
  } else {
    eng::log("CConnectionUi::illustrationTips  %d", id);
  }
}

// Assigning a fresh Hooks empties all five callbacks at once.
void CConnectionUi::resetHooks() { hooks() = Hooks(); }
