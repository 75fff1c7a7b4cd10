#pragma once
// The busy spinner and the message dialog of one screen, as one part the screen holds:
//
//   CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_mMenu)};
//
// Showing the spinner locks the screen's menus and arms a 45-second time-out; removing it (by the
// time-out or by a reply's continuation) disarms the time-out and frees the menus. A dialog locks
// the menus until it is closed; a new one replaces the one shown. The time-out and the dialog's
// buttons run under the screen's own names ("<screen>::cfRemoveRotateLaod",
// "<screen>::cfRemoveDialog"), which dumps show and queries and the runner find.
#include <functional>
#include <string>
#include <vector>

#include "CDialogLayer.h"
#include "CRequestTickets.h"

class CRotateLoadingLayer;

class CSpinnerDialog {
public:
  // Locks (false) and frees (true) the screen's menus.
  using MenuSwitch = std::function<void(bool enabled)>;
  enum class Form {
    // A spinner already shown stays; removing frees the menus even when none is shown.
    KEEPS,
    // Showing again replaces a shown spinner, which so gets the full wait again.
    REPLACES,
    // Nothing is locked or armed when no spinner could be read, and removing none does nothing.
    GUARDED,
  };

  CSpinnerDialog(eng::Node* screen, MenuSwitch menus, Form form = Form::KEEPS);
  CSpinnerDialog(const CSpinnerDialog&) = delete;
  CSpinnerDialog& operator=(const CSpinnerDialog&) = delete;

  // The switch of one menu member of the screen, read when it is used (members are bound later).
  template <class TMember>
  static MenuSwitch menuOf(const TMember& menu) {
    return [&menu](bool enabled) {
      if (menu) menu->setEnabled(enabled);
    };
  }

  void showSpinner();
  void removeSpinner();
  // Runs right after a time-out took the spinner away: the screen gives up the requests the
  // spinner waited for (their late answers change nothing) and its buttons work again.
  void setOnTimeOut(std::function<void()> onTimeOut) { m_onTimeOut = std::move(onTimeOut); }
  // The screen's own requests are what its spinner waits for: the time-out gives them all up. One
  // line of the screen (the list outlives the spinner: both are members of the screen, or the list
  // is shared).
  template <typename Pending>
  void givesUp(CRequestTickets<Pending>& tickets) {
    setOnTimeOut([&tickets] { tickets.giveUp(); });
  }
  // One more thing every time-out does, after the screen's own (a kit part of the screen that waits
  // under the same spinner; it lives as long as the screen).
  void alsoOnTimeOut(std::function<void()> onTimeOut) { m_alsoOnTimeOut.push_back(std::move(onTimeOut)); }
  bool spinnerShown() const { return m_pSpinner != nullptr; }

  // Both buttons close the dialog, through the screen's method name given (the title: none when null).
  void showDialog(const std::string& text, const char* closeName = "cfRemoveDialog",
                  const char* title = CDialogLayer::TIPS_TITLE);
  // A dialog whose close button closes it and whose OK runs the screen's own method given.
  void showChoice(const std::string& text, const char* okName, const std::function<void()>& onOk,
                  const char* title = CDialogLayer::TIPS_TITLE);
  void removeDialog();
  // The bag-full dialog: its OK button ("label_clean.png") closes it and pushes the bag screen
  // (tag 110) over the screen, its close button only closes it.
  void showBagFullDialog();
  CDialogLayer* dialog() const { return m_pDialog; }
  // Whether the dialog shown is a choice (whose OK acts on what the screen showed when it opened).
  bool choiceShown() const { return m_pDialog && m_bChoice; }

private:
  void timedOut();
  std::string handlerName(const char* method) const;

  eng::Node* m_pScreen;
  MenuSwitch m_menus;
  Form m_form;
  std::function<void()> m_onTimeOut;
  std::vector<std::function<void()>> m_alsoOnTimeOut;
  CRotateLoadingLayer* m_pSpinner = nullptr;  // a child of the screen while shown
  CDialogLayer* m_pDialog = nullptr;          // a child of the screen while shown
  bool m_bChoice = false;                     // the dialog shown came from showChoice
};
