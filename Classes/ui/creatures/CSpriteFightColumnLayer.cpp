// The battle slots: building, the slots and their opening buttons, choosing a slot, the skill
// area, the rest and opening buttons, and the scene-file hooks.
#include "CSpriteFightColumnLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CMySpriteButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteInfoLayer.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ISpriteTeam.h"

namespace pb = com::brisvale::vesko::zav::protocol;

// Neighbouring centres are 110 apart, more than twice DROP_RADIUS, so a drop point can be near
// enough to one slot at most: the first slot reaches to x 112 and the second starts at 142.
const eng::Point CSpriteFightColumnLayer::SLOT_CENTRES[SLOT_COUNT] = {{72, 222}, {182, 222}, {292, 222}, {402, 222}};

namespace {
// Each point lies 16 right of and 19 below its slot's centre: {72, 222} gives {88, 203}. The badge
// and the level number share it, so a moved slot needs both tables changed.
const eng::Point kBadgeAt[CSpriteFightColumnLayer::SLOT_COUNT] = {{88, 203}, {198, 203}, {308, 203}, {418, 203}};
// The z order the guide pointer is added with.
const int kGuideSign = 304;
// The guide this tab takes part in: step 1 becomes 2 when an occupied slot is tapped, and step 2
// becomes 3 when a skill slot is pressed.
const int kSkillGuide = 5;

using uikit::text;

// What the opening buttons ask: the words put into "expandfightcolunm" (tags 0, 1, 2).
struct OpeningText {
  const char* early;  // null: none
  const char* which;
};
// Indexed by the tag of the opening button, so the order must follow the tags; openColumnCallback
// refuses a tag outside 0 to 2 before it reads here.
const OpeningText kOpeningTexts[] = {{"advance", "second"}, {"advance", "third"}, {nullptr, "fourth"}};

// In this and the next two tables the place of a name is the array index its node is bound to, so
// the order must stay first to fourth.
const char* const kSkillButtons[] = {"m_mFirstSkill", "m_mSecondSkill", "m_mThirdSkill", "m_mFourthSkill"};
const char* const kSlotButtons[] = {"m_mSpriteFirstColumn", "m_mSpriteSecondColumn", "m_mSpriteThirdColumn",
                                    "m_mSpriteFourthColumn"};
const char* const kUnEquipMarks[] = {"m_sFirstSkillUnEquip", "m_sSecondSkillUnEquip", "m_sThirdSkillUnEquip",
                                     "m_sFourthSkillUnEquip"};

int guideId() { return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
// The step lives in the shared run-time data, not in this panel, so other screens can read and
// move it.
int guideStep() { return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_STEP); }
void setGuideStep(int step) { CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step); }
}  // namespace

CSpriteFightColumnLayer::~CSpriteFightColumnLayer() {
  // existing() may answer null, and then there is no list to leave. This also runs for a tab that
  // was found malformed and so never registered.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

_PlayerInfo* CSpriteFightColumnLayer::player() const { return CPbModel::sharedPbModel()->player(); }

// Without a player record the capacity counts as 0.
int CSpriteFightColumnLayer::capacity() const {
  const _PlayerInfo* me = player();
  return me ? me->battleSpriteCapacity : 0;
}

// ---- building ----

void CSpriteFightColumnLayer::buildNodes() {
  // The sheet has to be added before the badges below are made, since they are looked up in it by
  // frame name.
  eng::FrameCache::get()->addSheet(CMySpriteButtonLayer::SHEET);
  for (eng::SpriteNode*& picture : m_arrPictures) {
    picture = eng::SpriteNode::create();
    picture->setVisible(false);
    // The tag holds the index of the creature in the player's list; -1 means that the slot is
    // empty. Requests take their index from this tag, so it must change together with the creature
    // shown.
    picture->setTag(-1);
    addChild(picture);
  }
  for (size_t s = 0; s < SLOT_COUNT; ++s) m_arrPictures[s]->setPosition(SLOT_CENTRES[s]);
  m_pDrag = eng::SpriteNode::create();
  m_pDrag->setPosition(SLOT_CENTRES[0]);
  m_pDrag->setVisible(false);
  m_pDrag->setTag(-1);
  addChild(m_pDrag);
  for (size_t s = 0; s < SLOT_COUNT; ++s) {
    m_arrBadges[s] = eng::SpriteNode::createWithFrameName(CMySpriteButtonLayer::BADGE_FRAME);
    m_arrBadges[s]->setPosition(kBadgeAt[s]);
    m_arrBadges[s]->setVisible(false);
    addChild(m_arrBadges[s]);
  }
  for (size_t s = 0; s < SLOT_COUNT; ++s) {
    m_arrLevels[s] = eng::BitmapLabel::create("00", CMySpriteButtonLayer::LEVEL_FONT);
    m_arrLevels[s]->setPosition(kBadgeAt[s]);
    m_arrLevels[s]->setVisible(false);
    addChild(m_arrLevels[s]);
  }
  // The skill area is built in its layer before it is given the marks, which are copied into an
  // array of plain pointers because the members are retained holders.
  m_skills.build(m_skillLayer);
  std::array<eng::Node*, SLOT_COUNT> marks{};
  for (size_t s = 0; s < SLOT_COUNT; ++s) marks[s] = m_arrUnEquipMarks[s];
  m_skills.setMarks(marks);
}

void CSpriteFightColumnLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  // The detail panel is part of the tab: without it (or with a member of the wrong kind) the
  // tab is not shown.
  if (!m_spriteInfo || !m_spriteInfo->isWellFormed()) {
    if (!m_spriteInfo) eng::log("CSpriteFightColumnLayer::onNodeLoaded  no m_spriteInfo");
    markMalformed();
    return;
  }
  // The setup starts only after both checks, so a malformed tab neither listens to the model nor
  // takes touches.
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  setTouchPriority(TOUCH_PRIORITY);
  setSwallowsTouches(true);
  setTouchEnabled(true);
  // The nodes must exist before the slots are filled: addSpriteToColumn returns at once while the
  // first picture is null. The details are hidden last, so the tab opens with no creature shown.
  buildNodes();
  updateSpritesLayer();
  setSpriteInfoVisible(false);
}

// ---- the slots ----

void CSpriteFightColumnLayer::showOpenings(int open) {
  // A capacity outside 1 to 4 leaves the buttons as they were.
  if (open < 1 || open > SLOT_COUNT) return;
  // A capacity of 2 enables slots 0 and 1, hides the level 10 button and keeps the level 20 and
  // ingot buttons visible.
  for (int s = 0; s < SLOT_COUNT; ++s)
    if (m_arrSlotButtons[static_cast<size_t>(s)]) m_arrSlotButtons[static_cast<size_t>(s)]->setEnabled(s < open);
  if (m_m10Open) m_m10Open->setVisible(open < 2);
  if (m_m20Open) m_m20Open->setVisible(open < 3);
  if (m_mVcoinOpen) m_mVcoinOpen->setVisible(open < 4);
}

// The second slot opens by itself at player level 10, the third at 20.
void CSpriteFightColumnLayer::openLevelSlots(_PlayerInfo& me) {
  struct LevelSlot {
    int level;
    eng::MenuItemImage* button;
    int slot;
  };
  // The slot is counted from 0, so it is also the capacity the player has just before that slot
  // opens.
  const LevelSlot steps[] = {{10, m_m10Open, 1}, {20, m_m20Open, 2}};
  for (const LevelSlot& step : steps) {
    // A visible opening button stands for a slot still closed, which is why showOpenings must run
    // first to bring the buttons in line with the capacity.
    if (me.level < step.level || !step.button || !step.button->isVisible()) continue;
    // The test keeps a slot already counted from being counted twice. At level 20 with capacity 1
    // the first step makes it 2 and the second, finding 2 <= 2, makes it 3.
    if (me.battleSpriteCapacity <= step.slot) me.battleSpriteCapacity += 1;
    step.button->setVisible(false);
    if (eng::MenuItemImage* slot = m_arrSlotButtons[static_cast<size_t>(step.slot)]) slot->setEnabled(true);
  }
}

void CSpriteFightColumnLayer::updateSpritesLayer() {
  _PlayerInfo* me = player();
  if (me) {
    showOpenings(me->battleSpriteCapacity);
    openLevelSlots(*me);
  }
  // The slots are emptied even when there is no player, so that no pointer into an earlier record
  // stays behind.
  for (int s = 0; s < SLOT_COUNT; ++s) removeSpriteFromColumn(s);
  if (!me) return;
  // Position 0 is the rest pen. The list index goes along because the picture's tag must carry it.
  for (size_t i = 0; i < me->sprites.size(); ++i)
    if (me->sprites[i] && me->sprites[i]->position != 0) addSpriteToColumn(me->sprites[i], static_cast<int>(i));
}

void CSpriteFightColumnLayer::removeSpriteFromColumn(int slot) {
  // Apart from the range the nodes are checked one by one, so a slot can be emptied before
  // buildNodes has run. The selection is not touched.
  if (slot < 0 || slot >= SLOT_COUNT) return;
  const size_t s = static_cast<size_t>(slot);
  m_arrSlotSprites[s] = nullptr;
  if (m_arrPictures[s]) {
    m_arrPictures[s]->setVisible(false);
    m_arrPictures[s]->setTag(-1);
  }
  if (m_arrBadges[s]) m_arrBadges[s]->setVisible(false);
  if (m_arrLevels[s]) m_arrLevels[s]->setVisible(false);
}

void CSpriteFightColumnLayer::addSpriteToColumn(_SpriteInfo* sprite, int index) {
  // Positions count from 1 and slots from 0: position 3 fills slot 2. A position outside 1 to 4 is
  // ignored, and of two creatures with the same position the one added later is shown.
  if (!sprite || sprite->position < 1 || sprite->position > SLOT_COUNT || !m_arrPictures[0]) return;
  const size_t s = static_cast<size_t>(sprite->position - 1);
  m_arrSlotSprites[s] = sprite;
  const _PetDataCfg* row = CSpriteLook::petRow(sprite->creatureId, "CSpriteFightColumnLayer::addSpriteToColumn");
  CItemLook::showPicture(m_arrPictures[s], CSpriteLook::iconPicture(row));
  m_arrPictures[s]->setTag(index);
  m_arrBadges[s]->setVisible(true);
  m_arrLevels[s]->setString(std::to_string(sprite->level));
  m_arrLevels[s]->setVisible(true);
}

// ---- choosing a slot ----

void CSpriteFightColumnLayer::spriteColumnCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  if (!button || button->getTag() < 0 || button->getTag() >= SLOT_COUNT) return;
  // The choice is stored before the slot is known to hold a creature, so m_iSelected can name an
  // empty slot; its users check the slot's creature for null.
  m_iSelected = button->getTag();
  if (!m_arrSlotSprites[static_cast<size_t>(m_iSelected)]) {
    // An empty slot has no details to show; the parent, when it is a creature team, is asked to
    // turn to the rest pen instead.
    if (auto* team = dynamic_cast<ISpriteTeam*>(getParent())) team->restColumnCallback(nullptr);
    return;
  }
  if (guideId() == kSkillGuide && guideStep() == 1) {
    setGuideStep(2);
    updateGuideState();
  }
  selectSlot(m_iSelected);
}

void CSpriteFightColumnLayer::selectSlot(int slot) {
  // The slot must be in range, and m_iSelected must already equal it, because updateSkillInfo
  // reads the member and not this argument.
  const size_t s = static_cast<size_t>(slot);
  if (m_spriteInfo) m_spriteInfo->updateSpriteInfo(m_arrSlotSprites[s], m_arrPictures[s]->getTag());
  setSpriteInfoVisible(true);
  updateSkillInfo();
  for (size_t k = 0; k < SLOT_COUNT; ++k) {
    eng::MenuItemImage* button = m_arrSlotButtons[k];
    if (!button) continue;
    // A disabled button belongs to a closed slot and is left as it is; only the open ones lose
    // their highlight.
    if (k == s)
      button->selected();
    else if (button->isEnabled())
      button->unselected();
  }
}

void CSpriteFightColumnLayer::setSpriteInfoVisible(bool visible) {
  // The flag also guards the rest and skill buttons, which do nothing while the details are
  // hidden.
  m_bInfoShown = visible;
  if (m_spriteInfo) m_spriteInfo->setVisible(visible);
  if (m_skillLayer) m_skillLayer->setVisible(visible);
  m_skills.setVisible(visible);
}

void CSpriteFightColumnLayer::updateSkillInfo() {
  // An empty slot or a selection out of range passes null to the skill area.
  m_skills.fill(m_iSelected >= 0 && m_iSelected < SLOT_COUNT ? m_arrSlotSprites[static_cast<size_t>(m_iSelected)]
                                                             : nullptr);
}

void CSpriteFightColumnLayer::updateRageSkill(const std::string& name) {
  if (m_spriteInfo) m_spriteInfo->updateRageSkill(name);
}

// ---- menus ----

void CSpriteFightColumnLayer::setMenuEnable(bool enable) {
  // The popups call this through the function given to them in the header, so the parent's menus,
  // this tab's menus, the detail panel and dragging are switched together.
  if (auto* team = dynamic_cast<ISpriteTeam*>(getParent())) team->setMenuEnable(enable);
  if (m_mMenu) m_mMenu->setEnabled(enable);
  if (m_mSkillMenu) m_mSkillMenu->setEnabled(enable);
  if (m_spriteInfo) m_spriteInfo->setMenuEnable(enable);
  setTouchEnabled(enable);
}

void CSpriteFightColumnLayer::showTip(const char* key) {
  // One dialog at a time: a tip asked for while another is up is dropped.
  if (m_popups.dialog()) return;
  m_popups.showDialog(text(key), "tipsDialogCallback", nullptr);
}

void CSpriteFightColumnLayer::tipsDialogCallback(eng::Ref*) { m_popups.removeDialog(); }

// ---- the rest pen ----

void CSpriteFightColumnLayer::restCallback(eng::Ref*) {
  _PlayerInfo* me = player();
  // Only the creature shown goes; with none shown the button does nothing.
  if (!me || !m_bInfoShown) return;
  // Null entries count for neither side. The checks that follow run in order and the first that
  // fails gives the tip.
  int fighting = 0, resting = 0;
  for (const _SpriteInfo* sprite : me->sprites)
    if (sprite) ++(sprite->position > 0 ? fighting : resting);
  // The last creature in battle must stay there.
  if (fighting <= 1) return showTip("spriteRestLeastOne");
  if (m_iSelected == 0) return showTip("spriteRestFirstNot");
  // The creature to be sent is counted in: with room for 10, nine resting creatures pass and ten
  // are refused.
  if (resting + 1 > me->restSpriteCapacity) return showTip("spriteRestCapacityLimit");
  const size_t s = static_cast<size_t>(m_iSelected);
  const _SpriteInfo* sprite = m_arrSlotSprites[s];
  if (!sprite) return;
  // A rest request has no drag behind it, so the source is cleared and the target is 0, the rest
  // pen.
  m_iDragSource = -1;
  m_iDropTarget = 0;
  const int index = m_arrPictures[s]->getTag();
  // The creature is picked by its index now, but the request is sent from the callback with the
  // place CPlaceWait hands back, which is the one to use from then on.
  if (beginRequest())
    m_wait.run({CCreaturePick::at(index)}, [this](const CPlaceWait::Places& places) { sendRest(places[0]); });
}

void CSpriteFightColumnLayer::sendRest(int index) {
  const _PlayerInfo* me = player();
  // Everything is looked up again because the callback may run later: a record gone, an index past
  // the end or a creature already resting sends nothing.
  const _SpriteInfo* sprite = me && index < static_cast<int>(me->sprites.size()) ? me->sprites[static_cast<size_t>(index)] : nullptr;
  if (!sprite || sprite->position < 1 || !beginRequest()) return;
  // The position held at this moment is kept as the origin, so the answer can be handled without
  // relying on the slot selected by then.
  keepRequest(CProtocolClient::sharedProtocolClient()->spriteManage(index, pb::BATTLE_POSITION, 0, 0),
              {Ask::REST, index, sprite->position, 0});
}

// ---- opening a slot ----

void CSpriteFightColumnLayer::openColumnCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // A sender that is not a node gets -1 and is turned away with the other bad tags. An open dialog
  // of either kind blocks a second one.
  const int tag = button ? button->getTag() : -1;
  if (tag < 0 || tag > 2 || m_pOpenDialog || m_popups.dialog()) return;
  const OpeningText& words = kOpeningTexts[tag];
  // Tag 0 puts in the texts of "advance" and "second"; tag 2 puts in an empty string and the text
  // of "fourth".
  const std::string message = CTools::formatString("expandfightcolunm", words.early ? text(words.early) : std::string(),
                                                   text(words.which));
  m_pOpenDialog = CDialogLayer::open(this, message,
                                     eng::MenuHandler::bind(this, ENG_SEL(CSpriteFightColumnLayer::expandDialogCloseCallback)),
                                     eng::MenuHandler::bind(this, ENG_SEL(CSpriteFightColumnLayer::expandDialogOkCallback)),
                                     nullptr);
  // The menus go off only if the dialog did open; otherwise nothing would turn them on again.
  if (m_pOpenDialog) setMenuEnable(false);
}

void CSpriteFightColumnLayer::expandDialogCloseCallback(eng::Ref*) {
  if (m_pOpenDialog) m_pOpenDialog->removeFromParentAndCleanup(true);
  m_pOpenDialog = nullptr;
  // The menus stay off while a spinner is shown, since a request is then still waiting.
  setMenuEnable(!m_popups.spinnerShown());
}

void CSpriteFightColumnLayer::expandDialogOkCallback(eng::Ref* sender) {
  // The dialog is closed first on every path, so its pointer is cleared and the menus are restored
  // before the spinner of a new request can disable them again.
  expandDialogCloseCallback(sender);
  _PlayerInfo* me = player();
  if (!me) return;
  // Exactly 500 ingots are enough. Nothing is deducted here; the request is only kept until its
  // answer comes.
  if (me->ingots < OPEN_PRICE) {
    CNotifyLayer::notify(text("vcoinlack").c_str());
    return;
  }
  // No creature is involved, so the index is -1 and both positions are 0.
  if (beginRequest())
    keepRequest(CProtocolClient::sharedProtocolClient()->columnExpand(pb::EXPAND_SPRITE_BATTLE), {Ask::OPEN, -1, 0, 0});
}

// ---- the creature skills screen ----

void CSpriteFightColumnLayer::skillCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // The cast comes before the range check, but an index out of range leaves the creature null and
  // the method returns before s is used again.
  const size_t s = static_cast<size_t>(m_iSelected);
  _SpriteInfo* sprite = m_iSelected >= 0 && m_iSelected < SLOT_COUNT ? m_arrSlotSprites[s] : nullptr;
  if (!button || !sprite || !m_bInfoShown) return;
  // Level 4 gets the tip and level 5 goes on to the skills screen.
  if (sprite->level < SKILL_LEVEL) {
    m_popups.showDialog(text("activeSkillNeed5Lv"), "cfRemoveDialog", CDialogLayer::TIPS_TITLE);
    return;
  }
  if (guideId() == kSkillGuide && guideStep() == 2) setGuideStep(3);
  // Nothing is pushed for a screen that is not there; the tab stays as it was.
  eng::Node* layer = CUiKit::pushFeature("CSpriteFightColumnLayer::skillCallback", SKILL_CCBI,
                                         CUiKit::loadersFor({"CSkillLayer"}));
  // The cast also covers a push that gave no screen: null stays null and nothing is updated. The
  // button's tag is turned into the skill shown in that place.
  if (auto* skills = dynamic_cast<ISpriteSkillScreen*>(layer))
    skills->updateInfo(sprite, m_arrPictures[s]->getTag(), m_skills.shownSkill(button->getTag()));
}

// ---- scene-file hooks ----

void CSpriteFightColumnLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  updateGuideState();
  CTools::scaleChild(this);
  // Set on every entry because onExit gives it up, so the tab receives answers again after a
  // screen pushed over it has closed.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CSpriteFightColumnLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another screen may have become the observer already; clearing it without this check would cut
  // that screen off from its answers.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CSpriteFightColumnLayer::Callbacks CSpriteFightColumnLayer::callbacks() {
  return {ENG_SEL(CSpriteFightColumnLayer::spriteColumnCallback), ENG_SEL(CSpriteFightColumnLayer::openColumnCallback),
          ENG_SEL(CSpriteFightColumnLayer::skillCallback), ENG_SEL(CSpriteFightColumnLayer::restCallback)};
}

void CSpriteFightColumnLayer::bindMembers(eng::MemberBinder& binder) {
  // The strings are matched with the member names in the scene file, so an odd spelling such as
  // "Thrid" can only be changed in both places.
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mSkillMenu", m_mSkillMenu, __LINE__);
  binder.bind("m_spriteInfo", m_spriteInfo, __LINE__);
  binder.bind("m_skillLayer", m_skillLayer, __LINE__);
  binder.bind("m_sSpriteSecondColumnLabel", m_sSpriteSecondColumnLabel, __LINE__);
  binder.bind("m_sSpriteThridColumnLabel", m_sSpriteThridColumnLabel, __LINE__);
  binder.bind("m_sSpriteFourthColumnLabel", m_sSpriteFourthColumnLabel, __LINE__);
  binder.bind("m_sSkillBackground", m_sSkillBackground, __LINE__);
  binder.bind("m_sRestLabel", m_sRestLabel, __LINE__);
  for (size_t s = 0; s < SLOT_COUNT; ++s) binder.bind(kSkillButtons[s], m_arrSkillButtons[s], __LINE__);
  binder.bind("m_mRest", m_mRest, __LINE__);
  for (size_t s = 0; s < SLOT_COUNT; ++s) binder.bind(kSlotButtons[s], m_arrSlotButtons[s], __LINE__);
  binder.bind("m_m10Open", m_m10Open, __LINE__);
  binder.bind("m_m20Open", m_m20Open, __LINE__);
  binder.bind("m_mVcoinOpen", m_mVcoinOpen, __LINE__);
  for (size_t s = 0; s < SLOT_COUNT; ++s) binder.bind(kUnEquipMarks[s], m_arrUnEquipMarks[s], __LINE__);
}

// ---- the guide pointer ----

CGuideSign* CSpriteFightColumnLayer::getGuideSign() {
  // Made on first use and then kept as a child; if creation fails, the next call tries again and
  // this one answers null.
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (m_pGuideSign) addChild(m_pGuideSign, kGuideSign);
  }
  return m_pGuideSign;
}

void CSpriteFightColumnLayer::pointAt(eng::Node* node) {
  CGuideSign* sign = getGuideSign();
  // With a null node the pointer stays where it was, though it may just have been created.
  if (sign && node) sign->setPosition(node->getPosition());
}
