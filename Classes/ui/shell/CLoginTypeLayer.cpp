/*
 * Runs the quick login as a chain of requests, each sent when the one before is answered. A tap
 * sends a registration or a login and keeps its ticket in m_tickets; update() queues the reply,
 * and cfUpdate later matches it to its ticket and takes the next step, until the server choice
 * opens. If a session is already logged in, the connection is dropped and opened again first,
 * while the login waits in m_bPendingLogin, m_account and m_passwordMd5. The spinner stands for a
 * login in progress: it blocks a second tap, and its time-out gives the tickets up.
 */
#include "CLoginTypeLayer.h"

#include "CAccountLoginLayer.h"
#include "CConfig.h"
#include "CConstants.h"
#include "CDialogLayer.h"
#include "CGameData.h"
#include "CLoginBgLayer.h"
#include "CLoginFlow.h"
#include "CLoginModel.h"
#include "CMusicManage.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"

namespace {
// The wait between dropping the old connection and trying to open the new one.
const float kReconnectDelay = 1.0f;

// The game tables, in the order they are loaded; each loader reads its file only while its table
// is empty, so a second visit reads nothing again.
struct TableFile {
  const char* file;
  void (CConfig::*load)(const char*);
};
const TableFile kTables[] = {
    {"PetData.csv", &CConfig::loadPetDataCfg},
    {"PetTrainingExperience.csv", &CConfig::loadPetTrainingExperienceCfg},
    {"PetAttributeList.csv", &CConfig::loadPetAttributeListCfg},
    {"ExperienceData.csv", &CConfig::loadExperienceDataCfg},
    {"PetSkills.csv", &CConfig::loadPetSkillsCfg},
    {"PetAttributeChange.csv", &CConfig::loadPetAttributeChangeCfg},
    {"EquipmentData.csv", &CConfig::loadEquipmentDataCfg},
    {"EquipmentMaterial.csv", &CConfig::loadEquipmentMaterialCfg},
    {"GoodsShelvesCfg.csv", &CConfig::loadGoodsShelvesCfg},
    {"StrengthenData.csv", &CConfig::loadStrengthenDataCfg},
    {"CharacterAttributeList.csv", &CConfig::loadCharacterAttributeListCfg},
    {"CharacterSkillData.csv", &CConfig::loadCharacterSkillDataCfg},
    {"NpcData.csv", &CConfig::loadNpcDataCfg},
    {"PetAttributeStrengthen.csv", &CConfig::loadPetAttributeStrengthenCfg},
    {"PetMixFunction.csv", &CConfig::loadPetMixFunctionCfg},
    {"AchievementData.csv", &CConfig::loadAchievementDataCfg},
    {"Quests.csv", &CConfig::loadQuestsCfg},
    {"NomalTask.csv", &CConfig::loadNomalTaskCfg},
    {"EveryDayTask.csv", &CConfig::loadEveryDayTaskCfg},
    {"Illustration.csv", &CConfig::loadIllustrationCfg},
    {"SceneInformation.csv", &CConfig::loadSceneInformationCfg},
    {"NewPlayerGift.csv", &CConfig::loadNewPlayerGiftCfg},
    {"animate.csv", &CConfig::loadAnimateCfg},
};
}  // namespace

CLoginTypeLayer::Callbacks CLoginTypeLayer::callbacks() {
  return {ENG_SEL(CLoginTypeLayer::quickLoginCallback), ENG_SEL(CLoginTypeLayer::accountLoginCallback)};
}

void CLoginTypeLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
}

void CLoginTypeLayer::loadGameTables() {
  CConfig* config = CConfig::sharedConfig();
  for (const TableFile& table : kTables) {
    const std::string path = eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + table.file);
    (config->*table.load)(path.c_str());
  }
}

void CLoginTypeLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  loadGameTables();
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  CLoginModel::sharedLoginModel()->setServerListResponse(nullptr);
  CMusicManage::playMusic(0);
  // Lets the back key reach keyBackClicked.
  setKeypadEnabled(true);
  // The spinner's time-out: what it waited for is given up (a registration still makes its
  // account, which the next try waits for), and a wait for that registration ends.
  m_popups.setOnTimeOut([this] {
    // m_registration keeps its ticket here, so that the next quickLogin can still see that the
    // registration is owed.
    m_tickets.giveUp();
    unschedule(ENG_SEL(CLoginTypeLayer::cfAwaitRegistration));
  });
}

// Runs again when a screen pushed over this one is popped, so the observer is set here too: that
// screen may have taken the replies for itself.
void CLoginTypeLayer::onEnter() {
  eng::Layer::onEnter();
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  CTools::scaleChild(this);
}

void CLoginTypeLayer::keyBackClicked() {
  CGameData::sharedGameData()->save();
  eng::Director::get()->end();
}

void CLoginTypeLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  eng::log("CLoginTypeLayer::update  code %d type %d", static_cast<int>(code), static_cast<int>(payloadType));
  // Queued rather than kept in one field, since several replies may come before cfUpdate runs.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CLoginTypeLayer::cfUpdate), 0);
}

// The event's number is dropped: onLoginConnectEvent asks the model whether the connection is open
// when cfNotify runs.
void CLoginTypeLayer::notify(int) { scheduleOnce(ENG_SEL(CLoginTypeLayer::cfNotify), 0); }

void CLoginTypeLayer::quickLoginCallback(eng::Ref*) {
  if (m_popups.spinnerShown() || !CLoginTickets::roomFor("CLoginTypeLayer")) return;
  m_popups.showSpinner();
  quickLogin();
}

void CLoginTypeLayer::quickLogin() {
  // Cleared first because cfAwaitRegistration also calls this method; only the reconnect branch
  // below sets it.
  m_bPendingLogin = false;
  CRequestLedger* ledger = CProtocolClient::existingLedger();
  if (m_registration && ledger && ledger->owed(m_registration)) {
    eng::log("CLoginTypeLayer  the registration of an earlier try is still owed: its account is waited for");
    // Interval 0 checks on every frame until the ticket is no longer owed.
    schedule(ENG_SEL(CLoginTypeLayer::cfAwaitRegistration), 0);
    return;
  }
  m_registration = 0;
  const _UserInfo* user = CGameData::sharedGameData()->getUserInfo(0);
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // An account without a name or without a password counts as none: a saved name with an empty
  // password still leads to a registration, which carries only CConstants::MAC.
  if (!user || user->userName.empty() || user->userPwd.empty()) {
    const CRequestLedger::Ticket ticket = client->regist(nullptr, nullptr, nullptr, CConstants::MAC.c_str());
    // Remembered only when the request went out, so a failed send leaves 0 and the next tap starts
    // afresh.
    if (CLoginFlow::keep(m_tickets, CLoginAsk::LOGIN, ticket)) m_registration = ticket;
  } else if (CRunTimeData::sharedRunTimeData()->getDataBool(CRunTimeData::RT_LOGGED_IN)) {
    client->disconnectServer();
    scheduleOnce(ENG_SEL(CLoginTypeLayer::cfReconnectAndLogin), kReconnectDelay);
    CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, -1);
    m_bPendingLogin = true;
    // Copied, because the login goes out only after the new connection's update is answered, and
    // the saved account may have changed by then.
    m_account = user->userName;
    m_passwordMd5 = user->userPwd;
  } else {
    CLoginFlow::keep(m_tickets, CLoginAsk::LOGIN, client->login(user->userName.c_str(), user->userPwd.c_str()));
  }
}

void CLoginTypeLayer::cfAwaitRegistration(float) {
  CRequestLedger* ledger = CProtocolClient::existingLedger();
  if (ledger && ledger->owed(m_registration)) return;
  // Stopped before going on, or each later frame would start another login. If the spinner has
  // gone meanwhile, nobody waits any more and no login is sent.
  unschedule(ENG_SEL(CLoginTypeLayer::cfAwaitRegistration));
  // Its answer (the account it made, remembered by the save) or the end of its connection.
  if (m_popups.spinnerShown()) quickLogin();
}

void CLoginTypeLayer::accountLoginCallback(eng::Ref*) {
  CUiTools::pushScreen("ccbi/CAccountLoginLayer.ccbi", {{"CLoginBgLayer", CLoginBgLayerLoader::loader()},
                                                        {"CAccountLoginLayer", CAccountLoginLayerLoader::loader()}});
}

void CLoginTypeLayer::cfReconnectAndLogin(float) {
  // Nothing is sent here on success: the connection event leads through cfNotify to the update
  // request, and its answer sends the login. On failure the flag is cleared, so that a later event
  // does not start this login.
  if (CUiTools::connectEntryServer()) return;
  m_bPendingLogin = false;
  CLoginFlow::showCannotConnect(m_popups);
}

// The order matters: onLoginConnectEvent forgets the tickets of an ended connection, and a reply
// handled after it would match no request.
void CLoginTypeLayer::cfNotify(float) {
  cfUpdate(0);  // the answers that came before the event
  CLoginFlow::onLoginConnectEvent(m_popups, m_bPendingLogin, m_tickets);
}

void CLoginTypeLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

void CLoginTypeLayer::onReply(const CReplyInbox::Reply& reply) {
  const std::optional<CLoginAsk> asked = CLoginFlow::take(m_tickets, reply, "CLoginTypeLayer::cfUpdate");
  if (!asked) return;
  // Its registration answered (whichever way): a later try makes an account of its own.
  if (asked->ticket == m_registration) m_registration = 0;
  // After a dropped session a successful login passes here three times: RECONNECT_UPDATE sends the
  // login, LOGIN asks for the server list, SERVER_LIST opens the server choice. Without a
  // reconnect it starts at LOGIN. A nonzero code ends the chain at whichever step it comes.
  if (reply.code != 0) {
    showRefusal(reply.code);
  } else if (asked->step == CLoginAsk::RECONNECT_UPDATE) {
    CLoginFlow::loginAfterReconnect(m_tickets, m_popups, m_bPendingLogin, m_account, m_passwordMd5);
  } else if (CLoginFlow::continueLogin(m_tickets, m_popups, *asked) == CLoginFlow::LoginStep::SERVER_CHOICE_OPENED &&
             m_mMenu) {
    // The menu has to take taps when the player comes back from the server choice.
    m_mMenu->setEnabled(true);
  }
}

void CLoginTypeLayer::showRefusal(int code) {
  // While the spinner shows, quickLoginCallback ignores taps, so it has to go before another try.
  m_popups.removeSpinner();
  const bool badParameter = code == com::brisvale::vesko::zav::protocol::BAD_PARAMETER_LOGIN;
  m_popups.showDialog(CConfig::sharedConfig()->getString(badParameter ? "loginFailErrParam" : "loginFail"));
}
