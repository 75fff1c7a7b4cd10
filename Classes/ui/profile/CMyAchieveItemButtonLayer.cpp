/*
 * Builds an achievement row whose look is set in two steps. updateAchievementInfo() fills in the
 * texts and the unreached pictures, then updateAchievementStatus() picks the background, mark and
 * button for a status. The order matters, because the first call puts the unreached pictures back.
 * layer() makes only the first call, so a new row looks unreached until it is given a status.
 */
#include "CMyAchieveItemButtonLayer.h"

#include "CConfig.h"
#include "CMyMenu.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "IAchievementOwner.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// Shared by the button, its caption and the status mark, which take turns here: the mark is hidden
// whenever the other two are shown.
const eng::Point kButtonPos(170, 20);
const char* const kUnreachBg = "achievement_item_bg_unreach.png";
const char* const kReachBg = "achievement_item_bg_reach.png";

// The anchor decides which point of the box lands on the position. The reward box, 60 wide and
// anchored at its right edge at 204, covers 144 to 204; the centred name box, 80 wide at 104,
// covers 64 to 144, so the two meet without overlapping.
eng::Label* makeLabel(float size, const eng::Size& box, eng::TextHAlignment align, const eng::Point& anchor,
                      const eng::Point& at) {
  eng::Label* label = eng::Label::create("", CConstants::DEF_FONT_TYPE, size, box, align);
  label->setColor(eng::Color3B::BLACK);
  label->setAnchorPoint(anchor);
  label->setPosition(at);
  return label;
}

void showFrame(eng::SpriteNode* sprite, const char* frame) {
  sprite->setDisplayFrame(eng::FrameCache::get()->frame(frame));
}
}  // namespace

CMyAchieveItemButtonLayer* CMyAchieveItemButtonLayer::create() {
  return CUiTools::createNode<CMyAchieveItemButtonLayer>();
}

CMyAchieveItemButtonLayer* CMyAchieveItemButtonLayer::layer(eng::Node* owner, int achievementId,
                                                            const _AchievementDataCfg* row) {
  CMyAchieveItemButtonLayer* item = create();
  if (!item) return nullptr;
  item->m_pOwner = owner;
  item->updateAchievementInfo(achievementId, row);
  return item;
}

bool CMyAchieveItemButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  // The sheet goes in first because the pictures below are looked up by frame name.
  eng::FrameCache::get()->addSheet(IAchievementOwner::SHEET);
  setContentSize(eng::Size(WIDTH, HEIGHT));
  m_sItemBg = eng::SpriteNode::create();
  m_sItemBg->setAnchorPoint(eng::Point(0, 0));
  m_sItemBg->setPosition(eng::Point(0, 0));
  addChild(m_sItemBg);
  m_pMenuItem = eng::MenuItemImage::createWithFrames("btn_a_bg.png", "btn_a_bg_s.png", "btn_a_bg_d.png");
  m_pMenuItem->setPosition(kButtonPos);
  m_pMenuItem->setVisible(false);
  m_pMenuItem->setCallback(this, ENG_SEL(CMyAchieveItemButtonLayer::getRewardCallback));
  m_pRowMenu = CMyMenu::create(m_pMenuItem, nullptr);
  if (!m_pRowMenu) return false;
  m_pRowMenu->setAnchorPoint(eng::Point(0, 0));
  m_pRowMenu->setPosition(eng::Point(0, 0));
  addChild(m_pRowMenu);
  m_sGetReward = eng::SpriteNode::createWithFrameName("achievement_label_getreward.png");
  m_sGetReward->setPosition(kButtonPos);
  m_sGetReward->setVisible(false);
  addChild(m_sGetReward);
  m_sStatus = eng::SpriteNode::create();
  m_sStatus->setPosition(kButtonPos);
  addChild(m_sStatus);
  m_lAchieveName = makeLabel(12, eng::Size(80, 16), eng::TextHAlignment::Center, eng::Point(0.5f, 0.5f),
                             eng::Point(104, 44));
  m_lAchieveReward = makeLabel(12, eng::Size(60, 16), eng::TextHAlignment::Right, eng::Point(1, 0.5f),
                               eng::Point(204, 44));
  m_lAchieveDesc = makeLabel(11, eng::Size(135, 30), eng::TextHAlignment::Left, eng::Point(0, 1), eng::Point(5, 35));
  for (eng::Label* label : {m_lAchieveName, m_lAchieveReward, m_lAchieveDesc}) addChild(label);
  return true;
}

void CMyAchieveItemButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

// Frames are set here but visibility is not, so a row that is used again needs
// updateAchievementStatus() afterwards. The id is kept even when the table row is null, so the
// owner can still tell which achievement was meant.
void CMyAchieveItemButtonLayer::updateAchievementInfo(int achievementId, const _AchievementDataCfg* row) {
  m_nAchievementId = achievementId;
  m_pAchievementData = row;
  showFrame(m_sItemBg, kUnreachBg);
  showFrame(m_sStatus, "achievement_unreach.png");
  const CConfig* config = CConfig::sharedConfig();
  m_lAchieveName->setString(row ? row->name : config->getString("unknownAchievement"));
  // A reward of 50 reads as the experience word followed by "+50"; a null row gives "+0".
  m_lAchieveReward->setString(config->getString("experience") + "+" + std::to_string(row ? row->rewardKnowledge : 0));
  m_lAchieveDesc->setString(row ? row->description : "");
  setFileId("achieve" + std::to_string(achievementId));  // what the runner's queries name
}

void CMyAchieveItemButtonLayer::updateAchievementStatus(int status) {
  // Both later statuses share the reached background and differ in what lies on it. FINISHED has
  // no mark, so the button and caption appear; REWARDED brings the mark back and hides them.
  const struct {
    int status;
    const char* background;
    const char* mark;  // null: the mark is hidden and the get-reward button shown
  } kLooks[] = {{pb::STARTED, kUnreachBg, "achievement_unreach.png"},
                {pb::FINISHED, kReachBg, nullptr},
                {pb::REWARDED, kReachBg, "achievement_reach.png"}};
  for (const auto& look : kLooks) {
    if (look.status != status) continue;
    showFrame(m_sItemBg, look.background);
    // With no mark to show, the sprite keeps its last frame while hidden.
    if (look.mark) showFrame(m_sStatus, look.mark);
    m_sStatus->setVisible(look.mark != nullptr);
    m_pMenuItem->setVisible(look.mark == nullptr);
    m_sGetReward->setVisible(look.mark == nullptr);
    return;
  }
}

void CMyAchieveItemButtonLayer::getRewardCallback(eng::Ref*) {
  // A press changes nothing in the row itself: the button stays until updateAchievementStatus() is
  // called with another known status.
  if (auto* screen = dynamic_cast<IAchievementOwner*>(m_pOwner)) screen->onGetRewardClicked(this);
}

void CMyAchieveItemButtonLayer::setMenuEnable(bool enable) { m_pRowMenu->setEnabled(enable); }
