// The training tab's actions: quick training, hard training, rest, the column locks and their
// dialogs, the buy dialog that leads to the shop, and the answers to those requests.
#include <algorithm>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CItemLook.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteInfoLayer.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CTrainLayer.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// The guide id that guideAt looks for; with another value in RT_GUIDE_ID the guide parts of
// quickSuccess and hardSuccess are skipped.
const int kTrainGuide = 4;

using uikit::text;
using uikit::tips;

// The level is raised to at least 0 before the cast, because a negative one would turn into a huge
// unsigned key: -1 asks for row 0. A missing row is logged with the level as it stood and comes
// back as null, so each caller has to decide what to do without it.
const _PetTrainingExperienceCfg* trainingRow(const _SpriteInfo& sprite, const char* caller) {
  const _PetTrainingExperienceCfg* row =
      CConfig::sharedConfig()->getPetTrainingExperienceCfg(static_cast<unsigned>(std::max(0, sprite.level)));
  if (!row) CItemLook::logMissingRow("PetTrainingExperience", sprite.level, caller, "level");
  return row;
}

// Moves the guide on when it stands at the step.
bool guideAt(int step) {
  // Only reads the two guide values; the caller that gets true writes the next step itself.
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  return rt->getDataInt(CRunTimeData::RT_GUIDE_ID) == kTrainGuide && rt->getDataInt(CRunTimeData::RT_GUIDE_STEP) == step;
}
}  // namespace

// ---- the three actions ----

void CTrainLayer::fastTrainCallback(eng::Ref*) {
  if (m_iSelectedColumn < 0 || !spriteAt(m_iSelectedSprite)) return;
  if (CPbModel::sharedPbModel()->getItemQuantity(QUICK_ITEM) >= 1) {
    // No crystal is taken here: quickSuccess subtracts it once the server has agreed, so a refusal
    // leaves the count as it was.
    sendTraining(Ask::QUICK);
  } else if (!m_pBuyDialog) {
    // Opened only while no buy dialog is up, since a second one would overwrite the pointer that
    // closeDialog needs to remove the first.
    openBuyDialog("lackElapseCrystal");
  }
}

void CTrainLayer::strengthenTrainCallback(eng::Ref*) {
  const _SpriteInfo* sprite = spriteAt(m_iSelectedSprite);
  if (m_iSelectedColumn < 0 || !sprite) return;
  const _PetTrainingExperienceCfg* row = trainingRow(*sprite, "CTrainLayer::strengthenTrainCallback");
  // Without its level's row the runes it costs are not known: nothing is asked.
  if (!row) return tips(text("spriteTrainStrenFail"));
  // The cost belongs to the creature's present level, so the same press may ask for a different
  // number of runes after a level gained.
  if (CPbModel::sharedPbModel()->getItemQuantity(RUNE_ITEM) >= row->runeCost) {
    // Level 69 still trains; 70 is the first level that is turned away.
    if (sprite->level > LEVEL_MAX) return tips(text("spriteFullLevelStrengthen"));
    sendTraining(Ask::HARD);
  } else if (!m_pBuyDialog) {
    openBuyDialog("lackrunes");
  }
}

void CTrainLayer::restCallback(eng::Ref*) {
  if (m_iSelectedColumn < 0 || !spriteAt(m_iSelectedSprite)) return;
  sendTraining(Ask::REST);
}

// Column and action are captured by value because the places may come in step only later, when the
// player could have selected another column. The creature is named by its place, and the index
// handed back is used both for the message and for the Pending, so the answer changes the creature
// that was asked about.
void CTrainLayer::sendTraining(Ask ask) {
  if (!beginRequest()) return;
  const int column = m_iSelectedColumn;
  m_wait.run({CCreaturePick::at(m_iSelectedSprite)}, [this, ask, column](const CPlaceWait::Places& places) {
    // Indexed by Ask, so the order has to follow QUICK, HARD, REST. EXPAND has no entry here and
    // must not be passed to sendTraining, as it would read past the end.
    static const pb::PBTrainingOperation kOperations[] = {pb::QUICK_TRAINING, pb::HARD_TRAINING, pb::REST};
    const int index = places[0];
    // Checked a second time because the creature may have gone, or another request started,
    // between the press and this call.
    if (!spriteAt(index) || !beginRequest()) return;
    keepRequest(CProtocolClient::sharedProtocolClient()->spriteTrainManage(index, kOperations[static_cast<int>(ask)]),
                {ask, index, column, 0});
  });
}

// ---- the buy dialog ----

void CTrainLayer::openBuyDialog(const char* key) {
  m_pBuyDialog = CDialogLayer::open(this, text(key), eng::MenuHandler::bind(this, ENG_SEL(CTrainLayer::btDialogCloseCallback)),
                                    eng::MenuHandler::bind(this, ENG_SEL(CTrainLayer::btDialogOkCallback)));
}

// Takes the member by reference so that it is cleared along with the node: the open callbacks test
// these pointers, and one left behind would point to a freed dialog and keep a new one from
// opening. A null pointer is fine.
void CTrainLayer::closeDialog(CDialogLayer*& dialog) {
  if (dialog) dialog->removeFromParentAndCleanup(true);
  dialog = nullptr;
}

void CTrainLayer::btDialogOkCallback(eng::Ref*) {
  // Menus and dialog are put right before the shop is opened, so the tab is usable when the player
  // comes back to it.
  setMenuEnable(true);
  closeDialog(m_pBuyDialog);
  CUiKit::pushFeature("CTrainLayer::btDialogOkCallback", SHOP_CCBI, CUiKit::loadersFor({"CShopLayer"}));
}

void CTrainLayer::btDialogCloseCallback(eng::Ref*) {
  setMenuEnable(true);
  closeDialog(m_pBuyDialog);
}

// ---- opening columns ----

void CTrainLayer::openColumn30Callback(eng::Ref*) {
  if (m_pColumnDialog) return;
  setMenuEnable(false);
  // Only a close handler is given: this dialog tells the player about the level and has nothing to
  // confirm.
  m_pColumnDialog = CDialogLayer::open(this, text("open30TrainColumn"),
                                       eng::MenuHandler::bind(this, ENG_SEL(CTrainLayer::ocDialogCloseCallback)));
  // Without a dialog there is no close button to bring the menus back, so they are freed here.
  if (!m_pColumnDialog) setMenuEnable(true);
}

void CTrainLayer::openColumnCallback(eng::Ref*) {
  const _PlayerInfo* me = player();
  if (!me || m_pColumnDialog) return;
  const Offer offer = columnOffer(me->trainingSpriteCapacity, me->level);
  // A price of 0 means the table has no offer for this capacity and level, so no dialog opens and
  // the menus stay as they are.
  if (offer.price <= 0) return;
  // Kept for offerPrice(); ocDialogOkCallback works the price out again instead of reading it.
  m_offer = offer;
  setMenuEnable(false);
  m_pColumnDialog = CDialogLayer::open(this, CTools::formatString("opentraincolumn", offer.price, text(offer.wordKey)),
                                       eng::MenuHandler::bind(this, ENG_SEL(CTrainLayer::ocDialogCloseCallback)),
                                       eng::MenuHandler::bind(this, ENG_SEL(CTrainLayer::ocDialogOkCallback)));
  if (!m_pColumnDialog) setMenuEnable(true);
}

void CTrainLayer::ocDialogOkCallback(eng::Ref*) {
  const _PlayerInfo* me = player();
  if (!me) return;
  // The price is the table's for the state now; a state the table does not cover is asked of
  // the server all the same, and the answer's ingots come from the player's record afterwards.
  const int price = columnOffer(me->trainingSpriteCapacity, me->level).price;
  if (me->ingots < price) return tips(text("vcoinlack"));
  // The dialog stays up while the request is out, and finish closes it when the answer comes.
  // Creature and column are -1 because an expansion concerns neither.
  if (beginRequest())
    keepRequest(CProtocolClient::sharedProtocolClient()->columnExpand(pb::EXPAND_SPRITE_TRAINING),
                {Ask::EXPAND, -1, -1, price});
}

void CTrainLayer::ocDialogCloseCallback(eng::Ref*) {
  closeDialog(m_pColumnDialog);
  // If a request is still out, closing the dialog must not free the menus early; endRequest does
  // that when the answer arrives.
  setMenuEnable(!m_popups.spinnerShown());
}

// ---- requests and answers ----

bool CTrainLayer::beginRequest() {
  return !m_popups.spinnerShown() && CRequestTickets<Pending>::roomFor("CTrainLayer");
}

bool CTrainLayer::keepRequest(CRequestTickets<Pending>::Ticket ticket, const Pending& pending) {
  // The spinner goes up only for a request that was kept: for another one finish would find no
  // match, and nothing there would take the spinner down.
  if (!m_pending.keep(ticket, pending)) return false;
  m_popups.showSpinner();
  return true;
}

void CTrainLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // A bad request can answer any of the four asks, so it is let through and its ticket tells later
  // which one it belongs to.
  if (payloadType != pb::SPRITE_TRAINING_QUICK_RESPONSE && payloadType != pb::SPRITE_TRAINING_HARD_RESPONSE &&
      payloadType != pb::SPRITE_TRAINING_REST_RESPONSE && payloadType != pb::EXPAND_SPRITE_TRAINING_RESPONSE &&
      payloadType != pb::BAD_REQUEST_RESPONSE)
    return;
  // Only queued here; cfUpdate handles the whole inbox on the next tick, so several replies
  // arriving before it are dealt with in one run.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CTrainLayer::cfUpdate), 0);
}

void CTrainLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
}

void CTrainLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

// Matches a reply to its Pending and runs the method for that ask. The steps are ordered: the
// column dialog closes whatever the answer says, then the request ends, and only then does the
// success method change the game state.
void CTrainLayer::finish(const CReplyInbox::Reply& reply) {
  struct Answer {
    int payloadType;
    Ask ask;
    Finish ok;
  };
  static const Answer kAnswers[] = {
      {pb::SPRITE_TRAINING_QUICK_RESPONSE, Ask::QUICK, &CTrainLayer::quickSuccess},
      {pb::SPRITE_TRAINING_HARD_RESPONSE, Ask::HARD, &CTrainLayer::hardSuccess},
      {pb::SPRITE_TRAINING_REST_RESPONSE, Ask::REST, &CTrainLayer::restSuccess},
      {pb::EXPAND_SPRITE_TRAINING_RESPONSE, Ask::EXPAND, &CTrainLayer::expandSuccess},
  };
  // Only the answer to a request still waited for (its ticket) does what was asked.
  const auto completed = m_pending.complete(kAnswers, reply.ticket, reply.payloadType, reply.code,
                                            pb::BAD_REQUEST_RESPONSE, "CTrainLayer::cfUpdate");
  if (!completed) return;
  const Pending pending = completed->pending;
  const Answer* answer = completed->row;
  // A completed request without a table row is the server's bad request answer, which has no
  // success method to run.
  const bool badRequest = answer == nullptr;
  if (pending.ask == Ask::EXPAND) closeDialog(m_pColumnDialog);
  if (badRequest) return endRequest("badRequest");
  if (reply.code != pb::OK) return refused(pending);
  // Frees the menus before the success method, whose guide step may restrict them again. No toast
  // key is given because the success methods show their own.
  endRequest(nullptr);
  (this->*(answer->ok))(pending);
}

void CTrainLayer::endRequest(const char* toastKey) {
  // The spinner may already be gone when the answer comes; then the menus are freed directly.
  if (m_popups.spinnerShown())
    m_popups.removeSpinner();
  else
    setMenuEnable(true);
  if (toastKey) tips(text(toastKey));
}

void CTrainLayer::refused(const Pending& pending) {
  // Indexed by Ask: a new value there needs its text at the same position.
  static const char* const kFailKeys[] = {"spriteTrainFastFail", "spriteTrainStrenFail", "spriteRestFail",
                                          "spriteTrainExpandFail"};
  endRequest(kFailKeys[static_cast<int>(pending.ask)]);
}

void CTrainLayer::quickSuccess(const Pending& pending) {
  // The creature comes from the request, not from the present selection, which may have moved on
  // meanwhile.
  if (_SpriteInfo* sprite = spriteAt(pending.spriteIndex)) {
    // Without a row the experience is not added, but the training still ends below.
    if (const _PetTrainingExperienceCfg* row = trainingRow(*sprite, "CTrainLayer::cfFastTrainSuccess")) {
      sprite->exp = statmath::addSaturated(sprite->exp, row->trainExp);
      CTools::calcPetLevel(sprite);
    }
    sprite->inTraining = false;
    sprite->remainTrainingTime = 0;
  }
  // Runs after the creature's flag and time are cleared, as the columns are filled from the game
  // state.
  onUpdateTrainSprite();
  CPbModel::sharedPbModel()->subItem(QUICK_ITEM, 1);
  updateTrainItemHave();
  tips(text("spriteTrainFastSuccess"));
  if (auto* hub = dynamic_cast<IResearchHub*>(getParent())) hub->updateSprites(this);
  // The guide's look comes last, so that freeing the menus does not undo it.
  if (guideAt(5)) {
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 6);
    updateGuideState();
  }
}

// The creature stays in training: only its experience, perhaps its level, and the runes change.
// With no creature or no row none of these is touched, though the hub is still refreshed.
void CTrainLayer::hardSuccess(const Pending& pending) {
  _SpriteInfo* sprite = spriteAt(pending.spriteIndex);
  const _PetTrainingExperienceCfg* row = sprite ? trainingRow(*sprite, "CTrainLayer::cfStrengthenTrainSuccess") : nullptr;
  if (sprite && row) {
    sprite->exp = statmath::addSaturated(sprite->exp, row->strengthenExp);
    if (CTools::calcPetLevel(sprite)) onUpdateTrainSprite();
    tips(CTools::formatString("spriteTrainStrenSuccess", row->strengthenExp));
    // The detail panel is refreshed only if it shows the creature trained; otherwise it would
    // switch to one the player has not selected.
    if (m_spriteInfoLayer && pending.spriteIndex == m_iSelectedSprite)
      m_spriteInfoLayer->updateSpriteInfo(sprite, pending.spriteIndex);
    // The row was fetched before calcPetLevel ran, so the cost is that of the level before this
    // gain.
    CPbModel::sharedPbModel()->subItem(RUNE_ITEM, row->runeCost);
    updateTrainItemHave();
  }
  if (auto* hub = dynamic_cast<IResearchHub*>(getParent())) hub->updateSprites(this);
  if (guideAt(4)) {
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 5);
    updateGuideState();
  }
}

void CTrainLayer::restSuccess(const Pending& pending) {
  if (_SpriteInfo* sprite = spriteAt(pending.spriteIndex)) {
    // Rest gives no experience; flag and remaining time are cleared together so that the columns
    // no longer count the creature as training.
    sprite->inTraining = false;
    sprite->remainTrainingTime = 0;
  }
  onUpdateTrainSprite();
  tips(text("spriteRestSuccess"));
}

void CTrainLayer::expandSuccess(const Pending& pending) {
  tips(text("spriteTrainExpandSuccess"));
  if (_PlayerInfo* me = player()) {
    if (pending.price > 0) {
      // Held at 0 in case the ingots fell after the check: 30 left and a price of 50 would give
      // -20, which is stored as 0.
      me->ingots = std::max(0, statmath::addSaturated(me->ingots, -pending.price));
    } else {
      // The price the server took is not in the table: its record says what is left.
      CProtocolClient::sharedProtocolClient()->playerManage(false, me->playerId, 0);
    }
    // Never goes above the four columns the tab has: 3 becomes 4, and 4 stays 4.
    me->trainingSpriteCapacity = std::min(COLUMN_COUNT, statmath::addSaturated(me->trainingSpriteCapacity, 1));
  }
  onUpdateTrainSprite();
}

void CTrainLayer::onPlayerRecordReplaced() {
  // The columns named creatures of the old record: what was asked of it is given up.
  m_pending.giveUp();
  closeDialog(m_pBuyDialog);
  closeDialog(m_pColumnDialog);
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  unschedule(ENG_SEL(CTrainLayer::updateTrainTime));
  // The index pointed into the old record's list, where the same number may now mean another
  // creature, so it is dropped before the columns are filled again.
  m_iSelectedSprite = -1;
  onUpdateTrainSprite();
  // An open chooser keeps the tab locked until it closes.
  for (eng::Node* child : getChildren())
    if (dynamic_cast<ISpriteChooser*>(child)) return;
  setMenuEnable(true);
}
