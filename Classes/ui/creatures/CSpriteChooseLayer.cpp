// The creature chooser: filling and paging the strip, picking a creature for a training or an
// experience item, the confirmation, the answers and handing the observer back on closing.
#include "CSpriteChooseLayer.h"

#include <algorithm>
#include <string>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CMySpriteButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteLook.h"
#include "CStatMath.h"
#include "CTools.h"
#include "ITrainChooserOwner.h"

namespace pb = com::brisvale::vesko::zav::protocol;

const eng::Point CSpriteChooseLayer::VIEW_POS(35, 120);

namespace {
// The guide this chooser takes part in. guideAt compares it with the guide that is running.
const int kTrainGuide = 4;
const eng::Point kGuideSignPos(70, 140);
// Both arrows page with these measures. Six cells of 66 take 396, which fits the 410 wide view.
const CStripPaging kPaging{CSpriteChooseLayer::CELL_WIDTH, CSpriteChooseLayer::CELLS_SHOWN};

struct ExperienceItem {
  int itemId;
  int experience;
};
// The item ids that give experience, with the amount each gives. An id missing here counts as no
// experience item, so useSuccess changes nothing for it.
const ExperienceItem kExperienceItems[] = {{2, 500}, {3, 900}, {28, 2000}};

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
// True when this guide is running and stands at exactly the given step. Here the steps go 2 (pick
// a creature), 3 (picked), 4 (the training was accepted).
bool guideAt(int step) {
  return rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kTrainGuide && rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) == step;
}
using uikit::text;
using uikit::tips;
std::string itemName(int itemId) { return CItemLook::nameOf(CConstants::ITEM_TYPE_GOODS, itemId); }
// Falls back to a general text when the species has no row, so messages can still be built. The
// caller's name is handed on to petRow.
std::string speciesName(const _SpriteInfo& sprite, const char* caller) {
  const _PetDataCfg* row = CSpriteLook::petRow(sprite.creatureId, caller);
  return row ? row->name : text("unknownSprite");
}
}  // namespace

// The 0 for unlisted items doubles as a test: pickForItem applies the level limit, and useSuccess
// gives experience, when the result is above 0.
int CSpriteChooseLayer::itemExperience(int itemId) {
  for (const ExperienceItem& item : kExperienceItems)
    if (item.itemId == itemId) return item.experience;
  return 0;
}

CSpriteChooseLayer::~CSpriteChooseLayer() {
  // The model is asked for with existing() and checked, since it may already be gone when the
  // chooser is destroyed.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

// A cell holds both a list index and a creature pointer, and both must still agree with the
// player's list. If the cell says index 3 but another creature now stands at 3, the result is -1
// and no request goes out.
int CSpriteChooseLayer::chosenIndex() const {
  const _PlayerInfo* me = CPbModel::sharedPbModel()->player();
  if (!me || !m_pChosen || !m_pChosen->getSpriteInfo()) return -1;
  const int index = m_pChosen->getSpriteIndex();
  if (index < 0 || index >= static_cast<int>(me->sprites.size())) return -1;
  return me->sprites[static_cast<size_t>(index)] == m_pChosen->getSpriteInfo() ? index : -1;
}

// ---- the strip ----

void CSpriteChooseLayer::updateSpriteLayer(int purpose, int first, int second) {
  // Any value other than the item purpose is taken as training, so m_ePurpose holds one of the two
  // known values.
  m_ePurpose = purpose == CHOOSE_ITEM_USE_SPRITE ? CHOOSE_ITEM_USE_SPRITE : CHOOSE_TRAINING_SPRITE;
  m_iFirst = first;
  m_iSecond = second;
  const _PlayerInfo* me = CPbModel::sharedPbModel()->player();
  // The container is made once and reused. buildStrip puts it into the scroll view on the first
  // fill.
  if (!m_pContainer) m_pContainer = eng::Layer::create();
  m_pContainer->removeAllChildrenWithCleanup(true);
  // The cells and the choice are plain pointers to the children just removed, so they must be
  // emptied in the same step.
  m_vecCells.clear();
  m_pChosen = nullptr;
  // The index i is the creature's place in the player's list, not its place in the strip. If
  // creature 0 is in training, creature 1 gets the first cell at x 0 but keeps index 1, the number
  // requests use. Without a player the strip stays empty.
  for (size_t i = 0; me && i < me->sprites.size(); ++i) {
    _SpriteInfo* sprite = me->sprites[i];
    if (!sprite || (m_ePurpose == CHOOSE_TRAINING_SPRITE && sprite->inTraining)) continue;
    if (static_cast<int>(m_vecCells.size()) >= CELLS_MAX) {
      eng::log("CSpriteChooseLayer::updateSpriteLayer  more than %d creatures, the rest not shown", CELLS_MAX);
      break;
    }
    // The cell is given i so that a pick can be traced back to the player's list, while its
    // position and file id below come from the number of cells so far.
    CMySpriteButtonLayer* cell = CMySpriteButtonLayer::layer(this, true, sprite, static_cast<int>(i));
    if (!cell) continue;
    cell->setPosition(eng::Point(CELL_WIDTH * static_cast<float>(m_vecCells.size()), CELL_Y));
    cell->getButton()->setFileId("choose" + std::to_string(m_vecCells.size()));
    m_pContainer->addChild(cell);
    m_vecCells.push_back(cell);
  }
  // A refilled strip stands at its start, so the right arrow is off. The left one is on if cells
  // lie outside the view: six cells make 396 and leave it off, seven make 462 and exceed 410.
  if (m_mRight) m_mRight->setEnabled(false);
  int width = static_cast<int>(CELL_WIDTH) * static_cast<int>(m_vecCells.size());
  if (m_mLeft) m_mLeft->setEnabled(width > VIEW_WIDTH);
  // Even a short or empty strip is made as wide as the view.
  width = std::max(width, static_cast<int>(VIEW_WIDTH));
  buildStrip(width);
  // Comes last because it locks and unlocks the cells, which have just been replaced.
  applyGuide();
}

// Sizes the container on each fill but makes the scroll view on the first one. Putting the
// container back to (0, 0) matches the arrow states updateSpriteLayer has set for a strip at its
// start.
void CSpriteChooseLayer::buildStrip(int width) {
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pContainer->setContentSize(eng::Size(static_cast<float>(width), STRIP_HEIGHT));
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pContainer);
    m_pScrollView->setContentOffset(eng::Point(0, 0), false);
    m_pScrollView->setDirection(eng::ScrollDirection::Horizontal);
    m_pScrollView->setPosition(VIEW_POS);
    addChild(m_pScrollView);
  }
  m_pScrollView->setContentSize(eng::Size(static_cast<float>(width), VIEW_HEIGHT));
}

void CSpriteChooseLayer::leftCallback(eng::Ref*) {
  // The number of cells shown is passed, not the number of creatures, as some creatures may have
  // been left out.
  kPaging.pageLeft(m_pScrollView, m_mLeft, m_mRight, static_cast<int>(m_vecCells.size()));
}

void CSpriteChooseLayer::rightCallback(eng::Ref*) {
  kPaging.pageRight(m_pScrollView, m_mLeft, m_mRight, static_cast<int>(m_vecCells.size()));
}

// Locks or unlocks the menu, the cells and scrolling together. The spinner's callback also comes
// here, so code that unlocks by hand first checks that no spinner is shown.
void CSpriteChooseLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  for (CMySpriteButtonLayer* cell : m_vecCells) cell->setMenuEnable(enable);
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}

// ---- picking ----

void CSpriteChooseLayer::onSpriteSelected(CMySpriteButtonLayer* cell) {
  // The pointer is looked up among the current cells before it is used, so a cell from an earlier
  // fill is ignored without being read.
  if (!cell || std::find(m_vecCells.begin(), m_vecCells.end(), cell) == m_vecCells.end()) return;
  if (!cell->getSpriteInfo() || cell->getSpriteIndex() == -1) return;
  if (m_ePurpose == CHOOSE_TRAINING_SPRITE)
    pickForTraining(cell);
  else
    pickForItem(cell);
}

// Tests the level first, then the day's count, then whether the cell still matches the list. A
// pick that passes goes straight to the request, without a confirmation.
void CSpriteChooseLayer::pickForTraining(CMySpriteButtonLayer* cell) {
  // The guide moves on with the pick itself, before the tests below. update() expects step 3 when
  // the answer comes.
  if (guideAt(2)) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 3);
  m_pChosen = cell;
  const _SpriteInfo& sprite = *cell->getSpriteInfo();
  // Level 69 still passes; level 70 gets the dialog.
  if (sprite.level > LEVEL_MAX) {
    if (!m_pDialog) openDialog(text("spriteFullLevelTrain"), false);
    return;
  }
  // The count holds trainings already started today: with 4 a fifth may start, with 5 the pick
  // ends in a message.
  if (sprite.dailyTrainingCount >= DAILY_TRAININGS) return tips(text("spriteTrainBasicLimit"));
  // The request is sent from the callback with the place handed to it, not with the index read
  // here, because the list may change in between.
  const int index = chosenIndex();
  if (index >= 0 && beginRequest())
    m_wait.run({CCreaturePick::at(index)}, [this](const CPlaceWait::Places& places) { sendTraining(places[0]); });
}

void CSpriteChooseLayer::sendTraining(int index) {
  // Asked again although pickForTraining already did: the callback may run later, when a spinner
  // is up or no ticket is free.
  if (beginRequest())
    keepRequest(CProtocolClient::sharedProtocolClient()->spriteTrainManage(index, pb::BASIC_TRAINING),
                {Ask::TRAIN, index, 0});
}

// Works like pickForTraining but ends in a confirmation. The request is sent from
// usePropsOkCallback, which reads m_pChosen again.
void CSpriteChooseLayer::pickForItem(CMySpriteButtonLayer* cell) {
  m_pChosen = cell;
  const _SpriteInfo& sprite = *cell->getSpriteInfo();
  // The level limit holds for experience items alone; an item that gives 0 goes on to the quantity
  // test.
  if (itemExperience(m_iSecond) > 0 && sprite.level > LEVEL_MAX) {
    if (!m_pDialog) openDialog(text("spriteFullLevel"), false);
    return;
  }
  if (CPbModel::sharedPbModel()->getItemQuantity(m_iSecond) <= 0)
    return tips(CTools::formatString("lack", itemName(m_iSecond)));
  // One dialog at a time, and none while an answer is awaited.
  if (m_pDialog || m_popups.spinnerShown()) return;
  openDialog(CTools::formatString("usepropsconfirm", speciesName(sprite, "CSpriteChooseLayer::onSpriteSelected"),
                                  itemName(m_iSecond)),
             true);
}

// With confirm false both buttons just close the dialog, which makes it a plain notice.
void CSpriteChooseLayer::openDialog(const std::string& message, bool confirm) {
  const eng::MenuHandler close = eng::MenuHandler::bind(this, ENG_SEL(CSpriteChooseLayer::usePropsCloseCallback));
  const eng::MenuHandler ok =
      confirm ? eng::MenuHandler::bind(this, ENG_SEL(CSpriteChooseLayer::usePropsOkCallback)) : close;
  m_pDialog = CDialogLayer::open(this, message, close, ok);
  // The chooser is locked only if the dialog exists, because its buttons are what unlock it again.
  if (m_pDialog) setMenuEnable(false);
}

void CSpriteChooseLayer::closeDialog() {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  // The pointer must be cleared, as the pick methods take a set pointer to mean that a dialog is
  // open.
  m_pDialog = nullptr;
}

void CSpriteChooseLayer::usePropsCloseCallback(eng::Ref*) {
  closeDialog();
  // If a spinner is up the menus stay locked until it is removed.
  setMenuEnable(!m_popups.spinnerShown());
}

void CSpriteChooseLayer::usePropsOkCallback(eng::Ref*) {
  closeDialog();
  // Checked again because the player's list may have changed while the dialog was open.
  const int index = chosenIndex();
  if (index >= 0 && beginRequest()) {
    // Copied so that the request keeps the item confirmed here, even if a refill changes m_iSecond
    // before the callback runs.
    const int itemId = m_iSecond;
    m_wait.run({CCreaturePick::at(index)},
               [this, itemId](const CPlaceWait::Places& places) { sendItemUse(places[0], itemId); });
  }
  // Unlocks when nothing was sent, for instance with index -1, and keeps the lock when a spinner
  // is up.
  setMenuEnable(!m_popups.spinnerShown());
}

void CSpriteChooseLayer::sendItemUse(int index, int itemId) {
  if (!beginRequest()) return;
  // The parent is a bag only when the chooser was opened from one, so the cast may give null.
  if (auto* bag = dynamic_cast<IItemBag*>(getParent())) bag->updateScrollviewState();
  // One item is used per request, matching the single item useSuccess takes off.
  keepRequest(CProtocolClient::sharedProtocolClient()->propManage(pb::USE_COMMODITY, itemId, 1, index),
              {Ask::USE, index, itemId});
}

// ---- requests and answers ----

bool CSpriteChooseLayer::beginRequest() {
  // One request at a time: a visible spinner blocks the next one, and there must be room for
  // another ticket.
  return !m_popups.spinnerShown() && CRequestTickets<Pending>::roomFor("CSpriteChooseLayer");
}

bool CSpriteChooseLayer::keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending) {
  // The spinner is shown only for a kept request. Without an entry no answer could be matched, and
  // finish would never remove the spinner.
  if (!m_pending.keep(ticket, pending)) return false;
  m_popups.showSpinner();
  return true;
}

// Filters the answers and queues them; the work is done in cfUpdate, scheduled for later. That
// keeps the chooser from being removed in the middle of the connection's call to its observer.
void CSpriteChooseLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  if (payloadType != pb::SPRITE_TRAINING_BASIC_RESPONSE && payloadType != pb::COMMODITY_USAGE_RESPONSE &&
      payloadType != pb::BAD_REQUEST_RESPONSE)
    return;
  eng::log("CSpriteChooseLayer::update  reply %d, code %d", payloadType, code);
  if (payloadType == pb::SPRITE_TRAINING_BASIC_RESPONSE && code == pb::OK && guideAt(3))
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 4);
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CSpriteChooseLayer::cfUpdate), 0);
}

void CSpriteChooseLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
}

void CSpriteChooseLayer::cfUpdate(float) {
  // Several answers may have come in before this runs, so the whole queue is emptied.
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

void CSpriteChooseLayer::finish(const CReplyInbox::Reply& reply) {
  // Only the answer to a request still waited for (its ticket) does what was asked.
  const Pending* asked = m_pending.find(reply.ticket);
  // The type must fit what was asked, while a bad request answer fits either kind. A training
  // answer carrying the ticket of an item use is logged and dropped, and the item use stays
  // pending.
  const bool answers =
      asked && ((reply.payloadType == pb::SPRITE_TRAINING_BASIC_RESPONSE && asked->ask == Ask::TRAIN) ||
                (reply.payloadType == pb::COMMODITY_USAGE_RESPONSE && asked->ask == Ask::USE) ||
                reply.payloadType == pb::BAD_REQUEST_RESPONSE);
  if (!answers) {
    eng::log("CSpriteChooseLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
    return;
  }
  // Copied out, because take() removes the entry that asked points to.
  const Pending pending = *m_pending.take(reply.ticket);
  if (m_popups.spinnerShown())
    m_popups.removeSpinner();
  else
    setMenuEnable(true);
  // A refusal shows nothing and leaves the chooser as it was.
  if (reply.payloadType == pb::BAD_REQUEST_RESPONSE || reply.code != pb::OK) return;
  if (pending.ask == Ask::TRAIN)
    trainSuccess(pending);
  else
    useSuccess(pending);
}

// Applies the accepted training to the local record, then tells the opener and closes. A missing
// player or an index out of range skips the record, but the chooser still closes.
void CSpriteChooseLayer::trainSuccess(const Pending& pending) {
  _PlayerInfo* me = CPbModel::sharedPbModel()->player();
  if (me && pending.spriteIndex >= 0 && pending.spriteIndex < static_cast<int>(me->sprites.size())) {
    if (_SpriteInfo* sprite = me->sprites[static_cast<size_t>(pending.spriteIndex)]) {
      sprite->inTraining = true;
      sprite->remainTrainingTime = TRAINING_MS;
      // The time of receipt is stored next to the remaining time, so the time left can be worked
      // out from the two. The monotonic clock does not jump when the device's date is changed.
      sprite->receiveTime = CPbModel::monotonicMillisecondNow();
      sprite->dailyTrainingCount = statmath::addSaturated(sprite->dailyTrainingCount, 1);
    }
  }
  // The record is already changed here, so the opener's refresh shows the creature in training.
  // The parent must be used before the chooser is removed from it.
  if (auto* train = dynamic_cast<ITrainChooserOwner*>(getParent())) {
    train->returnFromSpriteChoose();
    train->onUpdateTrainSprite();
    train->setMenuEnable(true);
  }
  removeFromParentAndCleanup(true);
}

// Unlike a training, a used item leaves the chooser open, so that another can be given. The strip
// is refilled from the changed record, which also clears the choice.
void CSpriteChooseLayer::useSuccess(const Pending& pending) {
  CPbModel* model = CPbModel::sharedPbModel();
  _PlayerInfo* me = model->player();
  const int experience = itemExperience(pending.itemId);
  _SpriteInfo* sprite = me && pending.spriteIndex >= 0 && pending.spriteIndex < static_cast<int>(me->sprites.size())
                            ? me->sprites[static_cast<size_t>(pending.spriteIndex)]
                            : nullptr;
  if (experience > 0 && sprite) {
    sprite->exp = statmath::addSaturated(sprite->exp, experience);
    // Must follow the line above, so that the level is worked out from the new experience. With
    // item 3, a creature at 100 goes in with 1000.
    CTools::calcPetLevel(sprite);
    tips(CTools::formatString("spriteUseCommoditySuccess", speciesName(*sprite, "CSpriteChooseLayer::cfUseItemSuccess"),
                              itemName(pending.itemId), experience));
    // Taken off before the bag is refreshed, so the bag shows the new quantity.
    model->subItem(pending.itemId, 1);
    if (auto* bag = dynamic_cast<IItemBag*>(getParent())) {
      bag->updateItemsLayer();
      bag->setMenuEnable(false);  // the chooser still covers it
    }
  }
  updateSpriteLayer(m_ePurpose, m_iFirst, m_iSecond);
}

void CSpriteChooseLayer::onPlayerRecordReplaced() {
  // Every cell pointed into the old record: the strip is built again and nothing asked is kept.
  m_pending.giveUp();
  // The dialog asked about a creature of the old record, so it goes too.
  closeDialog();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  updateSpriteLayer(m_ePurpose, m_iFirst, m_iSecond);
  setMenuEnable(true);
}

// ---- closing, the guide and the scene-file hooks ----

void CSpriteChooseLayer::closeCallback(eng::Ref*) { close(); }

// The two openers are released differently. The bag gets the observer back here; for a training
// owner this method leaves it alone, and onExit clears it if it is still the chooser.
void CSpriteChooseLayer::close() {
  eng::Node* parent = getParent();
  if (auto* train = dynamic_cast<ITrainChooserOwner*>(parent)) {
    train->returnFromSpriteChoose();
    train->setMenuEnable(true);
  } else if (auto* bag = dynamic_cast<IItemBag*>(parent)) {
    bag->setMenuEnable(true);
    bag->updateItemsLayer();
    // Set before the removal: onExit then finds another observer and leaves it in place.
    CProtocolClient::sharedProtocolClient()->setObserver(dynamic_cast<IObserver*>(parent));
  }
  removeFromParentAndCleanup(true);
}

// Runs after a fill and again on entering, because the parent that owns the sign can be found only
// once the chooser is attached to it.
void CSpriteChooseLayer::applyGuide() {
  if (!guideAt(2)) return;
  // Everything is locked first and then the first cell alone is opened, so the guide leaves one
  // creature to pick.
  setMenuEnable(false);
  if (!m_vecCells.empty()) m_vecCells.front()->setMenuEnable(true);
  auto* train = dynamic_cast<ITrainChooserOwner*>(getParent());
  if (CGuideSign* sign = train ? train->getGuideSign() : nullptr) sign->setPosition(kGuideSignPos);
}

void CSpriteChooseLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  applyGuide();
  CTools::scaleChild(this);
}

void CSpriteChooseLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Clears the observer only while it is still this chooser, so one set by close() survives.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

void CSpriteChooseLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // A layer that did not load properly is neither registered nor made the observer. The destructor
  // undoes the registration.
  if (!isWellFormed()) return;
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

CSpriteChooseLayer::Callbacks CSpriteChooseLayer::callbacks() {
  return {ENG_SEL(CSpriteChooseLayer::leftCallback), ENG_SEL(CSpriteChooseLayer::rightCallback),
          ENG_SEL(CSpriteChooseLayer::closeCallback)};
}

void CSpriteChooseLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mLeft", m_mLeft, __LINE__);
  binder.bind("m_mRight", m_mRight, __LINE__);
}
