#pragma once
// The list part of the search tab and the applications tab of the friends panel: the rows of the
// players a game-state list holds, in its order, the selection (the position of the selected
// player, -1 for none) and the panel's card showing the selected player.
#include "CPlayerItemButtonLayer.h"

class IFriendPanel;

class CFriendTabList {
public:
  CFriendTabList(eng::Node* tab, const _PlayerRowStyle& style) : m_pTab(tab), m_rows(style) {}

  // Rows built again (for the entries given, top to bottom, or every player in list order); the
  // first player of the list selected and shown, or the empty card.
  void redraw(const BriefPlayerList* players, const std::vector<CPlayerRows::Entry>& entries);
  void redraw(const BriefPlayerList* players) { redraw(players, CPlayerRows::inOrder(players)); }
  // The tab shown again: the selected player on the card (a selection outside the list becomes 0).
  void show(const BriefPlayerList* players);
  // A row pressed: it alone is highlighted; a new selection shows on the card. The player of the
  // row, or null for a row of no player.
  const _BriefPlayerInfo* select(CPlayerItemButtonLayer* row, const BriefPlayerList* players);
  // The player selected, by the id the selection was made on: a list replaced or shifted since
  // (an answer no request asked for, a notification beyond the list's cap) is searched for that
  // player; null when it no longer holds them.
  const _BriefPlayerInfo* selected(const BriefPlayerList* players) const;
  int selection() const { return m_iSelection; }
  const CPlayerRows& rows() const { return m_rows; }
  void setMenuEnable(bool enable) { m_rows.setMenuEnable(enable); }

private:
  IFriendPanel* panel() const;

  eng::Node* m_pTab;
  CPlayerRows m_rows;
  int m_iSelection = -1;
  int64_t m_iSelectedId = 0;  // the player at the selection when it was made
};
