/*
 * Runs the map screen, where the player picks one of six places to adventure in, each open from a
 * minimum level. Loading the scene file fills in the level ranges from the configuration; each
 * time the map is entered it takes over the connection's answers, sets which places are enabled
 * and then resumes a running guide. A tap on a place stores its scene id in the shared run-time
 * data and opens the chooser over the map. While the chooser is open the map's menus are off and
 * the map leaves the observer to it. The guide's id and step live in the same run-time data, so
 * other screens can move the guide on between two visits.
 */
#include "CMapOneLayer.h"

#include "CAdventureTypeChooseLayer.h"
#include "CConfig.h"
#include "CGameData.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CHelpLayer.h"
#include "CMarqueeLayer.h"
#include "CMusicManage.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const int kMapMusic = 1;
const int kGuideNpcChallenge = 2;
const int kGuideCapture = 6;
// Both name lists follow one order, shared with m_arrPlaces and m_arrLevels: bindMembers pairs
// them by index, and pointAtCastle counts on the castle being at 0.
const char* const kPlaceMembers[] = {"m_mCastle", "m_mMonuments", "m_mVolcano", "m_mForest", "m_mStars", "m_mAbyss"};
const char* const kLevelMembers[] = {"m_pBmfCastle", "m_pBmfMonuments", "m_pBmfVolcano",
                                     "m_pBmfForest", "m_pBmfStars",     "m_pBmfAbyss"};

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }

// The place's row; a missing row is logged once per scene id.
const _SceneInformationCfg* placeRow(int sceneId) {
  const _SceneInformationCfg* row = CConfig::sharedConfig()->getSceneInformationCfg(static_cast<unsigned>(sceneId));
  // One slot more than there are places, so an id from 1 up is its own index. The range test below
  // guards the array; an id outside it gets its lookup result without a log line.
  static bool s_logged[CMapOneLayer::PLACE_COUNT + 1] = {};
  if (!row && sceneId >= 1 && sceneId <= CMapOneLayer::PLACE_COUNT && !s_logged[sceneId]) {
    s_logged[sceneId] = true;
    eng::log("CMapOneLayer  no SceneInformation row for place %d", sceneId);
  }
  return row;
}

// Whether the player may enter the place: the first always, the others from their minimum level.
bool placeOpen(int sceneId, const _PlayerInfo& player) {
  if (sceneId <= 1) return true;
  const _SceneInformationCfg* row = placeRow(sceneId);
  // A place without a row stays closed. With minLevel 20, a player of level 19 is kept out and one
  // of level 20 gets in.
  return row && player.level >= row->minLevel;
}
}  // namespace

bool CMapOneLayer::open(const char* caller) {
  CUiKit::Loaders loaders;
  CUiKit::addFrameLoaders(loaders);
  // The map's scene file contains the frames as well, so their loaders must be registered together
  // with its own before the file is read.
  for (const auto& entry : CUiKit::loadersFor({"CChatFrameLayer", "CMapOneLayer"})) loaders.push_back(entry);
  return CUiKit::pushFeature(caller, CCBI, loaders) != nullptr;
}

// ---- the frames ----

IChatFrame* CMapOneLayer::chatFrame() const { return dynamic_cast<IChatFrame*>(m_pChatFrameLayer.get()); }

IGuideFrame* CMapOneLayer::guideFrame(eng::Layer* frame) { return dynamic_cast<IGuideFrame*>(frame); }

// Collects the frames that exist and can be guided; a missing one is skipped, so callers need no
// null tests.
std::vector<IGuideFrame*> CMapOneLayer::frames() const {
  std::vector<IGuideFrame*> out;
  for (eng::Layer* frame : {m_pUserFrameLayer.get(), m_pChatFrameLayer.get(), m_pSocialFrameLayer.get(),
                            m_pFuncFrameLayer.get()})
    if (IGuideFrame* guided = guideFrame(frame)) out.push_back(guided);
  return out;
}

void CMapOneLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  for (IGuideFrame* frame : frames()) frame->setMenuEnable(enable);
}

void CMapOneLayer::onPrivateMessage(const std::string& nickName) {
  IChatFrame* chat = chatFrame();
  if (!chat) {
    eng::log("CMapOneLayer::onPrivateMessage  no chat frame for a whisper to %s", nickName.c_str());
    return;
  }
  chat->chatCallback(nullptr);
  chat->chatSelectCallback(nickName);
}

// Made on first use and kept. updateGuideState takes its existence as the mark that a guide has
// pointed at something on this map.
CGuideSign* CMapOneLayer::getGuideSign() {
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (!m_pGuideSign) return nullptr;
    addChild(m_pGuideSign);
  }
  return m_pGuideSign;
}

// ---- the places ----

void CMapOneLayer::updateMenuItem() {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  // Starts at 1 because the first place has no level limit. Without player data the buttons stay
  // as they are.
  for (size_t i = 1; i < m_arrPlaces.size(); ++i)
    if (m_arrPlaces[i]) m_arrPlaces[i]->setEnabled(placeOpen(m_arrSceneIds[i], *player));
}

void CMapOneLayer::placeCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!button || !player) return;
  // The button's tag in the scene file is the scene id, so a wrong tag is caught by the range test
  // before it is stored.
  const int sceneId = button->getTag();
  if (sceneId < CAdventureTypeChooseLayer::FIRST_PLACE || sceneId > CAdventureTypeChooseLayer::LAST_PLACE) {
    eng::log("CMapOneLayer::placeCallback  a place button names no place: %d", sceneId);
    return;
  }
  // The level is tested again here, whatever the button shows, and a second tap while the chooser
  // is open does nothing.
  if (!placeOpen(sceneId, *player) || getChildByTag(CHOOSER_TAG)) return;
  const int guide = rt()->getDataInt(CRunTimeData::RT_GUIDE_ID);
  // Choosing a place is itself a guide step. The step and the scene id are stored before the
  // chooser opens, so it finds the new values.
  if (guide == kGuideNpcChallenge) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 5);
  if (guide == kGuideCapture) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 2);
  rt()->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, sceneId);
  setMenuEnable(false);
  // The chooser switches the map's menus on again when it closes; without it they come back now.
  if (!CAdventureTypeChooseLayer::openOver(this, sceneId, "CMapOneLayer::placeCallback")) setMenuEnable(true);
}

void CMapOneLayer::homeCallback(eng::Ref*) { eng::Director::get()->popScene(); }

void CMapOneLayer::helpCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // The tag selects what the help shows; a sender that is no node asks for 0.
  CHelpLayer::createLayer(button ? button->getTag() : 0);
}

// ---- the connection ----

void CMapOneLayer::update(PBResponseCode, PBPayloadType) { scheduleOnce(ENG_SEL(CMapOneLayer::cfUpdate), 0); }

void CMapOneLayer::cfUpdate(float) {}

void CMapOneLayer::notify(int code) {
  scheduleOnce(ENG_SEL(CMapOneLayer::cfNotify), 0);
  if (code != pb::CHAT_NOTIFICATION) return;
  auto* queue = static_cast<ChatMessageList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_TRUMPET_QUEUE));
  // Only a chat notification gets this far, and the marquee appears only when a message is waiting
  // in the queue.
  if (queue && !queue->empty()) CMarqueeLayer::show();
}

void CMapOneLayer::cfNotify(float) {}

// ---- entering ----

void CMapOneLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // The first place gets no range, as it is open to everyone. A row with levels 10 and 20 gives
  // "Lv.10-Lv.20".
  for (size_t i = 1; i < m_arrLevels.size(); ++i) {
    const _SceneInformationCfg* row = placeRow(m_arrSceneIds[i]);
    if (row && m_arrLevels[i]) 
      m_arrLevels[i]->setString("Lv." + std::to_string(row->minLevel) + "-Lv." + std::to_string(row->maxLevel));
  }
}

void CMapOneLayer::takeObserver() {
  if (getChildByTag(CHOOSER_TAG)) return;  // the chooser observes while it is open
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // Asks for the records only while none are held, so returning to the map with records sends no
  // request.
  if (CGameData::sharedGameData()->getNpcBattleRecordSize() == 0)
    CProtocolClient::sharedProtocolClient()->challengeRecord();
}

void CMapOneLayer::onEnter() {
  eng::Layer::onEnter();
  takeObserver();
  if (m_pChatFrameLayer)
    if (auto* window = dynamic_cast<IObserver*>(m_pChatFrameLayer->getChildByTag(CHAT_WINDOW_TAG))) {
      // Must follow takeObserver, since the last observer set is the one that hears the answers. A
      // chat window left open gets them back, and the menus under it stay off.
      CProtocolClient::sharedProtocolClient()->setObserver(window);
      setMenuEnable(false);
    }
  CMusicManage::playMusic(kMapMusic);
  CTools::releaseUnusedImgExcept(std::vector<std::string>{"home", "gameframe", "public", "map_one"});
  CTools::releaseSkillEffect();
  // Comes before the guide: pointAtCastle narrows the choice to one button, and this call made
  // afterwards would enable the others again.
  updateMenuItem();
  updateGuideState();
  CTools::scaleChild(this);
}

// ---- the guides ----

void CMapOneLayer::pointAtCastle() {
  // The menu as a whole was switched off while the prompt was shown; it has to be on again for its
  // one remaining button to take a tap.
  if (m_mMenu) m_mMenu->setEnabled(true);
  CTools::enableMenuItemExcept(m_mMenu, m_arrPlaces[0], false);
  if (CGuideSign* sign = getGuideSign())
    if (m_arrPlaces[0]) sign->setPosition(m_arrPlaces[0]->getPosition());
}

void CMapOneLayer::updateGuideState() {
  const int id = rt()->getDataInt(CRunTimeData::RT_GUIDE_ID);
  const int step = rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP);
  if (id <= 0) {
    // Without a sign no guide has pointed here, so there is nothing to undo.
    if (!m_pGuideSign) return;
    CTools::enableMenuItemExcept(m_mMenu, nullptr, true);
    setMenuEnable(true);
    // The calls above enable every button, also those above the player's level; this closes them
    // again.
    updateMenuItem();
    m_pGuideSign->park();
  } else if (id == kGuideNpcChallenge && step == 4) {
    // Nothing on the map can be tapped until the sign appears after GUIDE_SIGN_DELAY, when
    // pointAtCastle switches the menu on for the castle alone.
    if (m_mMenu) m_mMenu->setEnabled(false);
    for (IGuideFrame* frame : frames()) frame->updateGuideState();
    CGuidePromptLayer::guidePrompt(CConfig::sharedConfig()->getString("guideCastle"));
    scheduleOnce(ENG_SEL(CMapOneLayer::cfDelayShowGuideSign), GUIDE_SIGN_DELAY);
  } else if (id == kGuideNpcChallenge && step == 8) {
    // At this step the guide goes on in the function frame, so the map's own buttons are left as
    // they are.
    if (IGuideFrame* functions = guideFrame(m_pFuncFrameLayer)) functions->updateGuideState();
  } else if (id == kGuideCapture && step == 1) {
    pointAtCastle();
  }
}

void CMapOneLayer::cfDelayShowGuideSign(float) { pointAtCastle(); }

// ---- the scene file ----

CMapOneLayer::Callbacks CMapOneLayer::callbacks() {
  return {ENG_SEL(CMapOneLayer::homeCallback), ENG_SEL(CMapOneLayer::helpCallback),
          ENG_SEL(CMapOneLayer::placeCallback)};
}

void CMapOneLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  for (size_t i = 0; i < m_arrPlaces.size(); ++i) {
    binder.bind(kPlaceMembers[i], m_arrPlaces[i], __LINE__);
    binder.bind(kLevelMembers[i], m_arrLevels[i], __LINE__);
  }
  binder.bind("m_pUserFrameLayer", m_pUserFrameLayer, __LINE__);
  binder.bind("m_pFuncFrameLayer", m_pFuncFrameLayer, __LINE__);
  binder.bind("m_pChatFrameLayer", m_pChatFrameLayer, __LINE__);
  binder.bind("m_pSocialFrameLayer", m_pSocialFrameLayer, __LINE__);
}
