/*
 * Holds back an action that needs list places until the player's record is current, then finds the
 * places again. CCreaturePick stores a snapshot of a creature and scores the creatures of a new
 * record against it. CPlaceWait either runs the action at once or keeps it with its picks, listens
 * for the record and shows the spinner. The wait ends through clear, whether the record came or
 * the wait was given up, so the action cannot run twice.
 */
#include "CPlaceWait.h"

#include <cstdlib>
#include <iterator>

#include "CProtocolClient.h"
#include "CSpinnerDialog.h"
#include "eng/Log.h"

namespace {

// What a creature's look is made of, field by field.
int (*const kLook[])(const _SpriteInfo&) = {
    [](const _SpriteInfo& s) { return s.position; },        [](const _SpriteInfo& s) { return s.level; },
    [](const _SpriteInfo& s) { return s.exp; },             [](const _SpriteInfo& s) { return s.fuseLevel; },
    [](const _SpriteInfo& s) { return s.enforceLevelHp; },  [](const _SpriteInfo& s) { return s.enforceLevelMp; },
    [](const _SpriteInfo& s) { return s.enforceLevelDef; }, [](const _SpriteInfo& s) { return s.enforceLevelAtk; },
    [](const _SpriteInfo& s) { return s.enforceLevelAg; },  [](const _SpriteInfo& s) { return s.inTraining ? 1 : 0; },
    [](const _SpriteInfo& s) { return s.dailyTrainingCount; },
};

// Flattens the skills to id, level and active flag, so two lists compare with one ==. Skill 7 at
// level 3, active, gives 7, 3, 1; the order of the skills counts.
std::vector<int> skillsOf(const _SpriteInfo& sprite) {
  std::vector<int> skills;
  for (const _SpriteSkill* skill : sprite.skills)
    if (skill) skills.insert(skills.end(), {skill->skillId, skill->level, skill->active ? 1 : 0});
  return skills;
}

const _SpriteInfo* spriteAt(const _PlayerInfo* player, int index) {
  if (!player || index < 0 || index >= static_cast<int>(player->sprites.size())) return nullptr;
  return player->sprites[static_cast<size_t>(index)];
}

}  // namespace

// ---- the creature picked ----

CCreaturePick CCreaturePick::at(int index) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  return player ? CCreaturePick(*player, index) : CCreaturePick();
}

CCreaturePick::CCreaturePick(const _PlayerInfo& player, int index) {
  const _SpriteInfo* sprite = spriteAt(&player, index);
  // Without a creature m_index stays -1, which is what makes the pick empty.
  if (!sprite) return;
  m_index = index;
  // The kind goes first and the kLook fields follow from slot 1, the offset placeIn relies on.
  m_look.push_back(sprite->creatureId);
  for (auto field : kLook) m_look.push_back(field(*sprite));
  m_skills = skillsOf(*sprite);
  // Counts earlier creatures of the same kind: with kinds 4, 9, 4 the creature at index 2 gets
  // rank 1.
  for (int i = 0; i < index; ++i)
    if (const _SpriteInfo* before = spriteAt(&player, i); before && before->creatureId == sprite->creatureId) ++m_rank;
}

int CCreaturePick::placeIn(const _PlayerInfo* player) const {
  if (empty() || !player) return -1;
  int best = -1;
  int bestAgrees = -1;
  int bestDistance = 0;
  int rank = 0;
  for (int i = 0; i < static_cast<int>(player->sprites.size()); ++i) {
    const _SpriteInfo* sprite = spriteAt(player, i);
    if (!sprite || sprite->creatureId != m_look[0]) continue;
    // The skills count as one point beside the eleven kLook fields, so a full match scores 12.
    int agrees = skillsOf(*sprite) == m_skills ? 1 : 0;
    for (size_t f = 0; f < std::size(kLook); ++f) agrees += kLook[f](*sprite) == m_look[f + 1] ? 1 : 0;
    const int distance = std::abs(rank++ - m_rank);
    // Agreement decides first and rank only breaks a tie. If two candidates both score 10 and the
    // old rank was 1, their distances are 1 and 0 and the second wins. A full tie keeps the
    // earlier one.
    if (agrees > bestAgrees || (agrees == bestAgrees && distance < bestDistance)) {
      best = i;
      bestAgrees = agrees;
      bestDistance = distance;
    }
  }
  return best;
}

// ---- the wait ----

CPlaceWait::CPlaceWait(CSpinnerDialog& popups, const char* owner) : m_popups(popups), m_owner(owner ? owner : "") {
  m_popups.alsoOnTimeOut([this] { giveUp("the record asked again has not come in time"); });
}

CPlaceWait::~CPlaceWait() { stopListening(); }

void CPlaceWait::stopListening() {
  if (!m_bListening) return;
  m_bListening = false;
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

void CPlaceWait::run(const std::vector<CCreaturePick>& picks, Action action) {
  if (!action || picks.empty()) return;
  // One empty pick drops the whole tap, as the action expects a place for each pick.
  for (const CCreaturePick& pick : picks)
    if (pick.empty()) return;
  if (!CProtocolClient::sharedProtocolClient()->recordBehind()) {
    Places places;
    for (const CCreaturePick& pick : picks) places.push_back(pick.pickedAt());
    return action(places);
  }
  eng::log("%s  the record asked again has not come: the tap waits for it", m_owner.c_str());
  m_picks = picks;
  m_action = std::move(action);
  // A newer tap replaces the action but keeps the one registration.
  if (!m_bListening) CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  m_bListening = true;
  m_popups.showSpinner();
}

void CPlaceWait::giveUp(const char* why) {
  if (m_action) eng::log("%s  %s: the tap waited for is given up, nothing is sent", m_owner.c_str(), why);
  clear();
}

void CPlaceWait::clear() {
  m_action = nullptr;
  m_picks.clear();
  stopListening();
}

void CPlaceWait::afterPlayerRecordReplaced() {
  if (!m_action) return stopListening();
  // Another record asked again is still to come: the tap waits on, under its spinner.
  if (CProtocolClient::sharedProtocolClient()->recordBehind()) return m_popups.showSpinner();
  // Copied because clear empties the members. Clearing before the action runs also lets that
  // action start a new wait without losing it.
  const Action action = m_action;
  const std::vector<CCreaturePick> picks = m_picks;
  clear();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  Places places;
  for (const CCreaturePick& pick : picks) {
    const int place = pick.placeIn(player);
    // Two picks can match the same creature, say both at place 3; the request would then name it
    // twice, so it is dropped.
    for (int taken : places)
      if (taken == place) {
        eng::log("%s  two creatures picked are one in the new record: nothing is sent", m_owner.c_str());
        return;
      }
    if (place < 0) {
      eng::log("%s  a creature picked is gone from the new record: nothing is sent", m_owner.c_str());
      return;
    }
    places.push_back(place);
  }
  eng::log("%s  the record came: the tap goes out by the creatures' places in it", m_owner.c_str());
  action(places);
}
