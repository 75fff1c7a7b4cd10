/*
 * Runs the town screen on each entry and on each button tap. Entering takes the connection back,
 * then settles on one course: role creation, a guide, a pending lottery or the plain home. A
 * feature button locks the menus, may move a running guide on a step and opens its screen; when
 * nothing opens, reopenAfterMissing gives the menus back. Guide progress and player data live in
 * shared singletons, so they are read afresh at each use. The frames and hooks may be absent, and
 * the code checks for that before using them.
 */
#include "CHomeLayer.h"

#include "CAnimateFactory.h"
#include "CConfig.h"
#include "CDialogLayer.h"
#include "CFunctionFrameLayer.h"
#include "CGameData.h"
#include "CGuideLayer.h"
#include "CMarqueeLayer.h"
#include "CMusicManage.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSocialFrameLayer.h"
#include "CTools.h"
#include "CUiKit.h"
#include "CUserFrameLayer.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const char* const kSource = "Classes/ui/CHomeLayer";
const int kHomeMusic = 1;
// The two tags go with the pushed storage and creature screens; the other features pass
// openFeature's default of -1.
const int kStorageTag = 110;
const int kSpriteTeamTag = 100;
const int kResearchLevel = 5;
const int kArenaLevel = 20;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
int guideId() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
void setGuideStep(int step) { rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step); }
// Both ends count: ids 2 and 12 are running guides, 1 and 13 are not.
bool guideRuns() {
  const int id = guideId();
  return id >= 2 && id <= 12;
}

// The model hands out an untyped pointer and the cast checks nothing, so this slot must hold only
// an enter-game reply. An empty slot gives null, which onEnter tests for.
const pb::PBEnterGameResponse* enterGameReply() {
  return static_cast<const pb::PBEnterGameResponse*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ENTER_GAME_RESPONSE));
}

// A creature of level 5 or more whose species the creature table knows opens the research hub.
bool researchOpen(const _PlayerInfo& player) {
  // Both conditions must hold for the same creature: a level 4 of a known species next to a level
  // 7 of an unknown one leaves the hub shut. Null entries are skipped.
  for (const _SpriteInfo* sprite : player.sprites)
    if (sprite && sprite->level >= kResearchLevel &&
        CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(sprite->creatureId)))
      return true;
  return false;
}
}  // namespace

eng::Scene* CHomeLayer::createScene() {
  CUiKit::Loaders loaders;
  CUiKit::addFrameLoaders(loaders);
  loaders.emplace_back("CHomeLayer", CHomeLayerLoader::loader());
  eng::Scene* scene = eng::Scene::create();
  eng::SceneReader* reader = new eng::SceneReader(CUiKit::library(loaders));
  // A root node of another class counts as a failed read, just like a missing file, and the caller
  // gets null.
  auto* home = dynamic_cast<CHomeLayer*>(reader->read(CCBI, scene));
  if (home) {
    // The home keeps its own reference to the manager, because the reader it comes from is given
    // up a few lines below.
    home->setAnimationManager(reader->timelineManager());
    scene->addChild(home);
  }
  reader->autorelease();
  return home ? scene : nullptr;
}

void CHomeLayer::setAnimationManager(eng::TimelineManager* manager) { m_pAnimationManager = manager; }

// The frame is stored as a plain layer and cast on each call. Null means that there is no chat
// frame, so callers test the result.
IChatFrame* CHomeLayer::getChatFrame() const { return dynamic_cast<IChatFrame*>(m_pChatFrameLayer.get()); }

// Absent frames are left out, so the list may be shorter than four but holds no null.
std::vector<IGuideFrame*> CHomeLayer::frames() const {
  std::vector<IGuideFrame*> out;
  if (m_pUserFrameLayer) out.push_back(m_pUserFrameLayer);
  if (IChatFrame* chat = getChatFrame()) out.push_back(chat);
  if (m_pSocialFrameLayer) out.push_back(m_pSocialFrameLayer);
  if (m_pFuncFrameLayer) out.push_back(m_pFuncFrameLayer);
  return out;
}

// Locks or unlocks the home's menu and the four frames together. A caller that locks must see to
// it that something unlocks later, or the home stays dead to taps.
void CHomeLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
  if (m_pUserFrameLayer) m_pUserFrameLayer->setMenuEnable(enable);
  if (m_pFuncFrameLayer) m_pFuncFrameLayer->setMenuEnable(enable);
  if (m_pSocialFrameLayer) m_pSocialFrameLayer->setMenuEnable(enable);
  if (IChatFrame* chat = getChatFrame()) chat->setMenuEnable(enable);
}

// Switches just the storage, shop and go items, one by one; m_pMenu, the frames and the other
// feature items are not touched.
void CHomeLayer::setChatMenuEnable(bool enable) {
  for (eng::MenuItemImage* item : {m_pMiiStorage, m_pMiiShop, m_pMiiGo})
    if (item) item->setEnabled(enable);
}

void CHomeLayer::onPrivateMessage(const std::string& nickName) {
  IChatFrame* chat = getChatFrame();
  if (!chat) {
    eng::log("CHomeLayer::onPrivateMessage  no chat frame for a whisper to %s", nickName.c_str());
    return;
  }
  chat->chatCallback(nullptr);
  chat->chatSelectCallback(nickName);
}

// Counterpart of the animation started in onNodeLoaded: once the gift bag is received the mark
// stops moving. onEnter calls it too, so a change made while another scene was up shows on return.
void CHomeLayer::updateGiftCenter() {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (player && player->newbieGiftBagReceived && m_pGiftcenter) m_pGiftcenter->stopAllActions();
}

// ---- the connection ----

void CHomeLayer::update(PBResponseCode, PBPayloadType) { scheduleOnce(ENG_SEL(CHomeLayer::cfUpdate), 0); }

void CHomeLayer::cfUpdate(float) {}

void CHomeLayer::notify(int code) {
  // Other notifications are dropped here. For chat, the frame fetches its messages first, and the
  // marquee appears only if the trumpet queue holds something.
  if (code != pb::CHAT_NOTIFICATION) return;
  if (IChatFrame* chat = getChatFrame()) chat->getChatMessage();
  auto* queue = static_cast<ChatMessageList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_TRUMPET_QUEUE));
  if (queue && !queue->empty()) CMarqueeLayer::show();
}

// ---- entering ----

void CHomeLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // First claim on the connection, made as soon as the node is read; takeObserverBack settles it
  // again on each entry.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (player && !player->newbieGiftBagReceived && m_pGiftcenter)
    if (eng::Action* animation = CAnimateFactory::getAnimateByName("giftcenter")) m_pGiftcenter->runAction(animation);
}

// A panel sliding out has given the home its menus and the connection back already: a scene
// pushed over the home before the slide ends must find the home unlocked when it pops.
bool CHomeLayer::friendsPanelOpen() const {
  // A panel that is not an IClosingPanel cannot say it is leaving, so it counts as open for as
  // long as it is attached.
  eng::Node* panel = m_pSocialFrameLayer ? m_pSocialFrameLayer->getChildByTag(FRIEND_TAG) : nullptr;
  auto* friends = dynamic_cast<IClosingPanel*>(panel);
  return panel && !(friends && friends->closing());
}

// Picks who hears the connection after an entry; a later setObserver overrides an earlier one. The
// home claims it first, then an adventure chooser wins outright, and without a chooser an open
// chat window takes it. With the friends panel open the home makes no claim, so the current
// observer stays unless one of the other two is up.
void CHomeLayer::takeObserverBack() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  if (m_pSocialFrameLayer && !friendsPanelOpen()) client->setObserver(this);
  // The adventure chooser laid over the home keeps the connection while it is up.
  if (auto* chooser = dynamic_cast<IObserver*>(getChildByTag(CFeatureLinks::ADVENTURE_CHOOSER_TAG))) {
    client->setObserver(chooser);
    return;
  }
  if (!m_pChatFrameLayer) return;
  if (auto* window = dynamic_cast<IObserver*>(m_pChatFrameLayer->getChildByTag(CHAT_WINDOW_TAG)))
    client->setObserver(window);
}

void CHomeLayer::onEnter() {
  eng::Layer::onEnter();
  CMusicManage::playMusic(kHomeMusic);
  takeObserverBack();
  updateGiftCenter();
  // Frees images except those of the three named groups, which the home keeps in use.
  CTools::releaseUnusedImgExcept(std::vector<std::string>{"home", "gameframe", "public"});
  CTools::releaseSkillEffect();

  const pb::PBEnterGameResponse* reply = enterGameReply();
  // The flag is copied out now because the reply is erased further down.
  const bool roleNeeded = reply && reply->initplayerguideneeded();
  // The battle record is requested only while none is held, so coming back with a filled record
  // sends nothing. A player who still lacks a role does not ask either.
  if (CGameData::sharedGameData()->getNpcBattleRecordSize() == 0 && !roleNeeded)
    CProtocolClient::sharedProtocolClient()->challengeRecord();

  if (roleNeeded) {
    startRoleCreation();
  } else {
    // Once no role is needed the reply has served, and later entries find the slot empty. While a
    // role is still needed it stays, so the next entry starts role creation again.
    CPbModel::sharedPbModel()->erase(CPbModel::MODEL_ENTER_GAME_RESPONSE);
    // The order is a priority: the lottery is asked only if no guide took the screen, and the
    // plain state is restored only if neither did.
    if (!doGuide() && !showLottery()) {
      if (!friendsPanelOpen()) restoreState();
      // These two locks follow restoreState so that they have the last word: an open chat window
      // or chooser must keep the menus under it shut.
      if (m_pChatFrameLayer && m_pChatFrameLayer->getChildByTag(CHAT_WINDOW_TAG)) setMenuEnable(false);
      if (getChildByTag(CFeatureLinks::ADVENTURE_CHOOSER_TAG)) setMenuEnable(false);
    }
  }
  CTools::scaleChild(this);
}

// Pushes the guide as a scene of its own, with the home waiting beneath. If the screen cannot be
// read, nothing is pushed and the home stays in view.
void CHomeLayer::startRoleCreation() {
  eng::Scene* scene = eng::Scene::create();
  eng::Node* guide = CUiTools::readNode(CGuideLayer::CCBI,
                                        {{"CGuideBuildRoleLayer", CGuideBuildRoleLayerLoader::loader()},
                                         {"CGuidePetChooseLayer", CGuidePetChooseLayerLoader::loader()},
                                         {"CGuideLayer", CGuideLayerLoader::loader()}},
                                        scene);
  if (!guide) {
    eng::log("CHomeLayer::onEnter  screen missing: %s", CGuideLayer::CCBI);
    return;
  }
  scene->addChild(guide);
  eng::Director::get()->pushScene(scene);
}

// True when the pending egg lottery is (or already was) on the home.
bool CHomeLayer::showLottery() {
  if (!CPbModel::sharedPbModel()->getData(CPbModel::MODEL_EGG_LUCKY_DRAW)) return false;
  // Entering again with the lottery still attached must not lay a second one over it, yet it still
  // counts as shown, so onEnter leaves the menus locked.
  if (getChildByTag(LOTTERY_TAG)) return true;
  // The hook may be unset or may fail; either way false lets onEnter go on to the plain home. The
  // menus are locked only after the lottery is really there.
  auto show = CFeatureLinks::shared().showPendingLottery;
  if (!show || !show(this, LOTTERY_TAG, "CHomeLayer::onEnter")) return false;
  setMenuEnable(false);
  return true;
}

// ---- the feature buttons ----

void CHomeLayer::runTimeline(const char* name) {
  if (m_pAnimationManager) m_pAnimationManager->runTimeline(name);
}

// Callers lock the menus before this call. A successful push leaves them locked; a failed one
// unlocks them at once.
void CHomeLayer::openFeature(const char* caller, const char* path, std::initializer_list<const char*> loaders,
                             int tag) {
  if (!CUiKit::pushFeature(caller, path, CUiKit::loadersFor(loaders), tag)) reopenAfterMissing();
}

void CHomeLayer::reopenAfterMissing() {
  // Nothing opened, so nothing will give the menus back: do it here, leaving a guide's look be.
  if (guideRuns()) {
    // Only the home's own menu comes back here; setMenuEnable would also unlock the four frames.
    if (m_pMenu) m_pMenu->setEnabled(true);
  } else {
    setMenuEnable(true);
  }
}

// Callers return without locking anything: m_popups was built with setMenuEnable as its callback
// and switches the menus through it.
void CHomeLayer::openGateDialog(const char* textKey) {
  m_popups.showDialog(CConfig::sharedConfig()->getString(textKey));
}

void CHomeLayer::goCallback(eng::Ref*) {
  if (!CPbModel::sharedPbModel()->player()) return;
  setMenuEnable(false);
  // Guide 2 jumps to step 4 and guide 6 to step 1. Only the step is written, so the id stays the
  // same and at most one of the two lines applies.
  if (guideId() == 2) setGuideStep(4);
  if (guideId() == 6) setGuideStep(1);
  runTimeline("ship");
  // An empty loader list means that the map's class is not registered, so the chooser is used
  // instead of the map.
  if (CUiKit::loadersFor({"CMapOneLayer"}).empty()) {
    openAdventureHere();
    return;
  }
  auto openMap = CFeatureLinks::shared().openMap;
  if (!openMap || !openMap("CHomeLayer::goCallback")) reopenAfterMissing();
}

// Until the map is built the go button lays the adventure chooser over the home, for the place
// chosen last (the castle at first), as the map does when one of its places is tapped.
void CHomeLayer::openAdventureHere() {
  // Returning here leaves the menus locked by goCallback, which is right while the chooser is
  // still up.
  if (getChildByTag(CFeatureLinks::ADVENTURE_CHOOSER_TAG)) return;  // one chooser at a time
  auto openChooser = CFeatureLinks::shared().openAdventureChooser;
  if (!openChooser || !openChooser(this, "CHomeLayer::goCallback")) reopenAfterMissing();
}

void CHomeLayer::helpCallback(eng::Ref*) {}

void CHomeLayer::shopCallback(eng::Ref*) {
  // Without player data the tap is ignored before the menus are locked, so there is nothing to
  // undo. The storage, smithy and creature buttons do the same.
  if (!CPbModel::sharedPbModel()->player()) return;
  setMenuEnable(false);
  openFeature("CHomeLayer::shopCallback", "CShopLayer.ccbi", {"CShopLayer"});
}

void CHomeLayer::storageCallback(eng::Ref*) {
  if (!CPbModel::sharedPbModel()->player()) return;
  setMenuEnable(false);
  openFeature("CHomeLayer::storageCallback", "ccbi/CStorageLayer.ccbi", {"CStorageLayer"}, kStorageTag);
}

void CHomeLayer::smithyCallback(eng::Ref*) {
  if (!CPbModel::sharedPbModel()->player()) return;
  setMenuEnable(false);
  if (guideId() == 11) setGuideStep(1);
  openFeature("CHomeLayer::smithyCallback", "ccbi/CSmithyLayer.ccbi", {"CSmithyLayer"});
}

void CHomeLayer::researchCallback(eng::Ref*) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  // The gate comes before the lock and the guide step, so a refused tap changes neither.
  if (!researchOpen(*player)) {
    openGateDialog("activeResearchNeed5Lv");
    return;
  }
  setMenuEnable(false);
  const int id = guideId();
  // Four guides lead through the research hub, and each goes to step 1 here.
  if (id == 4 || id == 9 || id == 10 || id == 12) setGuideStep(1);
  runTimeline("research");
  openFeature("CHomeLayer::researchCallback", "ccbi/CResearchLayer.ccbi", {"CResearchLayer"});
}

void CHomeLayer::spriteTreeCallback(eng::Ref*) {
  if (!CPbModel::sharedPbModel()->player()) return;
  setMenuEnable(false);
  if (guideId() == 5) setGuideStep(1);
  openFeature("CHomeLayer::spriteTreeCallback", "ccbi/CSpriteLayer.ccbi", {"CSpriteLayer"}, kSpriteTeamTag);
}

void CHomeLayer::arenaCallback(eng::Ref*) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  // Level 19 gets the dialog, level 20 gets in.
  if (player->level < kArenaLevel) {
    openGateDialog("activeArenaNeed20Lv");
    return;
  }
  setMenuEnable(false);
  if (guideId() == 8) setGuideStep(1);
  openFeature("CHomeLayer::arenaCallback", "ccbi/CArenaBgLayer.ccbi", {"CArenaBgLayer"});
}

void CHomeLayer::giftCenterCallback(eng::Ref*) {
  setMenuEnable(false);
  runTimeline("magicstone");
  // The gift panel is added to the home itself instead of being pushed as a feature, so this
  // method handles a missing panel on its own.
  if (!CUiKit::addPanel("CHomeLayer::giftCenterCallback", this, "ccbi/CGiftRecvLayer.ccbi",
                        CUiKit::loadersFor({"CGiftRecvLayer"})))
    reopenAfterMissing();
}

// ---- scene-file hooks ----

CHomeLayer::Callbacks CHomeLayer::callbacks() {
  // The entries are matched by position, not by name: swapping two would wire a button to
  // another's handler.
  return {ENG_SEL(CHomeLayer::goCallback), ENG_SEL(CHomeLayer::helpCallback), ENG_SEL(CHomeLayer::shopCallback),
          ENG_SEL(CHomeLayer::storageCallback), ENG_SEL(CHomeLayer::giftCenterCallback),
          ENG_SEL(CHomeLayer::smithyCallback), ENG_SEL(CHomeLayer::researchCallback),
          ENG_SEL(CHomeLayer::arenaCallback), ENG_SEL(CHomeLayer::spriteTreeCallback)};
}

// Each string must equal the member name used in the scene file; a renamed field needs its string
// kept or both changed.
void CHomeLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pMiiStorage", m_pMiiStorage, __LINE__);
  binder.bind("m_pMiiShop", m_pMiiShop, __LINE__);
  binder.bind("m_pMiiGo", m_pMiiGo, __LINE__);
  binder.bind("m_pMiiSpriteTree", m_pMiiSpriteTree, __LINE__);
  binder.bind("m_pMiiResearch", m_pMiiResearch, __LINE__);
  binder.bind("m_pMiiArena", m_pMiiArena, __LINE__);
  binder.bind("m_pMiiSmithy", m_pMiiSmithy, __LINE__);
  binder.bind("m_pMiiGiftcenter", m_pMiiGiftcenter, __LINE__);
  binder.bind("m_pGiftcenter", m_pGiftcenter, __LINE__);
  binder.bind("m_pUserFrameLayer", m_pUserFrameLayer, __LINE__);
  binder.bind("m_pFuncFrameLayer", m_pFuncFrameLayer, __LINE__);
  binder.bind("m_pChatFrameLayer", m_pChatFrameLayer, __LINE__);
  binder.bind("m_pSocialFrameLayer", m_pSocialFrameLayer, __LINE__);
  // The chat frame is bound as a layer; it must also be the chat ticker.
  if (binder.bound() && binder.name() == "m_pChatFrameLayer" && !getChatFrame()) {
    eng::messageBox(std::string(kSource) + " function:onAssignCCBMemberVariable line:" + std::to_string(__LINE__),
                    "Assert error");
    // Clearing the field makes a wrong layer count as no chat frame, so the null checks elsewhere
    // cover it.
    m_pChatFrameLayer = nullptr;
  }
}
