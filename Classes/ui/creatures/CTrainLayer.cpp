// The training tab: the columns and their locks, the creatures in training soonest done first,
// picking a column, the countdown, the item lines, the guide and the scene-file hooks.
#include "CTrainLayer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "CConfig.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CProtocolClient.h"
#include "CResearchLayer.h"
#include "CRunTimeData.h"
#include "CSpriteChooseLayer.h"
#include "CSpriteInfoLayer.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {

// Shows the creatures in training in four columns and runs a countdown for the picked one. A
// refresh hides the columns, sets buttons and locks from the player's capacity and level, then
// fills the columns by time left. The tag of a column's picture links the steps: it holds the
// creature's index in the player's list, or -1 for an empty column. A tap reads that tag and
// either opens the chooser or shows the creature and starts the countdown, whose end refreshes
// again. The nodes must be built before the first refresh.
const eng::Point kPicturePos[CTrainLayer::COLUMN_COUNT] = {{60, 230}, {180, 230}, {300, 230}, {420, 230}};
const eng::Point kBadgePos[CTrainLayer::COLUMN_COUNT] = {{76, 211}, {196, 211}, {316, 211}, {436, 211}};
// In column order: the same index picks the scene-file name here and the button in m_arrColumns
// when the members are bound.
const char* const kColumnMembers[CTrainLayer::COLUMN_COUNT] = {"m_mFirstTrainColumn", "m_mSecondTrainColumn",
                                                               "m_mThirdTrainColumn", "m_mFourthTrainColumn"};
const char* const kSheet = "ccbi/research.plist";
const char* const kBadgeFrame = "bg_level.png";
const char* const kLevelFont = "ccbi/bmf_spritelevel.fnt";
const int kGuideZ = 304;
const int kTrainGuide = 4;
const float kTick = 1.0f;

// What the locks look like at a capacity: the columns open, and each lock shown or hidden; the
// level lock below level 30 moves onto the first closed column.
struct LockState {
  int capacity;
  int belowLevel;  // 1: only below level 30, 0: only from level 30, -1: any level
  int columnsOpen;
  bool levelLock;
  int levelLockOn;  // -1 where the scene file put it, 1 or 2 the ingot lock whose place it takes
  bool ingotLock1, ingotLock2;
};
// For example, capacity 2 below level 30 opens two columns, hides the first ingot lock and puts
// the level lock in its place, while the second ingot lock stays. Capacity 2 from level 30 hides
// the level lock and shows both ingot locks. A capacity has either one row for any level or a pair
// split by level, so at most one row fits a player.
const LockState kLockStates[] = {
    {1, -1, 1, true, -1, true, true}, {2, 1, 2, true, 1, false, true}, {2, 0, 2, false, -1, true, true},
    {3, 1, 3, true, 2, false, false}, {3, 0, 3, false, -1, false, true}, {4, -1, 4, false, -1, false, false},
};

// The ingot offer for the next column.
struct OfferRow {
  int capacity;
  int belowLevel;  // as above
  CTrainLayer::Offer offer;
};
const OfferRow kOffers[] = {
    {1, -1, {50, "second"}}, {2, 0, {50, "second"}}, {2, 1, {100, "fourth"}}, {3, 0, {100, "fourth"}}};

// A negative condition accepts any level. Otherwise the player's side of COLUMN_LEVEL must match
// the row's, and a player exactly at that level counts as not below it.
bool levelFits(int belowLevel, int playerLevel) {
  if (belowLevel < 0) return true;
  return (playerLevel < CTrainLayer::COLUMN_LEVEL) == (belowLevel == 1);
}

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
int guideId() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
int guideStep() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP); }

void showButton(eng::MenuItem* button, bool shown) {
  if (!button) return;
  button->setVisible(shown);
  button->setEnabled(shown);
}

}  // namespace

// Takes the first row that fits: capacity 2 gives 50 and "second" from level 30, but 100 and
// "fourth" below it. With no fitting row, as at capacity 4, the price is 0 and the name null, so a
// caller must check before using the name.
CTrainLayer::Offer CTrainLayer::columnOffer(int capacity, int playerLevel) {
  for (const OfferRow& row : kOffers)
    if (row.capacity == capacity && levelFits(row.belowLevel, playerLevel)) return row.offer;
  return {0, nullptr};
}

int CTrainLayer::remainingMs(const _SpriteInfo& sprite, int now) {
  // A receive time later than now counts as no time passed, so the time left never exceeds what
  // the record holds.
  const int64_t elapsed = std::max(0, CPbModel::millisecondsBetween(sprite.receiveTime, now));
  const int64_t left = static_cast<int64_t>(sprite.remainTrainingTime) - elapsed;
  // With 90000 left on receipt and 30000 passed, the result is 60000; a negative result means the
  // time has run out. The subtraction is done in 64 bits and the floor is half of INT_MIN, so the
  // countdown can still take 1000 off without overflowing.
  return static_cast<int>(std::max<int64_t>(INT_MIN / 2, std::min<int64_t>(INT_MAX, left)));
}

// Hours, minutes and seconds without leading zeros, the rest of a second dropped: 3725000 gives
// 1:2:5. The countdown passes no negative value, since it stops before showing one.
std::string CTrainLayer::timeText(int remaining) {
  char out[48];
  std::snprintf(out, sizeof out, "%d:%d:%d", remaining / 3600000, remaining % 3600000 / 60000,
                remaining % 3600000 % 60000 / 1000);
  return out;
}

CTrainLayer::~CTrainLayer() {
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

_PlayerInfo* CTrainLayer::player() const { return CPbModel::sharedPbModel()->player(); }

// Null for an index outside the list, which covers the -1 tag of an empty column, and also when
// the list itself holds a null entry. Callers test the result once for all these cases.
_SpriteInfo* CTrainLayer::spriteAt(int index) const {
  const _PlayerInfo* me = player();
  if (!me || index < 0 || index >= static_cast<int>(me->sprites.size())) return nullptr;
  return me->sprites[static_cast<size_t>(index)];
}

eng::MenuItemImage* CTrainLayer::columnButton(int column) const {
  if (column < 0 || column >= COLUMN_COUNT) return nullptr;
  return m_arrColumns[static_cast<size_t>(column)];
}

// ---- the columns ----

void CTrainLayer::buildColumnNodes() {
  for (size_t c = 0; c < COLUMN_COUNT; ++c) {
    m_arrPictures[c] = eng::SpriteNode::create();
    m_arrBadges[c] = eng::SpriteNode::createWithFrameName(kBadgeFrame);
    m_arrLevels[c] = eng::BitmapLabel::create("00", kLevelFont);
    eng::Node* const nodes[] = {m_arrPictures[c], m_arrBadges[c], m_arrLevels[c]};
    for (eng::Node* node : nodes) {
      if (!node) continue;
      node->setVisible(false);
      addChild(node);
    }
    if (m_arrPictures[c]) m_arrPictures[c]->setPosition(kPicturePos[c]);
    // The tag starts as -1, the mark of an empty column, so a tap before any creature is filled in
    // leads to the chooser.
    if (m_arrPictures[c]) m_arrPictures[c]->setTag(-1);
    if (m_arrBadges[c]) m_arrBadges[c]->setPosition(kBadgePos[c]);
    if (m_arrLevels[c]) m_arrLevels[c]->setPosition(kBadgePos[c]);
  }
}

void CTrainLayer::setColumns(const _PlayerInfo& me) {
  const LockState* state = nullptr;
  for (const LockState& each : kLockStates)
    if (each.capacity == me.trainingSpriteCapacity && levelFits(each.belowLevel, me.level)) state = &each;
  if (!state) return;  // a capacity the table does not know leaves buttons and locks as they were
  for (int c = 0; c < COLUMN_COUNT; ++c)
    if (eng::MenuItemImage* button = columnButton(c)) button->setEnabled(c < state->columnsOpen);
  showButton(m_m30Open, state->levelLock);
  eng::MenuItemImage* const ingotLocks[] = {m_mVcoinOpen1, m_mVcoinOpen2};
  if (m_m30Open && state->levelLock) {
    // levelLockOn counts from 1, so 2 means the second ingot lock. When the table gives no place,
    // or that lock is not bound, the level lock goes back to the position saved at loading, which
    // undoes a move made by an earlier refresh.
    eng::MenuItemImage* place = state->levelLockOn > 0 ? ingotLocks[state->levelLockOn - 1] : nullptr;
    m_m30Open->setPosition(place ? place->getPosition() : m_ptLevelLock);
  }
  showButton(m_mVcoinOpen1, state->ingotLock1);
  showButton(m_mVcoinOpen2, state->ingotLock2);
}

void CTrainLayer::fillColumns(const _PlayerInfo& me) {
  const int now = CPbModel::monotonicMillisecondNow();
  // The time left comes first because the sort compares it; the index leads back to the creature
  // after sorting.
  std::vector<std::pair<int, int>> training;  // remaining, index
  for (size_t i = 0; i < me.sprites.size(); ++i)
    if (me.sprites[i] && me.sprites[i]->inTraining) training.emplace_back(remainingMs(*me.sprites[i], now), static_cast<int>(i));
  // Creatures with the same time left keep their list order, so their columns do not swap between
  // refreshes.
  std::stable_sort(training.begin(), training.end(),
                   [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
  // Creatures beyond the fourth in this order get no column, though they are still marked as in
  // training.
  const size_t shown = std::min<size_t>(training.size(), COLUMN_COUNT);
  for (size_t c = 0; c < shown; ++c) {
    const _SpriteInfo& sprite = *me.sprites[static_cast<size_t>(training[c].second)];
    const _PetDataCfg* row = CSpriteLook::petRow(sprite.creatureId, "CTrainLayer::onUpdateTrainSprite");
    CItemLook::showPicture(m_arrPictures[c], CSpriteLook::iconPicture(row));
    // From here on the column stands for this creature: taps and the end of the countdown find it
    // through this tag.
    m_arrPictures[c]->setTag(training[c].second);
    if (m_arrBadges[c]) m_arrBadges[c]->setVisible(true);
    if (m_arrLevels[c]) {
      m_arrLevels[c]->setString(std::to_string(sprite.level));
      m_arrLevels[c]->setVisible(true);
    }
  }
  // Picks the remembered column again, not the remembered creature: after a new sort another one
  // may stand there. The upper bound matters, because picking an empty column would open the
  // chooser in the middle of a refresh.
  if (m_iReselectColumn >= 0 && m_iReselectColumn < static_cast<int>(shown)) {
    addTrainCallback(columnButton(m_iReselectColumn));
    updateTrainItemHave();
  }
}

void CTrainLayer::onUpdateTrainSprite() {
  // Every column is emptied first, since the filling touches just those it needs. Without this, a
  // creature that left training would keep its picture and its tag.
  for (size_t c = 0; c < COLUMN_COUNT; ++c) {
    if (m_arrPictures[c]) {
      m_arrPictures[c]->setVisible(false);
      m_arrPictures[c]->setTag(-1);
    }
    if (m_arrBadges[c]) m_arrBadges[c]->setVisible(false);
    if (m_arrLevels[c]) m_arrLevels[c]->setVisible(false);
  }
  // The panels go back to the state with nothing picked; if fillColumns picks a column again,
  // addTrainCallback swaps them once more.
  if (m_tipsLayer) m_tipsLayer->setVisible(true);
  if (m_trainInfoLayer) m_trainInfoLayer->setVisible(false);
  const _PlayerInfo* me = player();
  if (!me) return;
  setColumns(*me);
  fillColumns(*me);
}

// ---- picking a column ----

void CTrainLayer::addTrainCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::MenuItemImage*>(sender);
  const int column = button ? button->getTag() : -1;
  // The button's tag is its column number. A sender that is no menu image gets -1 and is dropped
  // here, as is a column whose picture could not be made.
  if (column < 0 || column >= COLUMN_COUNT || !m_arrPictures[static_cast<size_t>(column)]) return;
  m_iSelectedColumn = column;
  const int index = m_arrPictures[static_cast<size_t>(column)]->getTag();
  if (index == -1) return openChooser(column);
  _SpriteInfo* sprite = spriteAt(index);
  if (!sprite) return;
  if (guideId() == kTrainGuide) {
    // The step is stored first because updateGuideState reads it back to choose the button it
    // leaves usable.
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 4);
    updateGuideState();
  }
  selectColumn(button, column);
  // Set after the tag was resolved to a creature; updateTrainItemHave uses this index for its cost
  // lines.
  m_iSelectedSprite = index;
  if (m_tipsLayer) m_tipsLayer->setVisible(false);
  if (m_trainInfoLayer) m_trainInfoLayer->setVisible(true);
  if (m_spriteInfoLayer) m_spriteInfoLayer->updateSpriteInfo(sprite, index);
  m_iRemaining = remainingMs(*sprite, CPbModel::monotonicMillisecondNow());
  // Stops the countdown of an earlier pick, so the new one starts with a full tick of its own.
  unschedule(ENG_SEL(CTrainLayer::updateTrainTime));
  schedule(ENG_SEL(CTrainLayer::updateTrainTime), kTick);
}

void CTrainLayer::selectColumn(eng::MenuItemImage* button, int column) {
  // Remembered so that the next refresh can pick this column again. An empty column never gets
  // here, as addTrainCallback sends it to the chooser first.
  m_iReselectColumn = column;
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    eng::MenuItemImage* each = columnButton(c);
    if (!each) continue;
    // Disabled buttons other than the picked one are left untouched, so a closed column's look is
    // not changed by a pick elsewhere.
    if (each == button)
      each->selected();
    else if (each->isEnabled())
      each->unselected();
  }
}

void CTrainLayer::openChooser(int column) {
  if (guideId() == kTrainGuide) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 2);
  // The menus go off before the panel is added, so the tab beneath takes no taps while the chooser
  // is up. The failure path below has to turn them on again.
  setMenuEnable(false);
  eng::Node* node =
      CUiKit::addPanel("CTrainLayer::addTrainCallback", this, CHOOSER_CCBI, CUiKit::loadersFor({"CSpriteChooseLayer"}));
  // The cast gives null both when no panel was made and when the panel is of another kind; the
  // second case still leaves a node to remove.
  auto* chooser = dynamic_cast<ISpriteChooser*>(node);
  if (!chooser) {
    // Nothing opened, so nothing will give the menus back.
    if (node) node->removeFromParentAndCleanup(true);
    return setMenuEnable(true);
  }
  chooser->updateSpriteLayer(CSpriteChooseLayer::CHOOSE_TRAINING_SPRITE, column, 0);
}

// Makes this tab the receiver of replies again once the chooser is done.
void CTrainLayer::returnFromSpriteChoose() { CProtocolClient::sharedProtocolClient()->setObserver(this); }

// ---- the countdown and the item lines ----

void CTrainLayer::updateTrainTime(float) {
  // Takes off one second per tick rather than reading the clock again; picking the column anew
  // computes the time afresh.
  m_iRemaining -= 1000;
  // Zero is still shown. From 1500 the first tick shows 0:0:0 with 500 left, and the second
  // reaches -500 and ends the training.
  if (m_iRemaining < 0) {
    eng::log("精灵训练自动结束");
    // Must come before the removal: the refresh it causes can pick the column again and schedule a
    // countdown for the creature now standing there, which a later unschedule would stop.
    unschedule(ENG_SEL(CTrainLayer::updateTrainTime));
    removeSpriteFromTrain(m_iSelectedColumn);
    return;
  }
  if (!m_lTerminateTime) return;
  m_lTerminateTime->setString(timeText(m_iRemaining));
  m_lTerminateTime->setVisible(true);
}

void CTrainLayer::removeSpriteFromTrain(int column) {
  if (column < 0 || column >= COLUMN_COUNT || !m_arrPictures[static_cast<size_t>(column)]) return;
  // The creature is looked up before the refresh, which resets this tag to -1 and may give the
  // column to another creature.
  _SpriteInfo* sprite = spriteAt(m_arrPictures[static_cast<size_t>(column)]->getTag());
  if (!sprite) return;
  // Changes the local record and sends nothing. Clearing the flag is what keeps fillColumns from
  // listing the creature again.
  sprite->inTraining = false;
  sprite->remainTrainingTime = 0;
  onUpdateTrainSprite();
}

// Writes both cost lines for the picked creature, each with the amount owned, and leaves them as
// they were when no creature is picked.
void CTrainLayer::updateTrainItemHave() {
  const _SpriteInfo* sprite = spriteAt(m_iSelectedSprite);
  if (!sprite) return;
  CPbModel* model = CPbModel::sharedPbModel();
  if (m_lTrainInfoCrystal)
    m_lTrainInfoCrystal->setString(CTools::formatString("elapseCrystalRequire", 1, model->getItemQuantity(QUICK_ITEM)));
  const _PetTrainingExperienceCfg* row =
      CConfig::sharedConfig()->getPetTrainingExperienceCfg(static_cast<unsigned>(std::max(0, sprite->level)));
  if (!row) CItemLook::logMissingRow("PetTrainingExperience", sprite->level, "CTrainLayer::updateTrainItemHave", "level");
  if (!m_lTrainInfoRunes) return;
  char line[160];
  // A level without a row is logged and shown with a cost of 0, so the owned amount still appears.
  // A line too long for the buffer is cut, not overrun.
  std::snprintf(line, sizeof line, "%s x %d / %d", CConfig::sharedConfig()->getString("runes").c_str(),
                row ? row->runeCost : 0, model->getItemQuantity(RUNE_ITEM));
  m_lTrainInfoRunes->setString(line);
}

// ---- menus and the guide ----

void CTrainLayer::setMenuEnable(bool enable) {
  // The hub's menus follow this tab's, so a panel opened here also blocks switching from outside.
  // Under a parent that is no hub, just the tab's own menus change.
  if (auto* hub = dynamic_cast<IResearchHub*>(getParent())) hub->setMenuEnable(enable);
  if (m_mMenu) m_mMenu->setEnabled(enable);
  if (m_mSubMenu) m_mSubMenu->setEnabled(enable);
  if (m_spriteInfoLayer) m_spriteInfoLayer->setMenuEnable(enable);
}

void CTrainLayer::updateRageSkill(const std::string& name) {
  if (m_spriteInfoLayer) m_spriteInfoLayer->updateRageSkill(name);
}

CGuideSign* CTrainLayer::getGuideSign() {
  // Made on first use and then kept. If creation fails the member stays null, so the next call
  // tries again.
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (!m_pGuideSign) return nullptr;
    addChild(m_pGuideSign, kGuideZ);
    m_pGuideSign->park();
  }
  return m_pGuideSign;
}

void CTrainLayer::moveSign(eng::Node* onto) {
  CGuideSign* sign = getGuideSign();
  if (sign && onto) sign->setPosition(onto->getPosition());
}

// Applies the stored guide step to the menus and does nothing outside this guide. Step 1 leads to
// the first column, 4 to the strengthen button, 5 to the fast button, and 6 ends the guide. Steps
// without a case, such as the 2 set while the chooser opens, leave menus and sign as they are.
void CTrainLayer::updateGuideState() {
  if (guideId() != kTrainGuide) return;
  switch (guideStep()) {
    case 1:
      if (m_mMenu) m_mMenu->setEnabled(true);
      if (m_mSubMenu) m_mSubMenu->setEnabled(false);
      CTools::enableMenuItemExcept(m_mMenu, columnButton(0), false);
      moveSign(columnButton(0));
      break;
    case 4:
    case 5: {
      eng::MenuItemImage* only = guideStep() == 4 ? m_mStrengthenTrain : m_mFastTrain;
      if (m_mMenu) m_mMenu->setEnabled(false);
      if (m_mSubMenu) m_mSubMenu->setEnabled(true);
      CTools::enableMenuItemExcept(m_mSubMenu, only, false);
      moveSign(only);
      break;
    }
    case 6:
      CTools::finishGuide(kTrainGuide);
      // With the id cleared, later calls return at the first check, so the ending does not run
      // twice.
      rt()->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
      rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
      // Both menus stay off for the second in which the closing prompt is up, until
      // cfDelayBack2Home leaves the scene.
      if (m_mMenu) m_mMenu->setEnabled(false);
      if (m_mSubMenu) m_mSubMenu->setEnabled(false);
      CGuidePromptLayer::guidePrompt(CConfig::sharedConfig()->getString("guidePetTrainEnd"));
      scheduleOnce(ENG_SEL(CTrainLayer::cfDelayBack2Home), 1.0f);
      break;
    default:
      break;
  }
}

void CTrainLayer::cfDelayBack2Home(float) { eng::Director::get()->popScene(); }

// ---- the scene-file hooks ----

void CTrainLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  if (!m_spriteInfoLayer || !m_spriteInfoLayer->isWellFormed()) {
    if (!m_spriteInfoLayer) eng::log("CTrainLayer::onNodeLoaded  no m_spriteInfoLayer");
    markMalformed();
    return;
  }
  // The sheets must be in the frame cache before buildColumnNodes, which makes the badges by frame
  // name.
  eng::FrameCache::get()->addSheet(kSheet);
  eng::FrameCache::get()->addSheet(CSpriteInfoLayer::SHEET);
  // Saved before the first refresh, because setColumns may move the level lock and later needs the
  // scene file's position to put it back.
  if (m_m30Open) m_ptLevelLock = m_m30Open->getPosition();
  if (m_trainInfoLayer) m_trainInfoLayer->setVisible(false);
  if (m_tipsLayer) m_tipsLayer->setVisible(true);
  buildColumnNodes();
  // The destructor takes this registration back, so the model does not keep a pointer to a deleted
  // tab.
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  onUpdateTrainSprite();
}

void CTrainLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  updateGuideState();
  CTools::scaleChild(this);
  // A hidden tab entering again under the hub leaves the observer to the tab shown.
  if (isVisible()) CProtocolClient::sharedProtocolClient()->setObserver(this);
  // The owned amounts may have changed while the tab was off the stage, so the lines are written
  // again on each entry.
  updateTrainItemHave();
}

void CTrainLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Lets go of the observer role only while holding it; otherwise leaving would cut off another
  // receiver that has taken over.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

void CTrainLayer::helpCallback(eng::Ref*) { eng::log("train layer help"); }

CTrainLayer::Callbacks CTrainLayer::callbacks() {
  return {ENG_SEL(CTrainLayer::addTrainCallback),     ENG_SEL(CTrainLayer::openColumn30Callback),
          ENG_SEL(CTrainLayer::openColumnCallback),   ENG_SEL(CTrainLayer::fastTrainCallback),
          ENG_SEL(CTrainLayer::strengthenTrainCallback), ENG_SEL(CTrainLayer::restCallback),
          ENG_SEL(CTrainLayer::helpCallback)};
}

void CTrainLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  // Binds the four buttons by index, so column 0 is the first name in kColumnMembers. The order
  // here has to agree with the tags that addTrainCallback reads from the buttons.
  for (size_t c = 0; c < COLUMN_COUNT; ++c) binder.bind(kColumnMembers[c], m_arrColumns[c], __LINE__);
  binder.bind("m_m30Open", m_m30Open, __LINE__);
  binder.bind("m_mVcoinOpen1", m_mVcoinOpen1, __LINE__);
  binder.bind("m_mVcoinOpen2", m_mVcoinOpen2, __LINE__);
  binder.bind("m_trainInfoLayer", m_trainInfoLayer, __LINE__);
  binder.bind("m_lTrainInfoCrystal", m_lTrainInfoCrystal, __LINE__);
  binder.bind("m_lTrainInfoRunes", m_lTrainInfoRunes, __LINE__);
  binder.bind("m_mSubMenu", m_mSubMenu, __LINE__);
  binder.bind("m_mFastTrain", m_mFastTrain, __LINE__);
  binder.bind("m_mStrengthenTrain", m_mStrengthenTrain, __LINE__);
  binder.bind("m_mRest", m_mRest, __LINE__);
  binder.bind("m_lFastTrainLabel", m_lFastTrainLabel, __LINE__);
  binder.bind("m_lStrengthenTrainLabel", m_lStrengthenTrainLabel, __LINE__);
  binder.bind("m_lRestLabel", m_lRestLabel, __LINE__);
  binder.bind("m_lTerminateTime", m_lTerminateTime, __LINE__);
  binder.bind("m_tipsLayer", m_tipsLayer, __LINE__);
  binder.bind("m_spriteInfoLayer", m_spriteInfoLayer, __LINE__);
}
