#pragma once
// The row of one player in a list (the friend tabs, the arena's rivals): a button over the row
// with the nickname and level, and an optional mark (a rival already challenged). The row is
// built in code, without a scene file; a press goes to the screen that made it, which decides what
// it means. CPlayerRows stacks such rows in a vertical scroll view.
#include <string>
#include <vector>

#include "CUiTools.h"
#include "ClientRecords.h"
#include "IFrameHooks.h"

class CMyMenu;
struct _BriefPlayerInfo;

class CPlayerItemButtonLayer : public eng::Layer {
public:
  static constexpr float TEXT_Y = 14.0f;
  static constexpr float NAME_X = 4.0f;
  static constexpr float LEVEL_X = 86.0f;
  static constexpr float MARK_X = 116.0f;

  static CPlayerItemButtonLayer* create();
  // A row for the owner; the disabled and mark frames may be null. With a mark frame the mark shows
  // exactly when markShown, and the button is enabled exactly when it does not.
  static CPlayerItemButtonLayer* layer(eng::Node* owner, const char* normal, const char* selected,
                                       const char* disabled, const char* mark, const std::string& name, int level,
                                       bool markShown, int index);

  void onEnter() override;
  void setSelected(bool selected);
  int getIndex() const { return m_iIndex; }
  void setMenuEnable(bool enable);
  // Shows the mark (when the row has one) and disables the button.
  void challenge();
  void itemCallback(eng::Ref* sender);

  eng::MenuItemImage* getButton() const { return m_pButton; }
  eng::Label* getNameLabel() const { return m_pName; }
  eng::Label* getLevelLabel() const { return m_pLevel; }
  eng::SpriteNode* getMark() const { return m_pMark; }
  bool isSelected() const { return m_bSelected; }

private:
  bool initPlayerItem(const char* normal, const char* selected, const char* disabled, const char* mark,
                      const std::string& name, int level, bool markShown);

  eng::Node* m_pOwner = nullptr;  // not retained: a row never outlives its owner
  CMyMenu* m_pMenu = nullptr;
  eng::MenuItemImage* m_pButton = nullptr;
  eng::Label* m_pName = nullptr;
  eng::Label* m_pLevel = nullptr;
  eng::SpriteNode* m_pMark = nullptr;
  int m_iIndex = -1;
  bool m_bSelected = false;
};

// The frames and sizes of one tab's list.
struct _PlayerRowStyle {
  const char* sheet;  // the sheet of the frames, loaded again before each build
  const char* normal;
  const char* selected;
  const char* disabled;  // null: none
  float minHeight;       // the container is never lower than this
  eng::Size view;
  bool offsetEveryBuild;  // the list goes back to its top at every build, not only at the first
};

// The rows of one list, one per player, indexed by the player's position in the list it shows
// (not by the row's place on screen), 37 points apart from the top of a container in a vertical
// scroll view at (0, 55) of the tab.
class CPlayerRows {
public:
  static constexpr float ROW_HEIGHT = 37.0f;
  static constexpr float ROW_X = 72.0f;
  static const eng::Point VIEW_POS;
  // The most rows a list shows, whatever it holds.
  static constexpr size_t ROWS_MAX = 200;

  // One row: the player's position in the list and its normal frame (null: the style's).
  struct Entry {
    int position;
    const _BriefPlayerInfo* player;
    const char* normal;
  };

  explicit CPlayerRows(const _PlayerRowStyle& style) : m_style(style) {}
  // Rows at another x, in a scroll view at another place of the tab, with the mark frame (hidden).
  CPlayerRows(const _PlayerRowStyle& style, float rowX, const eng::Point& viewPos, const char* mark)
      : m_style(style), m_fRowX(rowX), m_viewPos(viewPos), m_pMarkFrame(mark) {}

  // Rebuilds every row for the owner (the tab, which the rows tell of presses), top to bottom in
  // the order of the entries; `count` is the length of the list the positions index.
  void build(eng::Node* owner, const std::vector<Entry>& entries, size_t count);
  // The entries of a list in its order, at most ROWS_MAX.
  static std::vector<Entry> inOrder(const BriefPlayerList* players);
  // Every row unselected, then this one selected.
  void selectOnly(CPlayerItemButtonLayer* row);
  CPlayerItemButtonLayer* row(int position) const;
  bool holds(const CPlayerItemButtonLayer* row) const;
  const std::vector<CPlayerItemButtonLayer*>& rows() const { return m_rows; }
  eng::Layer* container() const { return m_pContainer; }
  eng::ScrollView* scrollView() const { return m_pScrollView; }
  void setMenuEnable(bool enable);

private:
  _PlayerRowStyle m_style;
  float m_fRowX = ROW_X;
  eng::Point m_viewPos = VIEW_POS;
  const char* m_pMarkFrame = nullptr;
  std::vector<CPlayerItemButtonLayer*> m_rows;  // children of the container; null for no row
  eng::Layer* m_pContainer = nullptr;           // the scroll view's container
  eng::ScrollView* m_pScrollView = nullptr;     // a child of the tab once made
};
