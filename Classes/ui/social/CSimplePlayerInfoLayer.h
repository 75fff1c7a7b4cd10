#pragma once
// Another player's card, opened from the chat sender's pop-up: the paper-doll figure dressed in
// the player's worn pieces, the icons of the six worn slots, nickname, level and the five stats.
// It shows what it is given at once and keeps no pointer to it.
#include <array>

#include "CUiScreen.h"

class CPlayerPose;
struct _BriefPlayerInfo;

// The pop-up that opens the card as its child (the chat sender's pop-up), told when the card
// closes so that its menus work again.
class IPlayerCardOwner {
public:
  virtual ~IPlayerCardOwner() = default;
  virtual void onPlayerCardClosed() = 0;
};

class CSimplePlayerInfoLayer : public CUiScreen<CSimplePlayerInfoLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CSimplePlayerInfoLayer.ccbi";
  static constexpr int SLOT_COUNT = 6;
  static constexpr float ICON_SCALE = 0.75f;

  void updateInfo(const _BriefPlayerInfo* player);

  // ---- buttons ----
  void closeCallback(eng::Ref* sender);

  // What the card shows (tests, the runner): slot 0 head .. 5 card.
  eng::SpriteNode* slotIcon(int slot) const;
  CPlayerPose* pose() const { return m_pPlayerPose; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::Retained<CPlayerPose> m_pPlayerPose;
  std::array<eng::SpriteNode*, SLOT_COUNT> m_arrIcons{};  // children once loaded
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lLevel;
  eng::Retained<eng::Label> m_lCorporation;
  eng::Retained<eng::Label> m_lBlood;
  eng::Retained<eng::Label> m_lMana;
  eng::Retained<eng::Label> m_lAttack;
  eng::Retained<eng::Label> m_lDefence;
  eng::Retained<eng::Label> m_lAgile;
};

class CSimplePlayerInfoLayerLoader : public CUiLoader<CSimplePlayerInfoLayerLoader, CSimplePlayerInfoLayer> {};
