#pragma once
// A tap whose request names creatures by their place in the player's list. While the client's
// record may be behind the server's (CProtocolClient::recordBehind: it was asked again after an
// answer no screen waited for), a place may name another creature on the server, so the tap waits
// under the screen's spinner; once the record has come and replaced the client's, and every
// screen redrew, the action runs with the places worked out again from the creatures picked.
//
//   CPlaceWait m_wait{m_popups, "CFuseLayer"};   // after the spinner
//   m_wait.run({CCreaturePick::at(major), CCreaturePick::at(assist)},
//              [this](const CPlaceWait::Places& places) { sendFusion(places[0], places[1]); });
//
// The action runs at once while the places are in step. A creature that is gone from the new
// record drops the action (logged: the screen shows the new list). The spinner's time-out, or the
// screen closing, gives the wait up and nothing is sent. One tap waits at a time; a newer one
// takes its place. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "CPbModel.h"

class CSpinnerDialog;

// A creature the player picked, known by what it is rather than by its place: its kind, and how
// it stood (level, experience, strengthening, fusion, training, skills) when it was picked. The
// records carry no id of their own for a creature, so in a new record the creature is the one of
// the same kind that agrees with it most, the nearer to its old rank among those of its kind first.
class CCreaturePick {
public:
  CCreaturePick() = default;
  // The creature at the place in the player's record held now (an empty pick when there is none).
  static CCreaturePick at(int index);
  CCreaturePick(const _PlayerInfo& player, int index);

  bool empty() const { return m_index < 0; }
  // The place it was picked at.
  int pickedAt() const { return m_index; }
  // Its place in the record, -1 when no creature there is of its kind.
  int placeIn(const _PlayerInfo* player) const;

private:
  int m_index = -1;
  int m_rank = 0;  // among the creatures of its kind before it
  std::vector<int> m_look;
  std::vector<int> m_skills;
};

class CPlaceWait : public IPlayerRecordListener {
public:
  typedef std::vector<int> Places;  // the creatures' places, in the order they were picked
  typedef std::function<void(const Places& places)> Action;

  CPlaceWait(CSpinnerDialog& popups, const char* owner);
  ~CPlaceWait() override;
  CPlaceWait(const CPlaceWait&) = delete;
  CPlaceWait& operator=(const CPlaceWait&) = delete;

  // Runs the action now with the places picked at, or once the record asked again has replaced the
  // client's with the places found again. Empty picks do nothing.
  void run(const std::vector<CCreaturePick>& picks, Action action);
  bool waiting() const { return static_cast<bool>(m_action); }
  // Nothing waits any more (logged when something did).
  void giveUp(const char* why);

  void onPlayerRecordReplaced() override {}
  void afterPlayerRecordReplaced() override;

private:
  void clear();
  void stopListening();

  CSpinnerDialog& m_popups;
  std::string m_owner;
  std::vector<CCreaturePick> m_picks;
  Action m_action;
  bool m_bListening = false;
};
