#pragma once
// The horizontal strip of every creature of the player that the research tabs show: one creature
// cell per creature in list order inside a scroll view, with its two paging arrows. The owner is
// told of a tapped cell (ISpriteCellOwner); the strip keeps no selection.
#include <string>
#include <vector>

#include "CUiTools.h"

class CMySpriteButtonLayer;
struct _PlayerInfo;

class CSpriteStrip {
public:
  static constexpr float CELL_WIDTH = 66.0f;
  static constexpr int CELLS_SHOWN = 6;
  static constexpr float VIEW_WIDTH = 384.0f;
  // The most cells a strip shows, whatever the player record holds.
  static constexpr int CELLS_MAX = 64;

  struct Layout {
    eng::Point viewPos;
    float viewHeight;
    float stripHeight;
    float cellY;
    const char* cellIdPrefix;  // the runner names cell i "<prefix><i>"
  };
  explicit CSpriteStrip(const Layout& layout) : m_layout(layout) {}

  // Builds the cells again from the player's creatures (none without a record), the view made on
  // first use as a child of the owner. The arrow towards the end goes on when the cells do not fit;
  // the one towards the start goes off.
  void build(eng::Node* owner, const _PlayerInfo* me, eng::MenuItem* toEnd, eng::MenuItem* toStart);
  void pageToEnd(eng::MenuItem* toEnd, eng::MenuItem* toStart) const;
  void pageToStart(eng::MenuItem* toEnd, eng::MenuItem* toStart) const;
  // Whether the view takes touches (dragging the strip).
  void setTouchEnabled(bool enable);

  const std::vector<CMySpriteButtonLayer*>& cells() const { return m_vecCells; }
  eng::ScrollView* scrollView() const { return m_pScrollView; }

private:
  Layout m_layout;
  std::vector<CMySpriteButtonLayer*> m_vecCells;  // children of the strip
  eng::Layer* m_pStrip = nullptr;                 // the view's container once made
  eng::ScrollView* m_pScrollView = nullptr;       // a child of the owner once made
};
