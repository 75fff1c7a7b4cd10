#pragma once
// The pop-up that closes every replayed battle: the grade the server gave, and for a won battle
// the experience, coins and items it brought, applied once to the player's record (the creatures
// in battle slots share the experience) and, after a challenge, to the NPC's best grade in the
// local save. Its button leaves the battle, or after a won capture battle hands over to the
// capture screen. It observes nothing and sends nothing: the rewards came with the battle.
#include "CUiScreen.h"
#include "client.pb.h"
#include "server.pb.h"

class CBattleResultLayer : public CUiScreen<CBattleResultLayer> {
public:
  using Battle = com::brisvale::vesko::zav::protocol::PBBattleResponse;

  static constexpr const char* CCBI = "ccbi/CBattleResultLayer.ccbi";
  static constexpr const char* CAPTURE_CCBI = "ccbi/CCaptureLayer.ccbi";
  // From this level on a creature takes no experience from a battle.
  static constexpr int LEVEL_CAP = 70;
  // Reward items read from one battle, at most; the rest is logged and left out.
  static constexpr int MAX_REWARD_ITEMS = 16;
  static constexpr int SHOWN_ITEMS = 2;
  static constexpr int SOUND_LOST = 1;
  static constexpr int SOUND_WON = 6;
  static constexpr int HOME_MUSIC = 1;

  void okCallback(eng::Ref* sender);

  // Whether the rewards have been applied (once, when the result is first shown).
  bool applied() const { return m_bApplied; }
  bool won() const { return m_bWon; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  // The battle the result closes: the battle layer's own copy (the one replayed), else the held one.
  const Battle* battleShown();
  void showLost();
  void showWon(const Battle& battle);
  void giveExperience(int exp);
  void giveCreatureExperience(int exp);
  void showGrade(int grade);
  void keepNpcRecord(int grade);
  void giveItems(const Battle& battle);
  void giveItem(int index, int itemId, int count, int discarded);
  void leaveBattle();
  bool openCapture();

  eng::Retained<eng::SpriteNode> m_pTitleBg;
  eng::Retained<eng::SpriteNode> m_pTitleText;
  eng::Retained<eng::SpriteNode> m_pGrade;
  eng::Retained<eng::SpriteNode> m_pReward;
  eng::Retained<eng::Label> m_pTtfRewardExp;
  eng::Retained<eng::Label> m_pTtfRewardCoin;
  eng::Retained<eng::MenuItemImage> m_pMiiOk;
  eng::Retained<eng::SpriteNode> m_pRewardProp1;
  eng::Retained<eng::SpriteNode> m_pRewardProp2;
  eng::Retained<eng::Label> m_pTtfRewardPropText1;
  eng::Retained<eng::Label> m_pTtfRewardPropText2;
  eng::Retained<eng::SpriteNode> m_pLosgImg;
  bool m_bApplied = false;
  bool m_bWon = false;
  bool m_bLeaving = false;
};

class CBattleResultLayerLoader : public CUiLoader<CBattleResultLayerLoader, CBattleResultLayer> {};
