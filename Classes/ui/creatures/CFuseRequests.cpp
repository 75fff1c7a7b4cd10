// The fusion tab's fusion: the requirement dialogs, the confirmation and the request, the answer
// applied to the creatures asked for, and the result pop-up.
#include <algorithm>
#include <optional>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CItemLook.h"
#include "CFuseLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "CUiKit.h"
#include "CUiTools.h"
#include "ConfigRows.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
using uikit::text;

// The model stores the answer untyped, so this slot must hold nothing but a fusion response. The
// result is null once the answer has been erased, and the pointer is of no use after that.
const pb::PBSpriteFuseResponse* fuseResponse() {
  return static_cast<const pb::PBSpriteFuseResponse*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_SPRITE_FUSE_RESPONSE));
}
}  // namespace

// ---- the fuse button ----

void CFuseLayer::fuseCallback(eng::Ref*) {
  // An empty choice has index -1, for which spriteAt gives null, so this also covers a major or
  // assist not yet picked. An open dialog or spinner blocks a second start.
  const _SpriteInfo* major = spriteAt(m_iMajorIndex);
  if (!major || !spriteAt(m_iAssistIndex) || m_popups.dialog() || m_popups.spinnerShown()) return;
  // The row of the level to be reached holds the price: a major at fusion level 4 pays what row 5
  // asks.
  openFuseDialog(*major, CConfig::sharedConfig()->getPetMixFunctionCfg(static_cast<unsigned>(std::max(0, major->fuseLevel) + 1)));
}

// Checks level, item and coins in that order and shows only the first that falls short, so the
// player may meet several dialogs one after another.
void CFuseLayer::openFuseDialog(const _SpriteInfo& major, const _PetMixFunctionCfg* row) {
  // Without the next level's row there is no next fusion (the button is off then).
  if (!row) return;
  const _PlayerInfo* me = player();
  if (!me) return;
  // Level 19 is turned away, level 20 passes.
  if (major.level < MAJOR_LEVEL) return m_popups.showDialog(text("fuseNeedGt20Level"));
  // The stock is read again here, since it may have changed after the panel was drawn.
  updateFusionCount();
  if (m_iItemsHeld < m_iItemCount) {
    const std::string name = CItemLook::of(CConstants::ITEM_TYPE_GOODS, m_iItemId).name;
    return m_popups.showChoice(CTools::formatString("lack", name.c_str()), "cfOpenShop", [this] { cfOpenShop(); });
  }
  // Exactly enough coins will do: 500 held for a price of 500 goes on to the confirmation.
  if (me->gold < row->moneyCost)
    return m_popups.showChoice(CTools::formatString("lackCoinCannotFuse", row->moneyCost), "cfOpenShop",
                               [this] { cfOpenShop(); });
  // Kept for confirmFuseCallback, which takes no arguments, so that the sum later taken off is the
  // one the player agreed to.
  m_iConfirmedCost = row->moneyCost;
  m_popups.showChoice(CTools::formatString("confirmFuse", row->moneyCost), "confirmFuseCallback",
                      [this] { confirmFuseCallback(); });
}

void CFuseLayer::cfOpenShop() {
  m_popups.removeDialog();
  CUiKit::pushFeature("CFuseLayer::cfOpenShop", SHOP_CCBI, CUiKit::loadersFor({"CShopLayer"}));
}

void CFuseLayer::confirmFuseCallback() {
  m_popups.removeDialog();
  // Looked up again rather than carried over from the dialog, because the choices may have changed
  // while it was open.
  _SpriteInfo* major = spriteAt(m_iMajorIndex);
  _SpriteInfo* assist = spriteAt(m_iAssistIndex);
  if (!major || !assist || m_popups.spinnerShown()) return;
  if (!CRequestTickets<Pending>::roomFor("CFuseLayer")) return;
  // Copied into locals because the lambda may run later, when the members could describe another
  // choice.
  const int cost = m_iConfirmedCost;
  const int fuseLevel = major->fuseLevel;
  // The places come back in the order of the picks: places[0] is the major, places[1] the assist.
  m_wait.run({CCreaturePick::at(m_iMajorIndex), CCreaturePick::at(m_iAssistIndex)},
             [this, cost, fuseLevel](const CPlaceWait::Places& places) {
               if (!pickAgain(places[0], places[1], fuseLevel, cost)) return;
               sendFusion(cost);
             });
}

bool CFuseLayer::pickAgain(int majorIndex, int assistIndex, int fuseLevel, int cost) {
  // Unchanged places mean the widgets and the requirement are still right, so nothing is redrawn.
  if (majorIndex == m_iMajorIndex && assistIndex == m_iAssistIndex) return true;
  // A new record came meanwhile: the two are chosen again at their places in it, and the fusion
  // goes out only when what was confirmed still holds.
  const _SpriteInfo* major = spriteAt(majorIndex);
  const _SpriteInfo* assist = spriteAt(assistIndex);
  const _PlayerInfo* me = player();
  // The same fusion level means the same config row, so the confirmed price still applies. The
  // assist has to pass the test of onSpriteSelected again, as it may have joined the first battle
  // slot or begun training in the new record.
  if (!me || !major || !assist || major->fuseLevel != fuseLevel || assist->position == 1 || assist->inTraining) return false;
  m_iMajorIndex = majorIndex;
  m_iAssistIndex = assistIndex;
  m_iMajorSpecies = major->creatureId;
  m_iAssistSpecies = assist->creatureId;
  // As in onSpriteSelected, this must come before updateMajorSpriteInfo. It also reads the stock
  // again for the check of coins and items below.
  if (major->fuseLevel >= ITEM_FUSE_LEVEL)
    updateFusion(major->fuseLevel + 1);
  else
    clearItemRequirement();
  showPicture(m_pMajorSprite, major, MAJOR_FRAME);
  showPicture(m_pAssistSprite, assist, ASSIST_FRAME);
  if (m_pTtfAssistName) {
    const _PetDataCfg* row = CSpriteLook::petRow(assist->creatureId, "CFuseLayer::pickAgain");
    m_pTtfAssistName->setString(row ? row->name : "?");
    m_pTtfAssistName->setVisible(true);
  }
  updateMajorSpriteInfo();
  if (me->gold >= cost && m_iItemsHeld >= m_iItemCount) return true;
  eng::log("CFuseLayer  the coins or the items of the fusion are short in the new record: nothing is sent");
  return false;
}

// Repeats the checks of confirmFuseCallback, since the wait may have let time pass between the
// two.
void CFuseLayer::sendFusion(int cost) {
  _SpriteInfo* major = spriteAt(m_iMajorIndex);
  _SpriteInfo* assist = spriteAt(m_iAssistIndex);
  if (!major || !assist || m_popups.spinnerShown() || !CRequestTickets<Pending>::roomFor("CFuseLayer")) return;
  // A snapshot, so the answer is applied to these creatures and this item whatever is chosen by
  // then. The two pointers serve only for comparison and are never followed.
  const Pending pending{m_iMajorIndex, m_iAssistIndex, major, assist, cost, m_iItemId, m_iItemCount};
  // The spinner appears only when the request was kept; without a kept request no answer would
  // take it down.
  if (m_pending.keep(CProtocolClient::sharedProtocolClient()->spriteManage(m_iMajorIndex, pb::FUSE, -1, m_iAssistIndex),
                     pending))
    m_popups.showSpinner();
}

// ---- the answer ----

void CFuseLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // A bad request is let through too, because it can be the answer to a fusion and must end the
  // wait.
  if (payloadType != pb::SPRITE_FUSE_RESPONSE && payloadType != pb::BAD_REQUEST_RESPONSE) return;
  // Replies are queued and handled in cfUpdate, which empties the whole queue, so several arriving
  // before it runs are all dealt with.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CFuseLayer::cfUpdate), 0);
}

void CFuseLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
}

void CFuseLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    // Only the answer to a fusion still waited for (its ticket) fuses.
    const std::optional<Pending> asked = m_pending.take(reply.ticket);
    if (!asked) {
      eng::log("CFuseLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
      continue;
    }
    const Pending& pending = *asked;
    if (m_popups.spinnerShown()) m_popups.removeSpinner();
    // A refused fusion changes nothing; the player is told why.
    if (reply.code != pb::OK || reply.payloadType != pb::SPRITE_FUSE_RESPONSE) {
      // A bad-request payload may carry the code OK; it is then reported as BAD_REQUEST so that
      // the player sees a refusal.
      m_popups.showDialog(text(CUiTools::refusalKey(reply.code != pb::OK ? reply.code : pb::BAD_REQUEST)));
      continue;
    }
    const pb::PBSpriteFuseResponse* response = fuseResponse();
    if (!response) continue;
    applyFusion(pending, response->success());
  }
}

// Repeats on the local record what the accepted fusion cost and gained. The order matters:
// everything that needs the old places comes before subSprite, and everything drawn from the list
// comes after it.
void CFuseLayer::applyFusion(const Pending& pending, bool success) {
  _PlayerInfo* me = player();
  _SpriteInfo* major = spriteAt(pending.majorIndex);
  // An index alone could name another creature after the list changed, so both must still point to
  // the very creatures asked for.
  if (!me || major != pending.major || spriteAt(pending.assistIndex) != pending.assist) {
    eng::log("CFuseLayer::cfUpdate  the creatures of the fusion are gone");
    return;
  }
  if (success) {
    const _PetDataCfg* row = CSpriteLook::petRow(major->creatureId, "CFuseLayer::cfUpdate");
    // Stored before showResult, because the pop-up reads the name while it is being loaded.
    CRunTimeData::sharedRunTimeData()->setDataString(CRunTimeData::RT_FUSE_SPRITE_NAME, row ? row->name : "");
    major->fuseLevel += 1;
  }
  CPbModel* model = CPbModel::sharedPbModel();
  // Uses the item of the request, not m_iItemId, which may belong to a major chosen since. It
  // comes before the count is refreshed below, so the label shows what is left.
  if (pending.itemId > 0 && pending.itemCount > 0 && model->getItemQuantity(pending.itemId) > 0)
    model->subItem(pending.itemId, pending.itemCount);
  // After a success from 9 to 10 this looks up row 11, and the item requirement appears for the
  // first time. After a failure at 10 it looks up row 11 again and refreshes the count. If another
  // major is chosen by now, only its count is refreshed.
  if (major->fuseLevel >= ITEM_FUSE_LEVEL && pending.majorIndex == m_iMajorIndex)
    updateFusion(major->fuseLevel + 1);
  else
    updateFusionCount();
  // Neither side can go below zero: 300 coins less a cost of 500 leaves 0, and a negative cost
  // takes nothing.
  me->gold = std::max(0, me->gold - std::max(0, pending.cost));
  // The list is one shorter from here on, and later creatures have moved up, so indices taken
  // before are out of date.
  model->subSprite(pending.assistIndex);
  // The major keeps its choice: an assist before it in the list moves it down by one.
  auto follow = [&pending](int& index) {
    if (index == pending.assistIndex) index = -1;
    else if (index > pending.assistIndex) --index;
  };
  follow(m_iMajorIndex);
  follow(m_iAssistIndex);
  // The assist's place is emptied in any case, so the next fusion starts with a new pick.
  m_iAssistIndex = -1;
  m_iAssistSpecies = -1;
  updateMajorSpriteInfo();
  // The cells still hold the old indices and a cell for the creature used up, so the strip is
  // built anew.
  genSpriteList();
  showResult();
  // The other tabs of the hub list the same creatures; this tab passes itself along, having just
  // been refreshed.
  if (auto* hub = dynamic_cast<IResearchHub*>(getParent())) hub->updateSprites(this);
  CTools::umengEvent(CConstants::COUNT_PET_FUSE);
}

// The response must still be in the model at this point, because the pop-up reads it while loading
// and then erases it. If no pop-up was made, it is erased here so that it is not taken for a later
// result.
void CFuseLayer::showResult() {
  eng::Node* result =
      CUiKit::addPanel("CFuseLayer::cfUpdate", this, RESULT_CCBI, CUiKit::loadersFor({"CFuseResultLayer"}));
  // Without the pop-up nothing would give the menus back.
  setMenuEnable(result == nullptr);
  if (!result) CPbModel::sharedPbModel()->erase(CPbModel::MODEL_SPRITE_FUSE_RESPONSE);
}

void CFuseLayer::onPlayerRecordReplaced() {
  // The choices and the request named creatures of the old record: its answer fuses nothing. A
  // message (a refusal told) stays up until the player closes it.
  m_pending.giveUp();
  if (m_popups.choiceShown()) m_popups.removeDialog();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  // The choices are dropped, not looked up in the new record. They must be -1 before
  // updateSprites, which then draws both placeholders.
  m_iMajorIndex = -1;
  m_iAssistIndex = -1;
  clearItemRequirement();
  updateSprites();
  // The menus stay off while a message is still up and come on again otherwise.
  setMenuEnable(!m_popups.dialog());
}

// ---- the result pop-up ----

void CFuseResultLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;
  eng::FrameCache::get()->addSheet(CFuseLayer::SHEET);
  eng::FrameCache::get()->addSheet("ccbi/result.plist");
  const pb::PBSpriteFuseResponse* response = fuseResponse();
  // A missing response counts as a failure.
  const bool success = response && response->success();
  if (success) {
    // The scene's own title pictures serve for success, so only the text is set here; a failure
    // swaps both pictures as well.
    if (m_pFuseContent)
      m_pFuseContent->setString(CTools::formatString(
          "fuseSuccessContent", CRunTimeData::sharedRunTimeData()->getDataString(CRunTimeData::RT_FUSE_SPRITE_NAME).c_str()));
  } else {
    eng::FrameCache* frames = eng::FrameCache::get();
    if (eng::PictureFrame* frame = frames->frame(FAIL_TITLE_BG); frame && m_pTitleBg) m_pTitleBg->setDisplayFrame(frame);
    if (eng::PictureFrame* frame = frames->frame(FAIL_TITLE_TEXT); frame && m_pTitleText) m_pTitleText->setDisplayFrame(frame);
    if (m_pFuseContent) m_pFuseContent->setString(text("fuseFailContent"));
  }
  // The result is used up once shown; nothing after this line may read the response.
  CPbModel::sharedPbModel()->erase(CPbModel::MODEL_SPRITE_FUSE_RESPONSE);
}

// The parent is asked first, since removal ends the link to it and may destroy this pop-up.
// Nothing may follow the removal.
void CFuseResultLayer::okCallback(eng::Ref*) {
  if (auto* tab = dynamic_cast<IMenuSwitch*>(getParent())) tab->setMenuEnable(true);
  removeFromParentAndCleanup(true);
}

void CFuseResultLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CFuseResultLayer::Callbacks CFuseResultLayer::callbacks() { return {ENG_SEL(CFuseResultLayer::okCallback)}; }

void CFuseResultLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pTitleBg", m_pTitleBg, __LINE__);
  binder.bind("m_pTitleText", m_pTitleText, __LINE__);
  binder.bind("m_pFuseContent", m_pFuseContent, __LINE__);
}
