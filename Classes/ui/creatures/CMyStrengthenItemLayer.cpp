// An attribute row of the strengthening tab: its nodes, the kinds table and the filling for a level.
#include "CMyStrengthenItemLayer.h"

#include <cmath>
#include <cstdio>

#include "CConfig.h"
#include "CItemLook.h"
#include "CMyItemButtonLayer.h"
#include "CMyMenu.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "ConfigRows.h"

namespace {

// One entry per attribute: kind, text key, icon frame, the creature record's level member, the
// strengthen table's column and the function giving the creature's stat. All six must speak of the
// same attribute, since callers reach the record and the table only through these pointers. kindOf
// matches the kind field, not the position in the array.
const _StrengthenKind kKinds[CMyStrengthenItemLayer::KIND_COUNT] = {
    {CConstants::STRENGTHEN_HP, "blood", "research_strengthen_icon_blood.png", &_SpriteInfo::enforceLevelHp,
     &_PetAttributeStrengthenCfg::blood, &CTools::getPetBlood},
    {CConstants::STRENGTHEN_MP, "mana", "research_strengthen_icon_mana.png", &_SpriteInfo::enforceLevelMp,
     &_PetAttributeStrengthenCfg::mana, &CTools::getPetMana},
    {CConstants::STRENGTHEN_ATK, "attack", "research_strengthen_icon_attack.png", &_SpriteInfo::enforceLevelAtk,
     &_PetAttributeStrengthenCfg::attack, &CTools::getPetAttack},
    {CConstants::STRENGTHEN_DEF, "defense", "research_strengthen_icon_defense.png", &_SpriteInfo::enforceLevelDef,
     &_PetAttributeStrengthenCfg::defense, &CTools::getPetDefense},
    {CConstants::STRENGTHEN_AG, "agile", "research_strengthen_icon_agile.png", &_SpriteInfo::enforceLevelAg,
     &_PetAttributeStrengthenCfg::agile, &CTools::getPetAgile},
};

const eng::Point kCentre(0.5f, 0.5f);
const eng::Point kIconPos(43, 113);
const float kIconScale = 0.75f;
const eng::Point kButtonPos(43, 18);
const eng::Color3B kBlack(0, 0, 0);

using uikit::text;

void showFrame(eng::SpriteNode* node, const char* frame) {
  // An unknown frame name leaves the picture the node already shows.
  if (eng::PictureFrame* picture = eng::FrameCache::get()->frame(frame)) node->setDisplayFrame(picture);
}

eng::SpriteNode* framed(const char* frame, const eng::Point& anchor, const eng::Point& at) {
  // A null frame name gives an empty sprite, used for the icon, whose picture showFrame sets once
  // the kind is known.
  eng::SpriteNode* node = frame ? eng::SpriteNode::createWithFrameName(frame) : eng::SpriteNode::create();
  if (!node) return nullptr;
  node->setAnchorPoint(anchor);
  node->setPosition(at);
  return node;
}

}  // namespace

const _StrengthenKind* CMyStrengthenItemLayer::kindOf(int kind) {
  for (const _StrengthenKind& each : kKinds)
    if (each.kind == kind) return &each;
  return nullptr;
}

int CMyStrengthenItemLayer::shownAmount(float value) {
  // Shares are whole percents in the table: rounding keeps 0.58 from showing 57.
  if (!std::isfinite(value)) return 0;
  // 12.7 is flat and is cut to 12; 0.05 is a share and becomes 5. Exactly 1.0 counts as flat, so
  // it shows as 1 and not as 100 percent.
  const double shown = isFlat(value) ? std::trunc(static_cast<double>(value)) : std::lround(static_cast<double>(value) * 100.0);
  // A larger flat amount stops at 2000000000, which still fits a 32-bit int; casting a double
  // beyond the int range is undefined.
  return shown > 2e9 ? 2000000000 : shown < -2e9 ? -2000000000 : static_cast<int>(shown);
}

CMyStrengthenItemLayer* CMyStrengthenItemLayer::create() { return CUiTools::createNode<CMyStrengthenItemLayer>(); }

CMyStrengthenItemLayer* CMyStrengthenItemLayer::layer(eng::Node* owner, CConstants::STRENGTHEN_TYPE kind, int level) {
  CMyStrengthenItemLayer* row = create();
  if (!row) return nullptr;
  row->m_pOwner = owner;
  // The kind has to be set before the filling, because updateStrengthenInfo picks its table entry
  // by m_eKind.
  row->m_eKind = kind;
  row->updateStrengthenInfo(level);
  return row;
}

eng::Label* CMyStrengthenItemLayer::addLabel(float fontSize, const eng::Size& box, const eng::Point& at, bool white) {
  eng::Label* label = eng::Label::create("", CConstants::DEF_FONT_TYPE, fontSize, box, eng::TextHAlignment::Left);
  if (!label) return nullptr;
  // The white label hangs from its bottom right corner, so the level text grows leftwards over the
  // icon; the black ones start at their left edge and are centred on their height.
  label->setAnchorPoint(white ? eng::Point(1, 0) : eng::Point(0, 0.5f));
  label->setPosition(at);
  if (!white) label->setColor(kBlack);
  addChild(label);
  return label;
}

bool CMyStrengthenItemLayer::init() {
  if (!eng::Layer::init()) return false;
  // The sprites and the button below are found by frame name, so both sheets are added first.
  eng::FrameCache::get()->addSheet(CMyItemButtonLayer::SHEET);
  eng::FrameCache::get()->addSheet(SHEET);
  setContentSize(eng::Size(WIDTH, HEIGHT));
  eng::SpriteNode* background = framed("research_strengthen_bg_strengthenitem.png", eng::Point(0, 0), eng::Point(0, 0));
  eng::SpriteNode* backdrop = framed("bg_goods.png", kCentre, kIconPos);
  m_pIcon = framed(nullptr, kCentre, kIconPos);
  m_pButton = eng::MenuItemImage::createWithFrames("btn_a_bg.png", "btn_a_bg_s.png", "btn_a_bg_d.png");
  eng::SpriteNode* caption = framed("label_strengthen.png", kCentre, kButtonPos);
  if (!background || !backdrop || !m_pIcon || !m_pButton || !caption) return false;
  m_pButton->setPosition(kButtonPos);
  m_pButton->setCallback(this, ENG_SEL(CMyStrengthenItemLayer::strengthenCallback));
  m_pMenu = CMyMenu::create(m_pButton, nullptr);
  if (!m_pMenu) return false;
  m_pMenu->setPosition(eng::Point(0, 0));
  backdrop->setScale(kIconScale);
  m_pIcon->setScale(kIconScale);
  // Added from back to front: the level text follows the icon it lies on, and the caption follows
  // the menu so that it stands over the button.
  addChild(background);
  addChild(backdrop);
  addChild(m_pIcon);
  m_pLevel = addLabel(10, eng::Size(), eng::Point(63, 93), true);
  addChild(m_pMenu);
  addChild(caption);
  m_pTitle = addLabel(12, eng::Size(70, 15), eng::Point(8, 82));
  m_pBonus = addLabel(8, eng::Size(70, 12), eng::Point(8, 70));
  m_pRequire = addLabel(8, eng::Size(70, 12), eng::Point(8, 55));
  m_pCoin = addLabel(8, eng::Size(70, 12), eng::Point(8, 45));
  m_pItem = addLabel(8, eng::Size(80, 12), eng::Point(8, 35));
  return m_pLevel && m_pTitle && m_pBonus && m_pRequire && m_pCoin && m_pItem;
}

void CMyStrengthenItemLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CMyStrengthenItemLayer::showLimit() {
  char line[64];
  std::snprintf(line, sizeof line, "Lv.%d", LEVEL_MAX);
  m_pLevel->setString(line);
  m_pBonus->setString(text("strengthenlimit"));
  // There is no next level to pay for, so the three cost lines go and the button is switched off.
  // updateStrengthenInfo brings both back when the row is filled for a lower level.
  for (eng::Label* label : {m_pRequire, m_pCoin, m_pItem}) label->setVisible(false);
  m_pButton->setEnabled(false);
}

void CMyStrengthenItemLayer::updateStrengthenInfo(int level) {
  const _StrengthenKind* kind = kindOf(m_eKind);
  if (!kind) return;
  // Level 0 or less is filled as level 1, the first one that can be bought.
  if (level < 1) level = 1;
  const std::string title = CUiTools::cutUtf8(text(kind->textKey) + text("strengthen"), 127);
  // The level passed is the next one to reach, so an attribute already at 35 arrives here as 36
  // and gets the limit display.
  if (level > LEVEL_MAX) {
    showFrame(m_pIcon, kind->iconFrame);
    m_pTitle->setString(title);
    return showLimit();
  }
  const _PetAttributeStrengthenCfg* row = CConfig::sharedConfig()->getPetAttributeStrengthenCfg(static_cast<unsigned>(level));
  if (!row) {
    CItemLook::logMissingRow("PetAttributeStrengthen", level, "CMyStrengthenItemLayer::updateStrengthenInfo", "level");
    return;
  }
  // Stored only once the table row is found, so m_pRow and m_iLevel change together and describe
  // the same level.
  m_pRow = row;
  m_iLevel = level;
  showFrame(m_pIcon, kind->iconFrame);
  char line[160];
  std::snprintf(line, sizeof line, "Lv.%d", level);
  m_pLevel->setString(line);
  m_pTitle->setString(title);
  // The kind's member pointer selects the column, so one path serves all five attributes.
  const float value = row->*(kind->column);
  // A value of 20.0 ends in "+20" and 0.05 in "+5%". Both formats take the same arguments; the
  // doubled percent sign prints a single one.
  std::snprintf(line, sizeof line, isFlat(value) ? "%s%s+%d" : "%s%s+%d%%", text(kind->textKey).c_str(),
                text("upperlimit").c_str(), shownAmount(value));
  // snprintf stops at 159 bytes and may do so inside a multi-byte character, hence the UTF-8 cut
  // before the text reaches the label.
  m_pBonus->setString(CUiTools::cutUtf8(line, sizeof line - 1));
  m_pRequire->setString(text("strengthenrequire"));
  std::snprintf(line, sizeof line, "%s:%d", text("coin").c_str(), row->moneyCost);
  m_pCoin->setString(CUiTools::cutUtf8(line, sizeof line - 1));
  // col9 holds the id of the item that is paid; its name comes from the goods table and its
  // quantity from runeCost.
  const _GoodsShelvesCfg* goods = CConfig::sharedConfig()->getGoodsShelvesCfg(static_cast<unsigned>(row->col9));
  if (goods) {
    std::snprintf(line, sizeof line, "%s:%sx%d", text("goods").c_str(), goods->name.c_str(), row->runeCost);
    m_pItem->setString(CUiTools::cutUtf8(line, sizeof line - 1));
  } else {
    CItemLook::logMissingRow("GoodsShelvesCfg", row->col9, "CMyStrengthenItemLayer::updateStrengthenInfo");
  }
  for (eng::Label* label : {m_pRequire, m_pCoin, m_pItem}) label->setVisible(true);
  m_pButton->setEnabled(true);
}

void CMyStrengthenItemLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

void CMyStrengthenItemLayer::strengthenCallback(eng::Ref*) {
  // An owner that does not implement IStrengthenRowOwner is passed over and the press has no
  // effect.
  if (auto* owner = dynamic_cast<IStrengthenRowOwner*>(m_pOwner)) owner->onStrengthenClicked(this);
}
