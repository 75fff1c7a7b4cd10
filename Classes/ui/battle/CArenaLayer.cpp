// The arena tab: its record, the rival list and card, and the scene-file hooks. The fights, the
// props and the cool-down are in CArenaFight.cpp.
#include "CArenaLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CGameData.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const char* const kSheet = "ccbi/arena.plist";
const char* const kDefaultHead = "def_icon_player.png";
const char* const kTodayRewardCaption = "label_today_reward.png";
const float kRivalSpritesY = 72.0f;

using uikit::text;
std::string number(int value) { return std::to_string(value); }
std::string rankText(int rank) { return rank < 0 ? text("notinRank") : number(rank); }

void show(eng::Label* label, const std::string& value) {
  if (label) label->setString(value);
}

const BriefPlayerList* rivals() {
  return static_cast<const BriefPlayerList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ARENA_RIVAL_LIST));
}
}  // namespace

const _PlayerRowStyle& CArenaLayer::rivalRowStyle() {
  static const _PlayerRowStyle style = {kSheet, "arena_item_player.png", "arena_item_player_s.png",
                                        "arena_item_player_d.png", 170.0f, eng::Size(140, 170), true};
  return style;
}

// ---- the record ----

void CArenaLayer::updateArenaInfo(_ArenaInfo* arena) {
  if (!arena) return;
  show(m_pTtfMyLastRank, rankText(arena->lastSeasonRank));
  show(m_pTtfMyScore, number(arena->currentSeasonScore));
  show(m_pTtfMyRank, rankText(arena->currentSeasonRank));
  show(m_pTtfMyBattleAmount, number(arena->todayArenaFightCount));
  show(m_pTtfMyTodayComboWin, number(arena->todayMaxStreaking));
  if (arena->yesterdayRewardReceived || arena->yesterdayReward < 1) {
    eng::FrameCache::get()->addSheet(kSheet);
    if (eng::PictureFrame* caption = eng::FrameCache::get()->frame(kTodayRewardCaption))
      if (m_pReward) m_pReward->setDisplayFrame(caption);
    if (m_pMiiAcceptReward) m_pMiiAcceptReward->setEnabled(false);
    show(m_pTtfMyReward, number(arena->todayReward));
  } else {
    show(m_pTtfMyReward, number(arena->yesterdayReward));
  }
}

// ---- rivals ----

_BriefPlayerInfo* CArenaLayer::selectedRival() const {
  const int place = selectedIndex();
  return place < 0 ? nullptr : (*rivals())[static_cast<size_t>(place)];
}

int CArenaLayer::selectedIndex() const {
  const BriefPlayerList* list = rivals();
  if (!list || !m_rivalId) return -1;
  const size_t shown = std::min(list->size(), CPlayerRows::ROWS_MAX);
  for (size_t i = 0; i < shown; ++i)
    if ((*list)[i] && (*list)[i]->id == *m_rivalId) return static_cast<int>(i);
  return -1;
}

void CArenaLayer::updatePlayerList() {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  showRivals();
}

void CArenaLayer::showRivals() {
  const BriefPlayerList* list = rivals();
  m_pShownRivals = list;
  if (!list || list->empty()) return choose(nullptr);
  if (!m_bListBuilt && !m_rivalId && list->front()) m_rivalId = list->front()->id;
  m_bListBuilt = true;
  m_rows.build(this, CPlayerRows::inOrder(list), list->size());
  if (m_popups.dialog() || m_popups.spinnerShown()) m_rows.setMenuEnable(false);  // still under it
  choose(selectedRival());
}

void CArenaLayer::choose(const _BriefPlayerInfo* rival) {
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  if (!rival) {
    if (m_rivalId) eng::log("CArenaLayer::showRivals  rival %lld is no longer listed", static_cast<long long>(*m_rivalId));
    m_rivalId.reset();
    m_rows.selectOnly(nullptr);
    runTime->erasePoint(CRunTimeData::RT_BATTLE_RIVAL);
    return clearPlayerInfo();
  }
  m_rivalId = rival->id;
  m_rows.selectOnly(m_rows.row(selectedIndex()));
  runTime->setDataPoint(CRunTimeData::RT_BATTLE_RIVAL, const_cast<_BriefPlayerInfo*>(rival));
  setPlayerInfo(rival);
}

void CArenaLayer::onCardListReplaced(int slot) {
  if (slot == CPbModel::MODEL_ARENA_RIVAL_LIST && isRunning()) showRivals();
}

void CArenaLayer::onPlayerItemSelected(CPlayerItemButtonLayer* row) {
  // Nothing under a dialog or the spinner is chosen.
  if (!m_rows.holds(row) || m_popups.dialog() || m_popups.spinnerShown()) return;
  m_rows.selectOnly(row);
  if (row->getIndex() == selectedIndex()) return;
  const BriefPlayerList* list = rivals();
  if (!list || row->getIndex() < 0 || static_cast<size_t>(row->getIndex()) >= list->size()) return;
  choose((*list)[static_cast<size_t>(row->getIndex())]);
}

void CArenaLayer::clearPlayerInfo() {
  for (eng::Label* label : {m_pTtfPlayerName.get(), m_pTtfPlayerRecord.get(), m_pTtfPlayerScore.get(),
                            m_pTtfPlayerRank.get()})
    show(label, "");
  static const std::vector<_SpriteInfo*> kNone;
  const float x = m_pRivalPetTitle ? m_pRivalPetTitle->getPositionX() : 0.0f;
  m_sprites.fill(this, kNone, eng::Point(x, kRivalSpritesY));
}

void CArenaLayer::setPlayerInfo(const _BriefPlayerInfo* rival) {
  if (!rival) return;
  show(m_pTtfPlayerName, rival->nickName);
  show(m_pTtfPlayerRecord, number(rival->seasonWinFight) + text("win") + "/" + number(rival->seasonLoseFight) +
                               text("lost"));
  show(m_pTtfPlayerScore, number(rival->seasonScore));
  show(m_pTtfPlayerRank, rankText(rival->seasonRank));
  if (m_pPlayerHead) {
    eng::FrameCache::get()->addSheet(kSheet);
    if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(kDefaultHead)) m_pPlayerHead->setDisplayFrame(frame);
    arenacards::showHelmet(m_pPlayerHead, rival->equippedEquipment, arenacards::HeadPicture::ICON, true,
                           "CArenaLayer::setPlayerInfo");
  }
  const float x = m_pRivalPetTitle ? m_pRivalPetTitle->getPositionX() : 0.0f;
  m_sprites.fill(this, rival->battleSprites, eng::Point(x, kRivalSpritesY));
}

// ---- requests ----

void CArenaLayer::switchMenus(bool enabled) {
  if (m_pMenu) m_pMenu->setEnabled(enabled);
  m_rows.setMenuEnable(enabled);
  if (auto* frame = dynamic_cast<IArenaFrame*>(getParent())) frame->setMenuEnable(enabled);
}


bool CArenaLayer::ask(int operation, int answer) {
  if (m_popups.spinnerShown() || !CRequestTickets<Ask>::roomFor("CArenaLayer")) return false;
  const auto ticket = CProtocolClient::sharedProtocolClient()->arenaOpt(static_cast<pb::PBArenaOperation>(operation));
  return keep(ticket, Ask{answer, {}, {}});
}

bool CArenaLayer::keep(CRequestLedger::Ticket ticket, const Ask& ask) {
  if (!m_asks.keep(ticket, ask)) return false;
  m_popups.showSpinner();
  return true;
}

std::optional<int> CArenaLayer::takeAnswer(const CReplyInbox::Reply& reply) {
  const std::optional<Ask> asked = m_asks.take(reply.ticket);
  if (!asked) return std::nullopt;
  cfRemoveWaitingLayer(0);
  // A plain refusal without a code of its own is told as a refused request.
  const bool refusal = reply.payloadType == pb::BAD_REQUEST_RESPONSE;
  const int code = refusal && reply.code == 0 ? static_cast<int>(pb::BAD_REQUEST) : reply.code;
  if (asked->answer == pb::BATTLE_RESPONSE) fightAnswered(asked->pay, code);
  if (asked->answer == pb::COMMODITY_BUY_RESPONSE) propBought(asked->purchase, code);
  return asked->answer;
}

std::optional<CArenaLayer::Payment> CArenaLayer::pendingFight() const {
  std::optional<Payment> newest;
  m_asks.any([&newest](const Ask& ask) {
    if (ask.answer == pb::BATTLE_RESPONSE) newest = ask.pay;
    return false;  // on to the newest
  });
  return newest;
}

bool CArenaLayer::purchasePending() const {
  return m_asks.any([](const Ask& ask) { return ask.answer == pb::COMMODITY_BUY_RESPONSE; });
}

void CArenaLayer::cfRemoveWaitingLayer(float) {
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CArenaLayer::helpCallback(eng::Ref*) {}

void CArenaLayer::refreshPlayerListCallback(eng::Ref*) { ask(pb::REFRESH_RIVAL_LIST, pb::REFRESH_RIVAL_LIST_RESPONSE); }

void CArenaLayer::acceptRewardCallback(eng::Ref*) { ask(pb::RECEIVE_DAILY_REWARD, pb::RECEIVE_DAILY_REWARD_RESPONSE); }

void CArenaLayer::addFriendCallback(eng::Ref*) {
  const _BriefPlayerInfo* rival = selectedRival();
  if (!rival || m_popups.spinnerShown()) return;
  if (!rival->friendAddSwitch) return m_popups.showDialog(text("refuseToBeFriend"));
  if (!CRequestTickets<Ask>::roomFor("CArenaLayer")) return;
  keep(CProtocolClient::sharedProtocolClient()->friendOpt(pb::ADD_FRIEND, false, "", rival->id,
                                                         static_cast<pb::PBFriendApplicationOperation>(0), 0),
       Ask{pb::ADD_FRIEND_RESPONSE, {}, {}});
}

// ---- scene-file hooks ----

CArenaLayer::~CArenaLayer() { cardlists::unlisten(this); }

void CArenaLayer::onExit() {
  cardlists::unlisten(this);
  eng::Layer::onExit();
}

void CArenaLayer::onEnter() {
  eng::Layer::onEnter();
  cardlists::listen(this);
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_asks);
  _ArenaInfo* arena = static_cast<_ArenaInfo*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ARENA_INFO));
  if (arena) {
    updateArenaInfo(arena);
    // A list replaced while the tab was away is shown again, the choice kept by the rival's id.
    if (!m_bListBuilt) {
      updatePlayerList();
    } else if (rivals() != m_pShownRivals) {
      showRivals();
    }
  }
  // The own record once an opening (other players' fights changed it meanwhile); coming back from
  // a battle asks nothing, the fight's answer counted it.
  if (!m_bRecordAsked) m_bRecordAsked = ask(pb::ARENA_INFO, pb::ARENA_INFO_RESPONSE);
  CTools::scaleChild(this);
  showCoolDown(true);
}

void CArenaLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;
  m_quickChallengeCount = heldCount(quickPropId());
  updateProp();
}

CArenaLayer::Callbacks CArenaLayer::callbacks() {
  return {ENG_SEL(CArenaLayer::helpCallback),         ENG_SEL(CArenaLayer::refreshPlayerListCallback),
          ENG_SEL(CArenaLayer::challengeCallback),    ENG_SEL(CArenaLayer::addFriendCallback),
          ENG_SEL(CArenaLayer::challengeNowCallback), ENG_SEL(CArenaLayer::acceptRewardCallback)};
}

void CArenaLayer::bindMembers(eng::MemberBinder& b) {
  b.bind("m_pMenu", m_pMenu, __LINE__) || b.bind("m_pFriendTitle", m_pFriendTitle, __LINE__) ||
      b.bind("m_pTtfPlayerName", m_pTtfPlayerName, __LINE__) ||
      b.bind("m_pTtfPlayerRecord", m_pTtfPlayerRecord, __LINE__) ||
      b.bind("m_pTtfPlayerScore", m_pTtfPlayerScore, __LINE__) || b.bind("m_pTtfPlayerRank", m_pTtfPlayerRank, __LINE__) ||
      b.bind("m_pPlayerHead", m_pPlayerHead, __LINE__) || b.bind("m_pRivalPetTitle", m_pRivalPetTitle, __LINE__) ||
      b.bind("m_pTtfMyLastRank", m_pTtfMyLastRank, __LINE__) || b.bind("m_pTtfMyScore", m_pTtfMyScore, __LINE__) ||
      b.bind("m_pTtfMyRank", m_pTtfMyRank, __LINE__) || b.bind("m_pTtfMyTodayComboWin", m_pTtfMyTodayComboWin, __LINE__) ||
      b.bind("m_pTtfMyBattleAmount", m_pTtfMyBattleAmount, __LINE__) || b.bind("m_pTtfMyReward", m_pTtfMyReward, __LINE__) ||
      b.bind("m_pTtfMyRemainTime", m_pTtfMyRemainTime, __LINE__) ||
      b.bind("m_pTtfQuickChallengeProp", m_pTtfQuickChallengeProp, __LINE__) || b.bind("m_pReward", m_pReward, __LINE__) ||
      b.bind("m_pMiiAcceptReward", m_pMiiAcceptReward, __LINE__) || b.bind("m_pMiiChallenge", m_pMiiChallenge, __LINE__) ||
      b.bind("m_pMiiChallengeNow", m_pMiiChallengeNow, __LINE__) || b.bind("m_pMiiRefreash", m_pMiiRefreash, __LINE__);
}
