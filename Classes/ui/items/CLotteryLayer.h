#pragma once
// The egg lottery the server offers on entering the game: eight eggs over the home, the player
// taps as many as the draw has picks, each tapped egg turns over to the next prize won, then the
// other eggs show the prizes not won, the server is asked for the prizes and the result panel
// lists and credits them. A draw whose picks are not one to three different prizes among the
// eggs shown never opens.
#include <string>
#include <vector>

#include "CItemAsks.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IObserver.h"
#include "commons.pb.h"

class CLotteryLayer : public CUiScreen<CLotteryLayer>, public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CLotteryLayer.ccbi";
  static constexpr int EGG_COUNT = 8;
  static constexpr int MAX_PICKS = 3;
  static constexpr float REVEAL_DELAY = 1.0f;
  static constexpr float REQUEST_DELAY = 2.0f;

  using Draw = com::brisvale::vesko::zav::protocol::PBEggLuckyDraw;
  // Whether the draw can be played: one to three different picks, each below the prizes shown
  // (at most eight). A draw that cannot is logged under the caller.
  static bool playable(const Draw& draw, const char* caller);
  // Lays the draw the game state holds over the parent under the tag; false when there is none
  // or it can never be played out (then it is dropped from the game state).
  static bool showPending(eng::Node* parent, int tag, const char* caller);
  // The prize index each egg shows once the taps are made (-1: none): the won prizes on the
  // tapped eggs in tap order, the others in order on the untapped eggs, each prize once.
  static std::vector<int> revealOrder(const Draw& draw, const std::vector<int>& taps);
  // The picture and the text of a prize ("name x1", "coins x500"); no picture for coins and
  // ingots, neither for an item the goods table does not hold.
  struct PrizeLook {
    std::string picture;
    std::string text;
  };
  static PrizeLook lookOf(const com::brisvale::vesko::zav::protocol::PBLuckyDrawPrize& prize);

  void setMenuEnable(bool enable);
  void eggCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  void updateEggItem(int egg, int prize);
  void cfDelayShowItems(float elapsed);
  void cfDelayRecvRequest(float elapsed);
  void cfRemoveDialog(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

  int tapsMade() const { return m_iTaps; }
  bool isWaiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  const Draw* draw() const;
  eng::MenuItemPicture* egg(int index) const;
  void finishTaps();
  void showResult();
  // Every ending: the draw is dropped (unless kept), the home gets its menus and the observer.
  void leave(bool keepDraw);
  // The spinner's switch: the eggs and the close button.
  void switchMenus(bool enable);

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::Menu> m_pCloseMenu;
  eng::Retained<eng::Label> m_pTtfEgg[EGG_COUNT];
  std::vector<int> m_vecTaps;  // the egg of each tap, -1 before it
  int m_iTaps = 0;
  itemasks::Asked m_asked;  // the prizes asked for and not answered
  CSpinnerDialog m_popups{this, [this](bool enabled) { switchMenus(enabled); }};
  CReplyInbox m_replies;
};

class CLotteryLayerLoader : public CUiLoader<CLotteryLayerLoader, CLotteryLayer> {};

// The won prizes in three places, credited to the player as the panel is filled.
class CLotteryResultLayer : public CUiScreen<CLotteryResultLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CLotteryResultLayer.ccbi";
  static constexpr int PLACES = 3;

  void updateEggItem(int place, int prize);
  void okCallback(eng::Ref* sender);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  eng::Retained<eng::SpriteNode> m_pProp[PLACES];
  eng::Retained<eng::Label> m_pTtfPropCount[PLACES];
};

class CLotteryResultLayerLoader : public CUiLoader<CLotteryResultLayerLoader, CLotteryResultLayer> {};
