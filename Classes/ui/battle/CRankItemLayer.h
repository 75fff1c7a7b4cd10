#pragma once
// The rows of the five rankings (arena, level, wealth, experience, handbook), built in code
// without a scene file: the bar, a medal for the first three places, the rank, the player's name
// and level, and the ranking's own columns (the arena score with the season's wins and losses, or
// one value). The rows do not react to touches; the arena screen's ranking tab makes them too.
#include <string>
#include <vector>

#include "CUiTools.h"

class CRankItemLayer : public eng::Layer {
public:
  static constexpr const char* SHEET = "ccbi/rank.plist";
  static constexpr const char* BAR_FRAME = "arena_rankbar.png";
  static constexpr int MEDALS = 3;

  void onEnter() override;

  eng::Node* getOwner() const { return m_pOwner; }
  int getIndex() const { return m_iIndex; }
  eng::SpriteNode* getBar() const { return m_sBar; }
  eng::SpriteNode* getMedal() const { return m_sMedal; }
  // The texts of the row from left to right: rank, name, level, then the ranking's columns.
  const std::vector<eng::Label*>& getLabels() const { return m_vecLabels; }
  std::vector<std::string> texts() const;

protected:
  // A row of the type for the owner, at the index, with the common columns filled in.
  template <class TRow>
  static TRow* make(eng::Node* owner, int index, int rank, const char* name, int level) {
    TRow* row = CUiTools::createNode<TRow>();
    if (!row) return nullptr;
    row->m_pOwner = owner;
    row->m_iIndex = index;
    row->initCommon(rank, name, level);
    return row;
  }
  void initCommon(int rank, const char* name, int level);
  void addColumn(const std::string& text, float x);
  // The arena score with the season's record; one value.
  void initScore(int score, int wins, int losses);
  void initValue(int value);

private:
  eng::Node* m_pOwner = nullptr;  // not retained: a row never outlives its owner
  int m_iIndex = -1;
  eng::SpriteNode* m_sBar = nullptr;    // children
  eng::SpriteNode* m_sMedal = nullptr;  // none below the third place
  std::vector<eng::Label*> m_vecLabels;
};

class CRankItemArenaLayer : public CRankItemLayer {
public:
  static CRankItemArenaLayer* layer(eng::Node* owner, int index, int rank, const char* name, int level, int score,
                                    int wins, int losses);
};

class CRankItemLevelLayer : public CRankItemLayer {
public:
  static CRankItemLevelLayer* layer(eng::Node* owner, int index, int rank, const char* name, int level, int score,
                                    int wins, int losses);
};

class CRankItemWealthLayer : public CRankItemLayer {
public:
  static CRankItemWealthLayer* layer(eng::Node* owner, int index, int rank, const char* name, int level, int value);
};

class CRankItemExperienceLayer : public CRankItemLayer {
public:
  static CRankItemExperienceLayer* layer(eng::Node* owner, int index, int rank, const char* name, int level,
                                         int value);
};

class CRankItemIllustratedLayer : public CRankItemLayer {
public:
  static CRankItemIllustratedLayer* layer(eng::Node* owner, int index, int rank, const char* name, int level,
                                          int value);
};
