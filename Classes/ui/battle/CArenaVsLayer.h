#pragma once
// The versus card: the player and an arena rival side by side, each with their name, the head
// picture of the helmet worn and a strip of their creatures. The card has no buttons; whoever
// lays it over a scene fills it and takes it away again.
#include <vector>

#include "CArenaCards.h"
#include "CPbModel.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CArenaVsLayer : public CUiScreen<CArenaVsLayer>, public ISpriteCellOwner, public IPlayerRecordListener {
public:
  static constexpr const char* CCBI = "ccbi/CArenaVsLayer.ccbi";
  static constexpr int TAG = 133;
  static constexpr float STRIP_Y = 45.0f;

  // Lays the card over the running scene, filled with the player and the first arena rival held
  // (the card shown already when there is one); null (logged) when it cannot be read.
  static CArenaVsLayer* openOnRunningScene(const char* caller);
  // Takes the card off the running scene; false when none is shown.
  static bool closeOnRunningScene();

  ~CArenaVsLayer() override;

  void setMyInfo(const _PlayerInfo* player);
  void setRivalInfo(const _BriefPlayerInfo* rival);
  void genMyPetList(const std::vector<_SpriteInfo*>* sprites);
  void genRivalPetList(const std::vector<_SpriteInfo*>* sprites);

  void onSpriteSelected(CMySpriteButtonLayer*) override {}
  // A new player record: the player's side shows it (the old creatures are gone).
  void onPlayerRecordReplaced() override;

  // ---- what the card shows (tests, the runner) ----
  const arenacards::CSpriteStrip& myStrip() const { return m_my; }
  const arenacards::CSpriteStrip& rivalStrip() const { return m_rival; }

  bool init() override;
  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);

private:
  eng::Retained<eng::Label> m_pTtfMyName, m_pTtfMyRecord, m_pTtfMyScore, m_pTtfMyRank;
  eng::Retained<eng::Label> m_pTtfRivalName, m_pTtfRivalRecord, m_pTtfRivalScore, m_pTtfRivalRank;
  eng::Retained<eng::SpriteNode> m_pMyHead, m_pMyPetTitle, m_pRivalHead, m_pRivalPetTitle;
  arenacards::CSpriteStrip m_my;
  arenacards::CSpriteStrip m_rival;
};

class CArenaVsLayerLoader : public CUiLoader<CArenaVsLayerLoader, CArenaVsLayer> {};
