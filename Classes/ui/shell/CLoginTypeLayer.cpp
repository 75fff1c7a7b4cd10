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
  setKeypadEnabled(true);
}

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
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CLoginTypeLayer::cfUpdate), 0);
}

void CLoginTypeLayer::notify(int) { scheduleOnce(ENG_SEL(CLoginTypeLayer::cfNotify), 0); }

void CLoginTypeLayer::quickLoginCallback(eng::Ref*) {
  if (m_popups.spinnerShown()) return;
  m_popups.showSpinner();
  m_bPendingLogin = false;
  const _UserInfo* user = CGameData::sharedGameData()->getUserInfo(0);
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  if (!user || user->userName.empty() || user->userPwd.empty()) {
    client->regist(nullptr, nullptr, nullptr, CConstants::MAC.c_str());
  } else if (CRunTimeData::sharedRunTimeData()->getDataBool(CRunTimeData::RT_LOGGED_IN)) {
    client->disconnectServer();
    scheduleOnce(ENG_SEL(CLoginTypeLayer::cfReconnectAndLogin), kReconnectDelay);
    CRunTimeData::sharedRunTimeData()->setDataInt64(CRunTimeData::RT_USER_ID, -1);
    m_bPendingLogin = true;
    m_account = user->userName;
    m_passwordMd5 = user->userPwd;
  } else {
    client->login(user->userName.c_str(), user->userPwd.c_str());
  }
}

void CLoginTypeLayer::accountLoginCallback(eng::Ref*) {
  CUiTools::pushScreen("ccbi/CAccountLoginLayer.ccbi", {{"CLoginBgLayer", CLoginBgLayerLoader::loader()},
                                                        {"CAccountLoginLayer", CAccountLoginLayerLoader::loader()}});
}

void CLoginTypeLayer::cfReconnectAndLogin(float) {
  if (CUiTools::connectEntryServer()) return;
  m_bPendingLogin = false;
  CLoginFlow::showCannotConnect(m_popups);
}

void CLoginTypeLayer::cfNotify(float) { CLoginFlow::onLoginConnectEvent(m_popups, m_bPendingLogin); }

void CLoginTypeLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

void CLoginTypeLayer::onReply(const CReplyInbox::Reply& reply) {
  const int code = reply.code;
  if (m_bPendingLogin && code == 0) {
    m_popups.showSpinner();
    CProtocolClient::sharedProtocolClient()->login(m_account.c_str(), m_passwordMd5.c_str());
    m_bPendingLogin = false;
  } else if (code == 0) {
    if (CLoginFlow::continueLogin(m_popups) == CLoginFlow::LoginStep::SERVER_CHOICE_OPENED && m_mMenu) m_mMenu->setEnabled(true);
  } else {
    m_popups.removeSpinner();
    const bool badParameter = code == com::brisvale::vesko::zav::protocol::BAD_PARAMETER_LOGIN;
    m_popups.showDialog(CConfig::sharedConfig()->getString(badParameter ? "loginFailErrParam" : "loginFail"));
  }
}
