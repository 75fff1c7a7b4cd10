/*
 * Builds the rows of a suit list: a suit button with up to five piece rows beneath it, hidden
 * until the suit unfolds. The static layer methods create a row, store its owner and table entries
 * and fill in the texts. A press changes nothing in the row itself; it is passed to the owner
 * through ISuitRowOwner, and the look changes when setSelected, setSubSelected or the pieces' own
 * setSelected is called. The rows keep plain pointers to the table entries they are given.
 */
#include "CMySuitButtonLayer.h"

#include "CConfig.h"
#include "CMyMenu.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace {
const char* const kSheet = "ccbi/smithy.plist";
const eng::Color3B kBlack(0, 0, 0);
// Part 1..5 -> the frame of its label; other parts show none.
const char* const kPartFrames[] = {"smithy_forge_equip_label_head.png", "smithy_forge_equip_label_coat.png",
                                   "smithy_forge_equip_label_trousers.png", "smithy_forge_equip_label_weapon.png",
                                   "smithy_forge_equip_label_necklace.png"};

eng::MenuItemImage* makeButton(const char* normal, const char* selected, const eng::MenuHandler& press) {
  // The sheet is added before the button is made, because its frames are looked up by name. The
  // part labels set later come from the frame cache too.
  eng::FrameCache::get()->addSheet(kSheet);
  eng::MenuItemImage* button = eng::MenuItemImage::createWithFrames(normal, selected);
  if (button) button->setCallback(press);
  return button;
}

void showLook(eng::MenuItem* button, bool selected) {
  if (!button) return;
  if (selected)
    button->selected();
  else
    button->unselected();
}
}  // namespace

// ---- the piece's sub-row ----

CMySuitSubButtonLayer* CMySuitSubButtonLayer::layer(eng::Node* owner, const _EquipmentDataCfg* piece,
                                                    const _EquipmentDataCfg* suit) {
  // A null piece gives a null row, which updateSubEquip relies on for members that are not in the
  // table.
  if (!piece) return nullptr;
  CMySuitSubButtonLayer* row = create();
  if (!row) return nullptr;
  row->m_pOwner = owner;
  row->m_pPiece = piece;
  row->m_pSuit = suit;
  // The name label and part picture are made in init, so the row has to come out of create before
  // they are filled.
  row->m_pName->setString(piece->name);
  const int part = piece->equipPart;
  if (part >= 1 && part <= 5) {
    // Parts count from 1 and the array from 0: part 3 takes entry 2, the trousers label. With
    // other values the picture stays hidden, as init left it.
    row->m_pPart->setDisplayFrame(eng::FrameCache::get()->frame(kPartFrames[part - 1]));
    row->m_pPart->setVisible(true);
  }
  row->setFileId("forge" + std::to_string(piece->id));
  return row;
}

bool CMySuitSubButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  setContentSize(eng::Size(WIDTH, HEIGHT));
  m_pButton = makeButton("smithy_forge_btn_equip.png", "smithy_forge_btn_equip_s.png",
                         eng::MenuHandler::bind(this, ENG_SEL(CMySuitSubButtonLayer::equipCallback)));
  // Without its button or menu the row fails to initialise; the small mark below is optional and
  // is just left out.
  if (!m_pButton) return false;
  m_pButton->setPosition(eng::Point(85, 14.5f));
  m_pMenu = CMyMenu::create(m_pButton, nullptr);
  if (!m_pMenu) return false;
  m_pMenu->setPosition(eng::Point(0, 0));
  addChild(m_pMenu);
  eng::SpriteNode* mark = eng::SpriteNode::createWithFrameName("smithy_forge_suit_subordinate.png");
  if (mark) {
    mark->setPosition(eng::Point(15, 17));
    addChild(mark);
  }
  m_pName = eng::Label::create("", CConstants::DEF_FONT_TYPE, 12);
  m_pName->setColor(kBlack);
  m_pName->setAnchorPoint(eng::Point(0, 0.5f));
  m_pName->setPosition(eng::Point(65, 14.5f));
  addChild(m_pName);
  m_pPart = eng::SpriteNode::create();
  m_pPart->setPosition(eng::Point(45, 14.5f));
  m_pPart->setVisible(false);
  addChild(m_pPart);
  return true;
}

void CMySuitSubButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CMySuitSubButtonLayer::setSelected(bool selected) { showLook(m_pButton, selected); }

void CMySuitSubButtonLayer::setMenuEnable(bool enable) { m_pMenu->setEnabled(enable); }

void CMySuitSubButtonLayer::equipCallback(eng::Ref*) {
  // A null owner, or one that is not an ISuitRowOwner, makes the press do nothing.
  if (auto* forge = dynamic_cast<ISuitRowOwner*>(m_pOwner)) forge->onSuitSubButtonSelected(this);
}

// ---- the suit row ----

CMySuitButtonLayer* CMySuitButtonLayer::layer(eng::Node* owner, int index, const _EquipmentDataCfg* suit) {
  if (!suit) return nullptr;
  CMySuitButtonLayer* row = create();
  if (!row) return nullptr;
  row->m_pOwner = owner;
  row->m_iIndex = index;
  row->m_pSuit = suit;
  // Needs m_pOwner and m_pSuit set above, because the piece rows are made with both. It adds
  // children and removes none, so it is meant to run once per row.
  row->updateSubEquip();
  row->m_pName->setString(suit->name);
  row->setFileId("suit" + std::to_string(suit->id));
  return row;
}

bool CMySuitButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  setContentSize(eng::Size(WIDTH, HEIGHT));
  m_pButton = makeButton("smithy_forge_btn_suit.png", "smithy_forge_btn_suit_s.png",
                         eng::MenuHandler::bind(this, ENG_SEL(CMySuitButtonLayer::suitCallback)));
  if (!m_pButton) return false;
  m_pButton->setAnchorPoint(eng::Point(0, 0));
  m_pButton->setPosition(eng::Point(0, 0));
  m_pMenu = CMyMenu::create(m_pButton, nullptr);
  if (!m_pMenu) return false;
  m_pMenu->setPosition(eng::Point(0, 0));
  addChild(m_pMenu);
  m_pName = eng::Label::create("", CConstants::DEF_FONT_TYPE, 14);
  m_pName->setColor(kBlack);
  m_pName->setPosition(eng::Point(74, 14.5f));
  addChild(m_pName);
  return true;
}

void CMySuitButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CMySuitButtonLayer::updateSubEquip() {
  // The table keeps the members in five separate fields; the array lets one loop treat them alike.
  const int members[PIECES] = {m_pSuit->memberId1, m_pSuit->memberId2, m_pSuit->memberId3, m_pSuit->memberId4,
                               m_pSuit->memberId5};
  CConfig* config = CConfig::sharedConfig();
  for (int k = 0; k < PIECES; ++k) {
    // A member id the table does not hold leaves its place empty.
    const _EquipmentDataCfg* piece = members[k] > 0 ? config->getEquipmentDataCfg(static_cast<unsigned>(members[k])) : nullptr;
    CMySuitSubButtonLayer* sub = CMySuitSubButtonLayer::layer(m_pOwner, piece, m_pSuit);
    m_arrSubRows[static_cast<size_t>(k)] = sub;
    if (!sub) continue;
    sub->setAnchorPoint(eng::Point(0, 0));
    // The pieces are stacked downwards in steps of 29, at y = 116, 87, 58, 29 and 0. A missing
    // piece leaves a gap, since the position depends on k and not on the rows made.
    sub->setPosition(eng::Point(0, 116 - 29 * k));
    sub->setVisible(false);
    addChild(sub);
  }
}

// Null has two meanings here: an index outside the five places, or a place whose piece was not
// found.
CMySuitSubButtonLayer* CMySuitButtonLayer::getSubRow(int index) const {
  return index >= 0 && index < PIECES ? m_arrSubRows[static_cast<size_t>(index)] : nullptr;
}

// The row's origin is at the bottom, so unfolding lifts the suit button to 145, one step of 29
// above the first piece at 116. The name keeps its offset of 14.5 within the button: 145 + 14.5 =
// 159.5.
void CMySuitButtonLayer::setUnfoldSuit(bool unfold) {
  setContentSize(eng::Size(WIDTH, unfold ? OPEN_HEIGHT : HEIGHT));
  m_pButton->setPositionY(unfold ? 145 : 0);
  m_pName->setPositionY(unfold ? 159.5f : 14.5f);
  for (CMySuitSubButtonLayer* sub : m_arrSubRows)
    if (sub) sub->setVisible(unfold);
}

// Selection and unfolding go together: the selected suit is open and a deselected one is folded.
void CMySuitButtonLayer::setSelected(bool selected) {
  m_bSelected = selected;
  setUnfoldSuit(selected);
  showLook(m_pButton, selected);
}

// Gives all the pieces the same look; to mark a single piece, call setSelected on the row from
// getSubRow.
void CMySuitButtonLayer::setSubSelected(bool selected) {
  for (CMySuitSubButtonLayer* sub : m_arrSubRows)
    if (sub) sub->setSelected(selected);
}

// Each piece row has a menu of its own, so disabling only the suit's menu would leave the pieces
// open to presses.
void CMySuitButtonLayer::setMenuEnable(bool enable) {
  m_pMenu->setEnabled(enable);
  for (CMySuitSubButtonLayer* sub : m_arrSubRows)
    if (sub) sub->setMenuEnable(enable);
}

void CMySuitButtonLayer::setSubMenuEnable(int index, bool enable) {
  if (CMySuitSubButtonLayer* sub = getSubRow(index)) sub->setMenuEnable(enable);
}

void CMySuitButtonLayer::suitCallback(eng::Ref*) {
  // The index goes along so that the owner can tell which suit was pressed without searching its
  // rows.
  if (auto* forge = dynamic_cast<ISuitRowOwner*>(m_pOwner)) forge->onSuitButtonSelected(this, m_iIndex);
}
