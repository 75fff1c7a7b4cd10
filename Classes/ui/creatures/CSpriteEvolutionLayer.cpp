// The evolution tab: the strip and its paging, the requirement of the creature chosen with the
// silhouette of its next species, the evolve button and its dialog, the answers, the guide and
// the scene-file hooks.
#include "CSpriteEvolutionLayer.h"

#include <algorithm>
#include <optional>

#include "CConfig.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CHelpLayer.h"
#include "CItemLook.h"
#include "CMusicManage.h"
#include "CMySpriteButtonLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CShaderSprite.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"
#include "eng/Texture.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const eng::Point kItemIconPos(240, 105);
const eng::Point kSilhouettePos(390, 48);
const eng::Point kStripGuide(60, 215);
const float kItemIconScale = 0.75f;
const float kGuideBackDelay = 4.0f;
const int kGuideZ = 304;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
using uikit::text;

// Sets the text and also makes the label visible, as the labels start hidden. A label that was not
// bound is skipped.
void showLabel(eng::Label* label, const std::string& value) {
  if (!label) return;
  label->setString(value);
  label->setVisible(true);
}

void setShown(eng::Node* node, bool shown) {
  if (node) node->setVisible(shown);
}
}  // namespace

CSpriteEvolutionLayer::~CSpriteEvolutionLayer() {
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

_PlayerInfo* CSpriteEvolutionLayer::player() const { return CPbModel::sharedPbModel()->player(); }

// Gives null for an index outside the list, -1 included, and without a player. Callers can pass a
// cell's index without testing it first.
_SpriteInfo* CSpriteEvolutionLayer::spriteAt(int index) const {
  const _PlayerInfo* me = player();
  if (!me || index < 0 || index >= static_cast<int>(me->sprites.size())) return nullptr;
  return me->sprites[static_cast<size_t>(index)];
}

// The smaller ratio wins, so both sides fit and the shape is kept. A picture twice as wide and
// three times as high as the box gives 1/3, times the director's factor. A picture that already
// fits, or has no size, gets 1.
float CSpriteEvolutionLayer::fitScale(const eng::Size& picture) {
  if (picture.width <= PICTURE_WIDTH && picture.height <= PICTURE_HEIGHT) return 1.0f;
  return std::min(PICTURE_WIDTH / picture.width, PICTURE_HEIGHT / picture.height) *
         eng::Director::get()->relativeScaleFactor();
}

// ---- the strip ----

void CSpriteEvolutionLayer::updateSpriteLayer() {
  // A rebuild forgets the choice: the display keeps what it shows until the next one.
  m_pSelected = nullptr;
  m_strip.build(this, player(), m_mLeft, m_mRight);
}

// The left arrow asks for the strip's end and the right one for its start.
void CSpriteEvolutionLayer::leftCallback(eng::Ref*) { m_strip.pageToEnd(m_mLeft, m_mRight); }

void CSpriteEvolutionLayer::rightCallback(eng::Ref*) { m_strip.pageToStart(m_mLeft, m_mRight); }

void CSpriteEvolutionLayer::onSpriteSelected(CMySpriteButtonLayer* cell) {
  if (!cell) return;
  // All cells are cleared before the new one is marked. The other way round the new mark would be
  // wiped too.
  for (CMySpriteButtonLayer* each : m_strip.cells()) each->setSpriteSelected(false);
  m_pSelected = cell;
  cell->setSpriteSelected(true);
  // The creature is read from the player's list by index. If there is none, the display stays as
  // it was.
  updateEvolutionLayer(spriteAt(cell->getSpriteIndex()));
}

// ---- the requirement ----

void CSpriteEvolutionLayer::showFitted(eng::SpriteNode* node, const _PetDataCfg* row) {
  if (!node) return;
  // The file is named on the node (dumps show it); a missing one shows the placeholder.
  const std::string path = CSpriteLook::bodyPicture(row);
  // An empty path never reaches the node; like a file that fails to load, it goes to the
  // placeholder.
  if (path.empty() || !node->setPictureFile(path)) CItemLook::showPicture(node, path);
  // Measured after the placeholder may have been set, so the scale fits whichever picture is
  // really shown.
  const eng::Size size = node->texture() ? node->texture()->contentSize() : eng::Size();
  node->setScale(fitScale(size));
  node->setTextureRect(eng::Rect(eng::Point(), node->getContentSize()));
}

// Chooses between the two displays. Without a creature, its row or the row of its next species, it
// returns early and leaves the earlier display standing.
void CSpriteEvolutionLayer::updateEvolutionLayer(_SpriteInfo* sprite) {
  if (!sprite) return;
  const _PetDataCfg* row = CSpriteLook::petRow(sprite->creatureId, "CSpriteEvolutionLayer::updateEvolutionLayer");
  if (!row) return;
  // In this column -1 marks a species that does not evolve; any other value is the level it needs,
  // as showRequirement uses it.
  if (row->col4 == -1) return showCannotEvolve(*row);
  // Negative ids are raised to 0 before the cast, which would turn -1 into 4294967295.
  const _PetDataCfg* evolved = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(std::max(0, row->evolveToId)));
  if (!evolved) {
    eng::log("evolution data erro!");
    return;
  }
  showRequirement(*sprite, *row, *evolved);
}

// Hides what showRequirement shows and uses the level label for the notice. Each part must be set
// here, since the display may still hold another creature's requirement.
void CSpriteEvolutionLayer::showCannotEvolve(const _PetDataCfg& row) {
  showLabel(m_lName, row.name);
  setShown(m_lDstName, false);
  showFitted(m_sHead, &row);
  setShown(m_sHead, true);
  setShown(m_pSilhouette, false);
  setShown(m_lEvolveRequireLabel, false);
  setShown(m_pItemIcon, false);
  showLabel(m_lLevelRequire, text("evolvelimit"));
  setShown(m_lPropsRequire, false);
  if (m_mEvolution) m_mEvolution->setEnabled(false);
}

// The button depends on the level alone. A missing item does not disable it, because pressing it
// then leads to the offer to visit the shop.
void CSpriteEvolutionLayer::showRequirement(const _SpriteInfo& sprite, const _PetDataCfg& row, const _PetDataCfg& evolved) {
  setShown(m_mEvolution, true);
  // Reaching the level is enough: with 20 required, level 20 enables the button and level 19 does
  // not.
  const bool levelMet = sprite.level >= row.col4;
  if (m_mEvolution) m_mEvolution->setEnabled(levelMet);
  // The guide points to the button once it can be pressed; until then the sign stays where onEnter
  // put it.
  if (levelMet && rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == EVOLUTION_GUIDE && m_mEvolution)
    if (CGuideSign* sign = getGuideSign()) sign->setPosition(m_mEvolution->getPosition());
  showLabel(m_lName, row.name);
  showFitted(m_sHead, &row);
  setShown(m_sHead, true);
  // The species it becomes is not named before it is reached.
  showLabel(m_lDstName, "???");
  // The silhouette takes the picture of the next species, while the head above shows the present
  // one.
  showFitted(m_pSilhouette, &evolved);
  setShown(m_pSilhouette, true);
  setShown(m_lEvolveRequireLabel, true);
  // The creature's own level comes first and the required one in brackets: level 12 with 20
  // required ends in ":12(20)".
  showLabel(m_lLevelRequire, CTools::formatText("evolveLevelLine", "%s:%d(%d)", text("level").c_str(), sprite.level, row.col4));
  // Without a row for the item the method stops here, with names, pictures and the level line
  // already set.
  const _GoodsShelvesCfg* item = CConfig::sharedConfig()->getGoodsShelvesCfg(static_cast<unsigned>(std::max(0, row.evolveItemId)));
  if (!item) {
    eng::log("evolution props data erro!");
    return;
  }
  CItemLook::showPicture(m_pItemIcon, CItemLook::of(CConstants::ITEM_TYPE_GOODS, row.evolveItemId).picture);
  const int held = CPbModel::sharedPbModel()->getItemQuantity(row.evolveItemId);
  // One item is needed, so the line reads x1 followed by the quantity held.
  showLabel(m_lPropsRequire,
            CTools::formatText("evolveItemLine", "%s:%sx1/%d", text("props").c_str(), item->name.c_str(), held));
}

// ---- the evolve button ----

void CSpriteEvolutionLayer::evolutionCallback(eng::Ref*) {
  // With nothing chosen the index is -1 and spriteAt gives null, so the next test returns before
  // it reads m_pSelected.
  const int index = m_pSelected ? m_pSelected->getSpriteIndex() : -1;
  _SpriteInfo* sprite = spriteAt(index);
  // The creature at that index must be the very one the cell was built for, otherwise another one
  // could be evolved.
  if (!sprite || sprite != m_pSelected->getSpriteInfo()) return;
  const _PetDataCfg* row = CSpriteLook::petRow(sprite->creatureId, "CSpriteEvolutionLayer::evolutionCallback");
  // The -1 needs its own test, as no level is below it and the comparison would let it through.
  if (!row || row->col4 == -1 || sprite->level < row->col4) return;
  // Without the item no request is sent; a dialog leads to the shop instead. If a dialog is
  // already open, the press is ignored.
  if (CPbModel::sharedPbModel()->getItemQuantity(row->evolveItemId) < 1) {
    if (m_popups.dialog()) return;
    const std::string name = CItemLook::of(CConstants::ITEM_TYPE_GOODS, row->evolveItemId).name;
    return m_popups.showChoice(CTools::formatString("lackEvolutionItem", name.c_str()), "onDialogOkCallback",
                               [this] { onDialogOkCallback(); });
  }
  if (m_popups.spinnerShown() || !CRequestTickets<Pending>::roomFor("CSpriteEvolutionLayer")) return;
  // The index to send comes from the callback, as the creature's place may differ by then.
  m_wait.run({CCreaturePick::at(index)}, [this](const CPlaceWait::Places& places) { sendEvolution(places[0]); });
}

// Repeats the tests of evolutionCallback, since time may pass before the callback runs. Any
// failure ends quietly, without sound or spinner.
void CSpriteEvolutionLayer::sendEvolution(int index) {
  _SpriteInfo* sprite = spriteAt(index);
  const _PetDataCfg* row = sprite ? CSpriteLook::petRow(sprite->creatureId, "CSpriteEvolutionLayer::evolutionCallback") : nullptr;
  // A new record meanwhile: the level and the item must still be there.
  if (!row || row->col4 == -1 || sprite->level < row->col4 ||
      CPbModel::sharedPbModel()->getItemQuantity(row->evolveItemId) < 1 || m_popups.spinnerShown() ||
      !CRequestTickets<Pending>::roomFor("CSpriteEvolutionLayer"))
    return;
  CMusicManage::playSoundEffect(CMusicManage::SE_PET_EVOLVE);
  // The index is kept together with the pointer, so evolveSucceeded can tell whether the same
  // creature still stands there. The spinner is shown only if the request was kept.
  if (m_pending.keep(CProtocolClient::sharedProtocolClient()->spriteEvolveManage(index), {index, sprite}))
    m_popups.showSpinner();
}

void CSpriteEvolutionLayer::onDialogOkCallback() {
  // The dialog must be gone before the shop opens, because evolutionCallback ignores a press while
  // one is up.
  m_popups.removeDialog();
  CUiKit::pushFeature("CSpriteEvolutionLayer::onDialogOkCallback", SHOP_CCBI, CUiKit::loadersFor({"CShopLayer"}));
}

// ---- the answers ----

void CSpriteEvolutionLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // Queues the answer and leaves the work to cfUpdate, outside the connection's call.
  if (payloadType != pb::SPRITE_EVOLVE_RESPONSE && payloadType != pb::BAD_REQUEST_RESPONSE) return;
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CSpriteEvolutionLayer::cfUpdate), 0);
}

void CSpriteEvolutionLayer::notify(int code) {
  // A request sent on a connection that ended is never answered.
  m_pending.onConnectionEvent(code);
}

void CSpriteEvolutionLayer::cfUpdate(float) {
  // Each answer is matched by its ticket. Evolving is the one kind of request sent here, so no
  // type has to be compared, and an unknown ticket does not stop the rest.
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    // Only the answer to an evolution still waited for (its ticket) evolves.
    const std::optional<Pending> asked = m_pending.take(reply.ticket);
    if (!asked) {
      eng::log("CSpriteEvolutionLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
      continue;
    }
    const Pending& pending = *asked;
    // Removed before the outcome is looked at, so a refusal frees the screen as well.
    if (m_popups.spinnerShown()) m_popups.removeSpinner();
    if (reply.payloadType == pb::BAD_REQUEST_RESPONSE) {
      CNotifyLayer::tips(text("badRequest").c_str());
    } else if (reply.code != pb::OK) {
      CNotifyLayer::tips(text("evolveFail").c_str());
    } else {
      evolveSucceeded(pending);
    }
  }
}

// Applies the evolution to the local record, then refreshes what shows the creature. The stored
// pointer is only compared, never read, as its creature may no longer exist.
void CSpriteEvolutionLayer::evolveSucceeded(const Pending& pending) {
  _SpriteInfo* sprite = spriteAt(pending.spriteIndex);
  const _PetDataCfg* row =
      sprite == pending.sprite && sprite ? CSpriteLook::petRow(sprite->creatureId, "CSpriteEvolutionLayer::cfEvolveSuccess")
                                         : nullptr;
  if (!row) {
    eng::log("CSpriteEvolutionLayer::cfEvolveSuccess  the creature of the evolution is gone");
    return;
  }
  CTools::umengEvent(CConstants::COUNT_PET_EVOLUTION);
  CNotifyLayer::tips(text("evolveSuccess").c_str());
  // The row was fetched under the old species, so the item taken off and the id set next are those
  // of the evolution just made.
  CPbModel::sharedPbModel()->subItem(row->evolveItemId, 1);
  sprite->creatureId = row->evolveToId;
  // Cells are matched by the creature's index in the player's list, not by their place in the
  // strip.
  for (CMySpriteButtonLayer* cell : m_strip.cells())
    if (cell->getSpriteIndex() == pending.spriteIndex) cell->updateSprite(true, sprite, pending.spriteIndex);
  // The player may have chosen another creature while waiting; its display is then left alone.
  // Otherwise the next requirement appears.
  if (m_pSelected && m_pSelected->getSpriteIndex() == pending.spriteIndex) updateEvolutionLayer(sprite);
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == EVOLUTION_GUIDE) endGuide();
  if (auto* hub = dynamic_cast<IResearchHub*>(getParent())) hub->updateSprites(this);
}

// Marks the guide as finished and clears its state, then shows the closing prompt and leaves the
// scene after a delay.
void CSpriteEvolutionLayer::endGuide() {
  CTools::finishGuide(EVOLUTION_GUIDE);
  rt()->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
  rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
  // The prompt is built first because it needs the stored name, which is cleared right after.
  const std::string prompt =
      CTools::formatString("guidePetEvolveEnd", rt()->getDataString(CRunTimeData::RT_GUIDE_SPRITE_NAME).c_str());
  rt()->setDataString(CRunTimeData::RT_GUIDE_SPRITE_NAME, "");
  CGuidePromptLayer::guidePrompt(prompt);
  // The four seconds leave time to read the prompt.
  scheduleOnce(ENG_SEL(CSpriteEvolutionLayer::cfDelayGuideBack2Home), kGuideBackDelay);
}

void CSpriteEvolutionLayer::helpCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // The button's tag selects the help to show; a sender that is no node counts as tag 0.
  CHelpLayer::createLayer(button ? button->getTag() : 0);
}

void CSpriteEvolutionLayer::cfDelayGuideBack2Home(float) { eng::Director::get()->popScene(); }

void CSpriteEvolutionLayer::onPlayerRecordReplaced() {
  // The strip and the request named creatures of the old record.
  m_pending.giveUp();
  // The dialog belonged to a choice in the old record. The pending request is given up before
  // this, so a late answer finds no ticket.
  m_popups.removeDialog();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  updateSpriteLayer();
  setMenuEnable(true);
}

// ---- menus, the guide and the scene-file hooks ----

void CSpriteEvolutionLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  m_strip.setTouchEnabled(enable);
}

CGuideSign* CSpriteEvolutionLayer::getGuideSign() {
  // The sign is made on first use and parked; callers then move it into place. They must check for
  // null, as making it can fail.
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (!m_pGuideSign) return nullptr;
    addChild(m_pGuideSign, kGuideZ);
    m_pGuideSign->park();
  }
  return m_pGuideSign;
}

void CSpriteEvolutionLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;
  // The sheet must be loaded before updateSpriteLayer builds the cells at the end.
  eng::FrameCache::get()->addSheet(CMySpriteButtonLayer::SHEET);
  m_pItemIcon = eng::SpriteNode::create();
  if (m_pItemIcon) {
    m_pItemIcon->setScale(kItemIconScale);
    m_pItemIcon->setPosition(kItemIconPos);
    // Hidden until a creature is chosen, as are the silhouette and the labels below.
    m_pItemIcon->setVisible(false);
    addChild(m_pItemIcon);
  }
  m_pSilhouette = CShaderSprite::create(SILHOUETTE_START);
  if (m_pSilhouette) {
    // Anchored at the middle of its lower edge, so pictures of different heights stand on the same
    // line.
    m_pSilhouette->setAnchorPoint(eng::Point(0.5f, 0));
    m_pSilhouette->setPosition(kSilhouettePos);
    m_pSilhouette->setVisible(false);
    addChild(m_pSilhouette);
  }
  eng::Node* const hidden[] = {m_lName, m_lEvolveRequireLabel, m_lLevelRequire, m_lPropsRequire, m_lDstName};
  for (eng::Node* node : hidden) setShown(node, false);
  if (m_mEvolution) m_mEvolution->setEnabled(false);
  // Undone in the destructor. A layer that is not well formed returned earlier and never gets
  // here.
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  updateSpriteLayer();
}

void CSpriteEvolutionLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  // The guide starts at the strip. If a creature is already chosen, the refresh at the end may
  // move the sign on to the button.
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == EVOLUTION_GUIDE)
    if (CGuideSign* sign = getGuideSign()) sign->setPosition(kStripGuide);
  CTools::scaleChild(this);
  // A hidden tab entering again under the hub leaves the observer to the tab shown.
  if (isVisible()) CProtocolClient::sharedProtocolClient()->setObserver(this);
  // Refreshes the chosen creature's requirement, since the quantity of the item may have changed
  // while the tab was away.
  if (m_pSelected) updateEvolutionLayer(spriteAt(m_pSelected->getSpriteIndex()));
}

void CSpriteEvolutionLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another tab may already have taken over as observer; it must not be cleared then.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CSpriteEvolutionLayer::Callbacks CSpriteEvolutionLayer::callbacks() {
  return {ENG_SEL(CSpriteEvolutionLayer::leftCallback), ENG_SEL(CSpriteEvolutionLayer::rightCallback),
          ENG_SEL(CSpriteEvolutionLayer::evolutionCallback), ENG_SEL(CSpriteEvolutionLayer::helpCallback)};
}

void CSpriteEvolutionLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mLeft", m_mLeft, __LINE__);
  binder.bind("m_mRight", m_mRight, __LINE__);
  binder.bind("m_mEvolution", m_mEvolution, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lDstName", m_lDstName, __LINE__);
  binder.bind("m_lEvolveRequireLabel", m_lEvolveRequireLabel, __LINE__);
  binder.bind("m_lLevelRequire", m_lLevelRequire, __LINE__);
  binder.bind("m_lPropsRequire", m_lPropsRequire, __LINE__);
  binder.bind("m_sHead", m_sHead, __LINE__);
}
