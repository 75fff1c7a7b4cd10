// Claiming a quest's reward on the quest screen: the checks before a claim, the bag-full dialog,
// the creature hand-in, the claim and its answer, and the guide's end on this screen.
#include <algorithm>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CFeatureLinks.h"
#include "CGuidePromptLayer.h"
#include "CHelpLayer.h"
#include "CMyQuestButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CQuestRules.h"
#include "CQuestsLayer.h"
#include "CRunTimeData.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
using uikit::text;

// Takes a claim from the button press to its answer. getRewardCallback checks the chosen quest and
// either sends at once or, for a main quest, may first open the bag-full dialog or the creature
// chooser. These paths meet in sendClaim, which keeps a Claim with the quest, row and scroll
// offset of that moment, locks the buttons and shows the spinner. Answers are queued by update and
// handled in cfUpdate, where finishClaim matches each to its kept Claim, credits the reward, drops
// the quest and rebuilds the list. A new player record may arrive in between, so indexes and
// pointers are checked again, and local crediting is switched off.
CRunTimeData* runTime() { return CRunTimeData::sharedRunTimeData(); }
}  // namespace

// ---- the claim button ----

void CQuestsLayer::getRewardCallback(eng::Ref*) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  _PlayerQuest* quest = m_pSelectedQuest ? m_pSelectedQuest->getQuestInfo() : nullptr;
  // An open dialog or chooser blocks a second press; both pointers are set to null when their
  // panel is closed, so they double as open flags.
  if (!player || !quest || m_pDialogLayer || m_pChooser) return;
  if (claimPending()) {
    eng::log("CQuestsLayer::getRewardCallback  the claim of quest %d is unanswered, not sending another",
             m_claims.newest()->questId);
    return;
  }
  // Only what the display offers is claimed: a rewarded quest, or one not done, never.
  if (!CQuestRules::isClaimable(*player, *quest)) return;
  // A daily quest has nothing to hand in and is sent at once; -1 stands for no creature.
  switch (m_pSelectedQuest->getQuestType()) {
    case CConstants::QUEST_TYPE_NORMAL: return claimMain(*player, *quest);
    case CConstants::QUEST_TYPE_DAILY: return sendClaim(quest->questId, -1);
    default: return;
  }
}

// The order of the checks decides what the player sees: a full bag comes first, whatever the quest
// asks for or gives. With 50 of 50 places used the dialog opens; with 49 of 50 the target is
// looked at. A creature target ends here without a claim, which follows only from the chooser's
// pick.
void CQuestsLayer::claimMain(const _PlayerInfo& player, const _PlayerQuest& quest) {
  const _NomalTaskCfg* row = CMyQuestButtonLayer::mainRow(quest.questId, "CQuestsLayer::getRewardCallback");
  if (!row) return;
  if (player.bagUsed >= player.bagCapacity) return openBagFullDialog();
  if (CQuestRules::isCreatureTarget(row->targetType)) return openSpriteChooser(row->targetType, row->targetId);
  // Holding 3 of 5 wanted items stops here with a toast; holding 5 or more goes on, and creditMain
  // takes the items away after the answer.
  if (CQuestRules::isItemTarget(row->targetType) &&
      CPbModel::sharedPbModel()->getItemQuantity(row->targetId) < row->targetCount) {
    CNotifyLayer::tips(text("itemCountMismatchCondition2").c_str());
    return;
  }
  sendClaim(quest.questId, -1);
}

// ---- the bag-full dialog ----

void CQuestsLayer::openBagFullDialog() {
  m_pDialogLayer = CDialogLayer::open(this, text("storgeFullaClean"),
                                      eng::MenuHandler::bind(this, ENG_SEL(CQuestsLayer::onDialogCancelCallback)),
                                      eng::MenuHandler::bind(this, ENG_SEL(CQuestsLayer::onDialogOkCallback)));
  // Without a dialog the buttons must stay on, since only closeDialog would turn them on again.
  if (!m_pDialogLayer) return;
  m_pDialogLayer->setOkDisplayFrame("label_clean.png");
  setMenuEnable(false);
}

void CQuestsLayer::closeDialog() {
  if (m_pDialogLayer) m_pDialogLayer->removeFromParentAndCleanup(true);
  m_pDialogLayer = nullptr;
  setMenuEnable(true);
}

void CQuestsLayer::onDialogOkCallback(eng::Ref*) {
  // Closed before the storage screen is pushed, so the quest screen has its buttons back when the
  // player returns to it.
  closeDialog();
  CUiKit::pushFeature("CQuestsLayer::onDialogOkCallback", "ccbi/CStorageLayer.ccbi", CUiKit::loadersFor({"CStorageLayer"}),
                      CFeatureLinks::BAG_TAG);
}

void CQuestsLayer::onDialogCancelCallback(eng::Ref*) { closeDialog(); }

// ---- the creature hand-in ----

void CQuestsLayer::openSpriteChooser(int targetType, int targetId) {
  eng::Node* panel = CUiKit::addPanel("CQuestsLayer::getRewardCallback", this, CHOOSER_CCBI,
                                      CUiKit::loadersFor({"CQuestSpriteChooseLayer"}));
  auto* chooser = dynamic_cast<IQuestSpriteChooser*>(panel);
  // A panel that loaded but is no chooser was already added to this screen, so it is taken off
  // again; the buttons have not been locked yet.
  if (!chooser) {
    if (panel) panel->removeFromParentAndCleanup(true);
    return;
  }
  m_pChooser = panel;
  setMenuEnable(false);
  // Just one of the two ids is meaningful: a species target passes targetId as the creature and -1
  // as the scene, the other kind the reverse.
  if (targetType == CQuestRules::TARGET_SPECIES)
    chooser->updateRequire(this, IQuestSpriteChooser::REQUIRESPRITE_ID, targetId, -1);
  else
    chooser->updateRequire(this, IQuestSpriteChooser::REQUIRESPRITE_SCENE, -1, targetId);
}

// Leaves the buttons as they are; each caller sets them itself, because whether they may come back
// depends on the spinner and the dialog.
void CQuestsLayer::closeSpriteChooser() {
  if (m_pChooser) m_pChooser->removeFromParentAndCleanup(true);
  m_pChooser = nullptr;
}

void CQuestsLayer::onSpriteChooserClosed() {
  closeSpriteChooser();
  // A pick may have sent a claim before the chooser closes. The spinner is then up and the buttons
  // must stay off until the answer.
  setMenuEnable(!m_popups.spinnerShown());
}

void CQuestsLayer::onQuestSpriteClicked(IQuestSpriteChooser* chooser) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  _PlayerQuest* quest = m_pSelectedQuest ? m_pSelectedQuest->getQuestInfo() : nullptr;
  const _NomalTaskCfg* row = quest ? CConfig::sharedConfig()->getNomalTaskCfg(static_cast<unsigned>(quest->questId))
                                   : nullptr;
  if (!chooser || !player || !row) return;
  // The index goes to the server: it must name the creature picked, in the list held now.
  const int index = chooser->pickedSpriteIndex();
  // Comparing the pointers, not just the range, catches a list that has changed since the pick:
  // index 4 may still exist but hold another creature.
  const bool inList = index >= 0 && index < static_cast<int>(player->sprites.size()) &&
                      player->sprites[static_cast<size_t>(index)] == chooser->pickedSprite();
  if (!inList || !CQuestRules::creatureFits(*player->sprites[static_cast<size_t>(index)], row->targetType,
                                            row->targetId)) {
    eng::log("CQuestsLayer::onQuestSpriteClicked  creature %d is not one to hand in for quest %d", index,
             quest->questId);
    return;
  }
  // The id is copied because the callback may run after a new record, when the quest pointer taken
  // here may no longer be valid. The callback likewise uses the place handed to it, not the index
  // above.
  const int questId = quest->questId;
  m_wait.run({CCreaturePick::at(index)},
             [this, questId](const CPlaceWait::Places& places) { claimWithCreature(questId, places[0]); });
}

void CQuestsLayer::claimWithCreature(int questId, int spriteIndex) {
  // After a new record the quest must still be there and the creature still fit it.
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  const _NomalTaskCfg* row = CConfig::sharedConfig()->getNomalTaskCfg(static_cast<unsigned>(questId));
  const bool listed = player && std::any_of(player->quests.begin(), player->quests.end(),
                                            [questId](const _PlayerQuest* quest) { return quest && quest->questId == questId; });
  // One null sprite covers three cases: no player, a quest no longer listed, and an index past the
  // end of a shorter list.
  const _SpriteInfo* sprite = listed && spriteIndex < static_cast<int>(player->sprites.size())
                                  ? player->sprites[static_cast<size_t>(spriteIndex)]
                                  : nullptr;
  if (!row || !sprite || !CQuestRules::creatureFits(*sprite, row->targetType, row->targetId)) {
    eng::log("CQuestsLayer  quest %d or its creature changed in the new record: nothing is sent", questId);
    return;
  }
  sendClaim(questId, spriteIndex);
}

// ---- the claim and its answer ----

void CQuestsLayer::sendClaim(int questId, int spriteIndex) {
  // Checked again here because a creature claim arrives through a callback and not straight from
  // the button, so another claim may have started meanwhile.
  if (claimPending() || m_popups.spinnerShown()) return;
  Claim claim;
  claim.questId = questId;
  claim.kind = CTools::getQuestType(questId);
  claim.spriteIndex = spriteIndex;
  // The row and offset are kept with the claim since the list may be rebuilt or scrolled before
  // the answer, which uses them to place the new selection.
  claim.rowIndex = m_pSelectedQuest ? m_pSelectedQuest->getTag() : 0;
  claim.offsetY = m_pScrollView ? static_cast<int>(m_pScrollView->getContentOffset().y) : 0;
  // Room is asked for first because questManage is called to produce keep's argument: a refusal
  // after that would come with the request already made.
  if (!CRequestTickets<Claim>::roomFor("CQuestsLayer")) return;
  if (!m_claims.keep(CProtocolClient::sharedProtocolClient()->questManage(questId, spriteIndex), claim)) return;
  setMenuEnable(false);
  m_popups.showSpinner();
}

void CQuestsLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // Only queues the reply; the list is rebuilt later from the scheduled cfUpdate. Replies that
  // come in before it runs are taken together there.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CQuestsLayer::cfUpdate), 0);
}

void CQuestsLayer::notify(int code) {
  if (code == pb::QUEST_NOTIFICATION) {
    // A quest notification only rebuilds the list and does not touch the claims waited for.
    scheduleOnce(ENG_SEL(CQuestsLayer::cfDelayUpdateQuestsList), 0);
    return;
  }
  // A claim sent on a connection that ended is never answered.
  m_claims.onConnectionEvent(code);
  // The spinner stays while any claim is still waited for.
  if (m_claims.empty() && m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CQuestsLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) finishClaim(reply);
}

void CQuestsLayer::finishClaim(const CReplyInbox::Reply& reply) {
  if (reply.payloadType != pb::RECEIVE_QUEST_REWARD_RESPONSE && reply.payloadType != pb::BAD_REQUEST_RESPONSE) return;
  // Only the answer to a claim still waited for (its ticket) credits and removes.
  const std::optional<Claim> asked = m_claims.take(reply.ticket);
  if (!asked) {
    eng::log("CQuestsLayer::cfUpdate  reply %d (code %d) answers no claim", reply.payloadType, reply.code);
    return;
  }
  const Claim& claim = *asked;
  // Done for failures as well as success, so a refused claim leaves the player free to try again.
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  setMenuEnable(true);
  if (reply.payloadType == pb::BAD_REQUEST_RESPONSE) {
    CNotifyLayer::notify(text("badRequest").c_str());
    return;
  }
  // A refused claim credits nothing and keeps the quest in the list. Lack of bag space gets its
  // own text, as the server can find the bag full although claimMain did not.
  if (reply.code != pb::OK) {
    CNotifyLayer::notify(text(reply.code == pb::BAD_REQUEST_NO_BAG_SPACE ? "storgeFullaClean" : "questGetRewardFail").c_str());
    return;
  }
  CNotifyLayer::notify(text("getRewardSuccess").c_str());
  // False when a new record replaced the player while the claim was out: that record may already
  // count the reward, and adding it again would double it. The quest is removed in either case.
  if (claim.creditLocally) creditClaim(claim);
  CPbModel::sharedPbModel()->subQuest(claim.questId);
  // The row above the one claimed is chosen, the list moved one row towards its end.
  m_nSelectedIndex = std::max(0, claim.rowIndex - 1);
  // Offsets run from a negative value at the top to 0 at the bottom, so adding a step moves
  // towards the end. restoreSelection clamps the sum and ignores it for row 0.
  m_nOffsetY = claim.offsetY + static_cast<int>(ROW_STEP);
  updateQuestList(m_nQuestType);
  if (runTime()->getDataInt(CRunTimeData::RT_GUIDE_ID) == GUIDE_QUESTS &&
      runTime()->getDataInt(CRunTimeData::RT_GUIDE_STEP) == GUIDE_STEP_CLAIM)
    finishGuide();
}

// Mirrors the reward in the local record. The kind comes from the claim and not from the open tab,
// which may have changed since; kinds other than main and daily credit nothing.
void CQuestsLayer::creditClaim(const Claim& claim) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  if (claim.kind == CConstants::QUEST_TYPE_NORMAL) return creditMain(claim);
  if (claim.kind != CConstants::QUEST_TYPE_DAILY) return;
  if (const _EveryDayTaskCfg* row = CMyQuestButtonLayer::dailyRow(claim.questId, "CQuestsLayer::cfUpdate"))
    player->ingots = statmath::addSaturated(player->ingots, row->rewardIngots);
}

void CQuestsLayer::creditMain(const Claim& claim) {
  CPbModel* model = CPbModel::sharedPbModel();
  _PlayerInfo* player = model->player();
  const _NomalTaskCfg* row = CMyQuestButtonLayer::mainRow(claim.questId, "CQuestsLayer::cfUpdate");
  if (!row) return;
  // An id or count of 0 means the quest gives no item.
  if (row->rewardItemId > 0 && row->rewardItemCount > 0) model->addItem(row->rewardItemId, row->rewardItemCount, true);
  player->gold = statmath::addSaturated(player->gold, row->rewardMoney);
  player->exp = statmath::addSaturated(player->exp, row->rewardExp);
  // Must follow the exp line above, as the level is worked out from the new exp; the message then
  // reads the updated level.
  if (CTools::calcPlayerLevel())
    CNotifyLayer::notify(CTools::formatString("playerUpgradedto", player->nickName.c_str(), player->level).c_str());
  // The index is a place in the record the claim was sent with. It may be used here only because a
  // replaced record clears creditLocally and never gets this far.
  if (CQuestRules::isCreatureTarget(row->targetType)) model->subSprite(claim.spriteIndex);
  if (CQuestRules::isItemTarget(row->targetType)) model->subItem(row->targetId, row->targetCount);
}

// The chooser goes because its creatures belong to the old record. Claims stay waited for, but no
// longer credit locally.
void CQuestsLayer::onPlayerRecordReplaced() {
  closeSpriteChooser();
  m_claims.each([](Claim& claim) { claim.creditLocally = false; });
  rebuildKeepingSelection();
  // The bag-full dialog is not closed by a new record, so the buttons stay off behind it.
  setMenuEnable(!m_popups.spinnerShown() && !m_pDialogLayer);
}

void CQuestsLayer::cfDelayUpdateQuestsList(float) { rebuildKeepingSelection(); }

// The id is saved first because updateQuestList selects by index and overwrites it. If quest 12
// was in row 2 and a new quest now stands above it, row 2 is selected first and the loop then
// moves on to row 3. If the quest is gone, the row at the old index stays chosen.
void CQuestsLayer::rebuildKeepingSelection() {
  // The quest chosen stays chosen when it is still listed, wherever its row is now.
  const int questId = m_nSelectedQuestId;
  m_nOffsetY = m_pScrollView ? static_cast<int>(m_pScrollView->getContentOffset().y) : 0;
  updateQuestList(m_nQuestType);
  if (questId == 0 || questId == m_nSelectedQuestId) return;
  for (CMyQuestButtonLayer* row : m_pQuestButtons)
    if (row->getQuestInfo() && row->getQuestInfo()->questId == questId) return onQuestClicked(row);
}

// ---- the guide, return and help ----

void CQuestsLayer::finishGuide() {
  CTools::finishGuide(GUIDE_QUESTS);
  // Clearing the id makes the guide checks in onEnter and finishClaim fail from now on.
  runTime()->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
  runTime()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
  CGuidePromptLayer::guidePrompt(text("guideGotReward"));
  scheduleOnce(ENG_SEL(CQuestsLayer::cfDelayGuideBack2Home), GUIDE_HOME_DELAY);
}

void CQuestsLayer::cfDelayGuideBack2Home(float) { eng::Director::get()->popToRootScene(); }

void CQuestsLayer::returnCallback(eng::Ref*) {
  // Stored before the pop, so the guide is already past the return step when the scene below comes
  // up.
  if (runTime()->getDataInt(CRunTimeData::RT_GUIDE_ID) == GUIDE_QUESTS)
    runTime()->setDataInt(CRunTimeData::RT_GUIDE_STEP, GUIDE_STEP_RETURN + 1);
  eng::Director::get()->popScene();
}

void CQuestsLayer::helpCallback(eng::Ref* sender) {
  // A sender that is not a node gives tag 0.
  auto* button = dynamic_cast<eng::Node*>(sender);
  CHelpLayer::createLayer(button ? button->getTag() : 0);
}
