/*
 * Keeps a remembered selection and the panel's card in step with a player list handed in on each
 * call. redraw rebuilds the rows and starts again at the first player, select follows a pressed
 * row, and show refills the card from the remembered position. That position is stored together
 * with the id of the player found there, which lets selected reach the same player after the list
 * has changed.
 */
#include "CFriendTabList.h"

#include "IFriendPanel.h"
#include "eng/Log.h"

IFriendPanel* CFriendTabList::panel() const { return dynamic_cast<IFriendPanel*>(m_pTab->getParent()); }

const _BriefPlayerInfo* CFriendTabList::selected(const BriefPlayerList* players) const {
  if (!players || m_iSelection < 0) return nullptr;
  const size_t at = static_cast<size_t>(m_iSelection);
  // The remembered position is tried first, and the id check catches a shifted list. If id 7 was
  // selected at position 2 and a player is inserted at the front, position 2 fails the check and
  // the loop below finds 7 at position 3.
  if (at < players->size() && (*players)[at] && (*players)[at]->id == m_iSelectedId) return (*players)[at];
  for (const _BriefPlayerInfo* player : *players)
    if (player && player->id == m_iSelectedId) return player;
  eng::log("CFriendTabList::selected  player %lld is no longer listed", static_cast<long long>(m_iSelectedId));
  return nullptr;
}

void CFriendTabList::redraw(const BriefPlayerList* players, const std::vector<CPlayerRows::Entry>& entries) {
  m_rows.build(m_pTab, entries, players ? players->size() : 0);
  const bool any = players && !players->empty();
  m_iSelection = any ? 0 : -1;
  m_iSelectedId = any && players->front() ? players->front()->id : 0;
  IFriendPanel* owner = panel();
  if (!owner) return;
  if (any)
    owner->setPlayerInfo(players->front());
  else
    owner->initPlayerInfo();
}

void CFriendTabList::show(const BriefPlayerList* players) {
  IFriendPanel* owner = panel();
  if (!players || players->empty()) {
    m_iSelection = -1;
    if (owner) owner->initPlayerInfo();
    return;
  }
  if (m_iSelection < 0 || static_cast<size_t>(m_iSelection) >= players->size()) m_iSelection = 0;
  const _BriefPlayerInfo* shown = (*players)[static_cast<size_t>(m_iSelection)];
  m_iSelectedId = shown ? shown->id : 0;
  if (owner) owner->setPlayerInfo(shown);
}

const _BriefPlayerInfo* CFriendTabList::select(CPlayerItemButtonLayer* row, const BriefPlayerList* players) {
  if (!m_rows.holds(row)) return nullptr;
  m_rows.selectOnly(row);
  const int index = row->getIndex();
  // A row's index can lie beyond a list that has shrunk since the rows were built; the remembered
  // selection then stays as it was.
  if (!players || index < 0 || static_cast<size_t>(index) >= players->size()) return nullptr;
  const _BriefPlayerInfo* pressed = (*players)[static_cast<size_t>(index)];
  m_iSelectedId = pressed ? pressed->id : 0;
  if (index == m_iSelection) return pressed;
  m_iSelection = index;
  if (IFriendPanel* owner = panel()) owner->setPlayerInfo(pressed);
  return pressed;
}
