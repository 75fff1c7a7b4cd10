/*
 * Builds the NPC list of the current battle scene, keeps one row selected and turns the battle
 * button into a request whose answer opens the battle. Rows and cells are made in the same order,
 * so m_iSelected serves as index into both m_rows and m_cells. A challenge passes from
 * battleCallback through CBattleAsks to update, which queues the reply, and then to cfUpdate,
 * which opens the battle. The grade noted when asking lets onEnter refresh the stars afterwards.
 * The guide's progress is kept in the shared run-time data, so it survives leaving this screen.
 */
#include "CChooseNpcLayer.h"

#include <algorithm>

#include "CBattleAsks.h"
#include "CBattleLayer.h"
#include "CConfig.h"
#include "CGameData.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CHelpLayer.h"
#include "CNpcItemButtonLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "eng/Texture.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const int kGuideNpcChallenge = 2;
const eng::Point kGuideSignAt(75, 197);

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }

bool inGuide() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kGuideNpcChallenge; }

// Writes the step only while this guide is running, so the same buttons used outside it leave
// RT_GUIDE_STEP untouched.
void setGuideStep(int step) {
  if (inGuide()) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step);
}

// Read anew from the game data on each call, which lets onEnter compare the current record with
// the one noted before the battle.
int gradeOf(const _NpcDataCfg& row) { return CGameData::sharedGameData()->getNpcBattleRecord(static_cast<int>(row.id)); }

void show(eng::Node* node, bool visible) {
  if (node) node->setVisible(visible);
}
}  // namespace

// Defined here because the header only forward-declares CGuideSign, and destroying m_pGuideSign
// needs the complete type.
CChooseNpcLayer::~CChooseNpcLayer() = default;

// ---- the list ----

void CChooseNpcLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // Without a well-formed scene nothing is loaded: m_rows stays empty, selectedRow gives null and
  // the battle button does nothing.
  if (!isWellFormed()) return;
  CConfig* config = CConfig::sharedConfig();
  config->loadNpcDataCfg(eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + "NpcData.csv").c_str());
  const int sceneId = rt()->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID);
  // The returned vector is owned here and freed at the end of this method. Its pointers are copied
  // into m_rows and lead to rows that the config table keeps.
  std::unique_ptr<std::vector<const _NpcDataCfg*>> rows(config->getNpcDataCfgByScene(static_cast<unsigned>(sceneId)));
  m_rows = *rows;
  // Rows past the limit are dropped from the end: of 40 NPCs the first 32 stay, and the others
  // can't be challenged from here.
  if (m_rows.size() > static_cast<size_t>(ROWS_MAX)) {
    eng::log("CChooseNpcLayer::onNodeLoaded  place %d has %zu NPCs, the list shows %d", sceneId, m_rows.size(), ROWS_MAX);
    m_rows.resize(ROWS_MAX);
  }
  if (m_rows.empty()) eng::log("CChooseNpcLayer::onNodeLoaded  place %d has no NPC", sceneId);
  buildList();
  // Selecting the first cell also fills the info panel, so the screen never opens with a list
  // beside an unfilled panel.
  if (!m_cells.empty()) select(m_cells.front());
}

// The container is at least as high as the view, so a short list hangs from the top instead of
// sitting at the bottom. Three rows need 96, the height becomes 170 and the rows sit at 138, 106
// and 74. Ten rows need 320 and run from 288 down to 0.
void CChooseNpcLayer::buildList() {
  const float rowsHeight = ROW_STEP * static_cast<float>(m_rows.size());
  const float height = std::max(rowsHeight, VIEW_HEIGHT);
  // The first row at the top of the container, each next one a step lower.
  float y = height - ROW_STEP;
  m_pContainer = eng::Layer::create();
  for (size_t i = 0; i < m_rows.size(); ++i, y -= ROW_STEP) {
    const _NpcDataCfg& row = *m_rows[i];
    CNpcItemButtonLayer* cell = CNpcItemButtonLayer::layer(this, ROW_NORMAL, ROW_SELECTED, nullptr, row.name, row.level,
                                                           gradeOf(row), static_cast<int>(i));
    // The loop stops rather than skips, so m_cells stays a gapless beginning of m_rows and a
    // cell's position still equals its row index. All rows use the same picture, so the next one
    // would fare no better.
    if (!cell) {
      eng::log("CChooseNpcLayer::buildList  no row picture %s", ROW_NORMAL);
      break;
    }
    cell->setAnchorPoint(eng::Point(0, 0));
    cell->setPosition(eng::Point(ROW_X, y));
    m_pContainer->addChild(cell);
    m_cells.push_back(cell);
  }
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pContainer->setContentSize(eng::Size(LIST_WIDTH, height));
  m_pScrollView = eng::ScrollView::create(eng::Size(LIST_WIDTH, VIEW_HEIGHT), m_pContainer);
  // The list opens at its first rows.
  m_pScrollView->setContentOffset(eng::Point(0, VIEW_HEIGHT - height), false);
  m_pScrollView->setDirection(eng::ScrollDirection::Vertical);
  m_pScrollView->setPosition(eng::Point(0, VIEW_Y));
  addChild(m_pScrollView);
  m_pScrollView->setContentSize(eng::Size(LIST_WIDTH, height));
}

// The bounds check is needed because m_iSelected starts at 0 even when the place has no NPC.
// Callers must handle null.
const _NpcDataCfg* CChooseNpcLayer::selectedRow() const {
  return m_iSelected >= 0 && m_iSelected < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(m_iSelected)]
                                                                          : nullptr;
}

// In the guide a tap on a row also moves on to step 6, and updateGuideState then points at the
// battle button. The selection itself is the same with or without the guide.
void CChooseNpcLayer::onNpcItemSelected(CNpcItemButtonLayer* cell) {
  if (!cell) return;
  if (inGuide()) {
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 6);
    updateGuideState();
  }
  select(cell);
}

// Clears every cell before marking the new one, so one row at a time is highlighted whichever was
// chosen before. The cell must not be null; the callers see to that.
void CChooseNpcLayer::select(CNpcItemButtonLayer* cell) {
  for (CNpcItemButtonLayer* each : m_cells) each->setSelected(false);
  cell->setSelected(true);
  // The cell's own index is what ties it to its row; battleCallback later challenges the NPC at
  // this index.
  m_iSelected = cell->getIndex();
  updateNpcInfo(m_iSelected);
}

void CChooseNpcLayer::updateNpcInfo(int index) {
  if (index < 0 || index >= static_cast<int>(m_rows.size())) return;
  const _NpcDataCfg& row = *m_rows[static_cast<size_t>(index)];
  if (m_pTtfNpcName) m_pTtfNpcName->setString(row.name);
  if (m_pTtfNpcLevel) m_pTtfNpcLevel->setString(CNpcItemButtonLayer::levelText(row.level));
  // A picture name that fails the check leaves the figure shown before in place; the texts and
  // creatures are still updated.
  if (CTools::checkResName(row.image, false, "CChooseNpcLayer::updateNpcInfo"))
    CGuidePromptLayer::showPicture(m_pNpcIcon, std::string(CConfig::FOLDER_NPC) + row.image + CConstants::EXT_PNG);
  if (m_pTtfNpcIntro) m_pTtfNpcIntro->setString(row.intro);
  showCreatures(row);
}

// Slots with a species show its picture; of the slots without one, the NPC's slot count stay as
// they are and the rest are hidden.
void CChooseNpcLayer::showCreatures(const _NpcDataCfg& row) {
  // A row names three species at most, so the last slot is always handled as one without a
  // species.
  const int species[CREATURE_SLOTS] = {row.petId1, row.petId2, row.petId3, 0};
  int unfilled = 0;
  for (int slot = 0; slot < CREATURE_SLOTS; ++slot) {
    eng::SpriteNode* picture = m_pSprite[slot];
    eng::SpriteNode* background = m_pSpriteBg[slot];
    if (species[slot] > 0) {
      show(picture, true);
      show(background, true);
      // A species without a row keeps the picture the slot had.
      const std::string file = CSpriteLook::iconPicture(CSpriteLook::petRow(species[slot], "CChooseNpcLayer::updateNpcInfo"));
      if (!file.empty()) CGuidePromptLayer::showPicture(picture, file);
    } else if (row.petSlotCount > 0 && unfilled < row.petSlotCount) {
      ++unfilled;
    } else {
      show(picture, false);
      show(background, false);
    }
  }
}

// Also the callback given to m_popups, so the menu, the rows and the scrolling are switched
// together.
void CChooseNpcLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
  // The rows too: the answer belongs to the NPC chosen when the battle was asked for.
  for (CNpcItemButtonLayer* cell : m_cells) cell->setMenuEnable(enable);
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}

// ---- entering and leaving ----

void CChooseNpcLayer::onEnter() {
  eng::Layer::onEnter();
  // Set on every entry, since onExit gives the observer up when the battle covers this screen.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // The spinner's time-out gives the challenge up; it stays owed until its answer.
  m_popups.setOnTimeOut([] { CBattleAsks::shared().giveUp(); });
  updateGuideState();
  CTools::releaseSkillEffect();
  // Holds only after a battle was asked for. If the grade was 1 then and is 3 now, only the
  // selected cell's stars are redrawn and 3 becomes the new value to compare with. An unchanged
  // grade touches nothing.
  if (m_iGradeBefore >= 0) {
    const _NpcDataCfg* row = selectedRow();
    const int grade = row ? gradeOf(*row) : m_iGradeBefore;
    // The cell count is checked apart from the row, because m_cells can be shorter than m_rows
    // when a cell couldn't be made.
    if (grade != m_iGradeBefore && m_iSelected < static_cast<int>(m_cells.size())) {
      m_iGradeBefore = grade;
      m_cells[static_cast<size_t>(m_iSelected)]->updateStars(grade);
    }
  }
  CTools::scaleChild(this);
}

void CChooseNpcLayer::onExit() {
  // Covered by the battle or left: what is still held is no longer this list's to act on.
  m_replies.take();
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another screen may have registered itself before this one exits; clearing the observer without
  // the test would cut that screen off from its answers.
  if (client->getObserver() == this) client->setObserver(nullptr);
  CUiScreen<CChooseNpcLayer>::onExit();
}

// ---- the buttons ----

void CChooseNpcLayer::helpCallback(eng::Ref* sender) {
  // The sender's tag tells the help layer what to show; a sender that is not a node counts as tag
  // 0.
  auto* button = dynamic_cast<eng::Node*>(sender);
  CHelpLayer::createLayer(button ? button->getTag() : 0);
}

void CChooseNpcLayer::returnCallback(eng::Ref*) {
  // Stored before the scene is popped, so the step is already in place when the screen below takes
  // over.
  setGuideStep(8);
  eng::Director::get()->popScene();
}

void CChooseNpcLayer::battleCallback(eng::Ref*) {
  const _NpcDataCfg* row = selectedRow();
  // One challenge at a time; after the spinner's time-out the player may ask again.
  if (!row || m_popups.spinnerShown()) return;
  rt()->setDataInt(CRunTimeData::RT_BATTLE_TYPE, pb::CHALLENGE);
  rt()->setDataInt(CRunTimeData::RT_BATTLE_NPC_ID, static_cast<int>(row->id));
  // When the request is not made, the method ends before the spinner: no answer would come to take
  // it down, and the noted grade stays as it was.
  if (!CBattleAsks::ask(pb::CHALLENGE, 0, static_cast<int>(row->id), "CChooseNpcLayer")) return;
  // Noted before the battle can change the record; onEnter compares against it on the way back.
  m_iGradeBefore = gradeOf(*row);
  // Only stored here. The prompt of step 7 appears when onEnter calls updateGuideState after the
  // battle.
  setGuideStep(7);
  m_popups.showSpinner();
}

bool CChooseNpcLayer::waitingForBattle() const { return !CBattleAsks::shared().empty(); }

// ---- the connection ----

void CChooseNpcLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // Only the answer to a battle request still waited for goes on (known by its ticket).
  CBattleAsk asked{};
  if (!CBattleAsks::answer("CChooseNpcLayer::update", &asked)) return;
  // The reply is only queued here and handled by cfUpdate from the scheduler, so the scene is not
  // changed from inside the client's callback. Replies that arrive before it runs are handled
  // together.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CChooseNpcLayer::cfUpdate), 0);
}

void CChooseNpcLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  CBattleAsks::shared().onConnectionEvent(code);
  // The spinner goes only if the event left no request waiting; otherwise an answer may still come
  // and it stays.
  if (CBattleAsks::shared().empty() && m_popups.spinnerShown()) m_popups.removeSpinner();
}

void CChooseNpcLayer::cfNotify(float) {}

void CChooseNpcLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    // Taken down for refusals as well, since battleCallback ignores the button as long as the
    // spinner is shown.
    if (m_popups.spinnerShown()) m_popups.removeSpinner();
    // A refusal ends here, without a message; the held battle is the answer's own.
    if (reply.code != pb::OK || reply.payloadType != pb::BATTLE_RESPONSE ||
        !CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE))
      continue;
    CBattleLayer::open("CChooseNpcLayer::cfUpdate");
    // One opened battle is enough: the replies after it in this batch are dropped.
    return;
  }
}

// ---- the guide ----

CGuideSign* CChooseNpcLayer::guideSign() {
  // Created on first use and then reused, so screens outside the guide never get one. Callers must
  // test for null, as creation can fail.
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (!m_pGuideSign) return nullptr;
    addChild(m_pGuideSign, 304);
  }
  return m_pGuideSign;
}

void CChooseNpcLayer::pointAt(eng::MenuItem* onlyEnabled) {
  if (!onlyEnabled) return;
  // The menu as a whole is switched on first, because steps 5 and 7 switch it off and a single
  // enabled item in a disabled menu would not respond. After that the other items are disabled.
  if (m_pMenu) m_pMenu->setEnabled(true);
  CTools::enableMenuItemExcept(m_pMenu, onlyEnabled, false);
  if (CGuideSign* sign = guideSign()) {
    sign->setVisible(true);
    sign->setPosition(onlyEnabled->getPosition());
  }
}

// Step 5 leaves only the first row to tap, step 6 only the battle button, and step 7 shows the
// reward prompt and then points at the return button. The callbacks write the next step: a tap on
// a row 6, the battle 7, the return 8. Other steps change nothing here.
void CChooseNpcLayer::updateGuideState() {
  if (!inGuide()) return;
  switch (rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP)) {
    case 5:
      for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->setSelected(i == 0);
        if (i > 0) m_cells[i]->setMenuEnable(false);
      }
      if (m_pMenu) m_pMenu->setEnabled(false);
      if (CGuideSign* sign = guideSign()) sign->setPosition(kGuideSignAt);
      break;
    case 6: pointAt(m_pMiiBattle); break;
    case 7:
      show(m_pGuideSign.get(), false);
      // The menu stays off for the three seconds of the delay; pointAt switches it on again from
      // cfDelayGuideReturn.
      if (m_pMenu) m_pMenu->setEnabled(false);
      CGuidePromptLayer::guidePrompt(CConfig::sharedConfig()->getString("guideBattleReward"));
      scheduleOnce(ENG_SEL(CChooseNpcLayer::cfDelayGuideReturn), GUIDE_RETURN_DELAY);
      break;
    default: break;
  }
}

// The sign is turned upside down for the return button, and pointAt shows it again after step 7
// hid it.
void CChooseNpcLayer::cfDelayGuideReturn(float) {
  if (CGuideSign* sign = guideSign()) sign->setRotation(180);
  pointAt(m_pMiiReturn);
}

// ---- the scene file ----

CChooseNpcLayer::Callbacks CChooseNpcLayer::callbacks() {
  return {ENG_SEL(CChooseNpcLayer::helpCallback), ENG_SEL(CChooseNpcLayer::returnCallback),
          ENG_SEL(CChooseNpcLayer::battleCallback)};
}

// Members are matched by these strings, so a member renamed here must keep its string unless the
// scene file changes too.
void CChooseNpcLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pLeftBg", m_pLeftBg, __LINE__);
  binder.bind("m_pBattleListTitle", m_pBattleListTitle, __LINE__);
  binder.bind("m_pTtfNpcName", m_pTtfNpcName, __LINE__);
  binder.bind("m_pTtfNpcLevel", m_pTtfNpcLevel, __LINE__);
  binder.bind("m_pNpcIcon", m_pNpcIcon, __LINE__);
  binder.bind("m_pTtfNpcIntro", m_pTtfNpcIntro, __LINE__);
  // Names count from 1 and slots from 0: slot 0 is bound to m_pSprite1 and m_pSpriteBg1. Both
  // tables need one name for each of the CREATURE_SLOTS.
  static const char* const kSprites[CREATURE_SLOTS] = {"m_pSprite1", "m_pSprite2", "m_pSprite3", "m_pSprite4"};
  static const char* const kBacks[CREATURE_SLOTS] = {"m_pSpriteBg1", "m_pSpriteBg2", "m_pSpriteBg3", "m_pSpriteBg4"};
  for (int slot = 0; slot < CREATURE_SLOTS; ++slot) {
    binder.bind(kSprites[slot], m_pSprite[slot], __LINE__);
    binder.bind(kBacks[slot], m_pSpriteBg[slot], __LINE__);
  }
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pMiiBattle", m_pMiiBattle, __LINE__);
  binder.bind("m_pMiiReturn", m_pMiiReturn, __LINE__);
}
