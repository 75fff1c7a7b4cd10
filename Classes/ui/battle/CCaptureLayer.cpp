/*
 * Takes a capture from the choice of a prop to the server's answer and then replaces itself with
 * the ring mini-game. A tap is checked against the offered slots, the stock and the rest pen
 * before a request goes out, and the request's ticket is kept in m_asks. Replies are only queued
 * when they arrive; cfUpdate handles them on a scheduled call and matches each to its ticket
 * before acting on it. m_bLeaving marks the screen as on its way out, so that later taps and
 * replies no longer act on it.
 */
#include "CCaptureLayer.h"

#include "CBattleLayer.h"
#include "CCaptureEffectLayer.h"
#include "CConfig.h"
#include "CConstants.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ClientRecords.h"
#include "ConfigRows.h"
#include "client.pb.h"
#include "eng/Texture.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const int kGuideCapture = 6;
const int kGuideOnScreen = 3;
// askCapture sets this step, and finishCapture moves on to the next on any answer, a refusal
// included.
const int kGuideSent = 4;
const int kGuideAnswered = 5;
// Slot numbers count from 0: slots 0 to 2 are for ordinary creatures, slot 3 for special ones.
const int kSpecialSlot = 3;
const int kOrdinarySlots = 3;
const int kPriceIngots = 1;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
using uikit::text;
bool inGuide() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kGuideCapture; }

void setShown(std::initializer_list<eng::Node*> nodes, bool shown) {
  for (eng::Node* node : nodes)
    if (node) node->setVisible(shown);
}

void showPicture(eng::SpriteNode* node, const std::string& path) {
  eng::Texture* texture = path.empty() ? nullptr : eng::TextureCache::get()->addImage(path);
  if (!node || !texture) return;
  node->setTexture(texture);
  // The sprite would otherwise keep the rectangle of its former picture and show a cut-out of the
  // new one.
  node->setTextureRect(eng::Rect(eng::Point(), texture->contentSize()));
}

// The fallback is returned when there is no player or no record of the item. refreshSlot passes
// the count it already shows, updateProp passes 0.
int heldCount(int itemId, int otherwise) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return otherwise;
  auto found = player->commodities.find(itemId);
  return found != player->commodities.end() && found->second ? found->second->itemCount : otherwise;
}

int restPenCount(const _PlayerInfo& player) {
  int count = 0;
  // Position 0 is the rest pen, and null entries are skipped. Creatures in battle slots do not use
  // up rest places.
  for (const _SpriteInfo* sprite : player.sprites) count += sprite && sprite->position == 0 ? 1 : 0;
  return count;
}
}  // namespace

const _GoodsShelvesCfg* CCaptureLayer::goodsOf(int itemId) {
  // Must come before the cast: -1 would turn into a very large unsigned id.
  if (itemId <= 0) return nullptr;
  return CConfig::sharedConfig()->getGoodsShelvesCfg(static_cast<unsigned>(itemId));
}

// ---- loading and entering ----

void CCaptureLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // The tables this screen reads, loaded once per process.
  CConfig* config = CConfig::sharedConfig();
  eng::FileUtils* files = eng::FileUtils::get();
  // showAttributes and goodsOf look their rows up in these two tables, so both are loaded here,
  // ahead of the creature shown on the first entry.
  config->loadPetAttributeListCfg(files->fullPath(std::string(CConfig::FOLDER_CONFIG) + "PetAttributeList.csv").c_str());
  config->loadGoodsShelvesCfg(files->fullPath(std::string(CConfig::FOLDER_CONFIG) + "GoodsShelvesCfg.csv").c_str());
}

void CCaptureLayer::showCreature() {
  // The creature of the battle this screen lies on, once it lies there.
  const pb::PBBattleResponse* battle = CBattleLayer::ownBattleOf(this);
  const _PetDataCfg* row = battle ? CSpriteLook::petRow(battle->capturetarget(), "CCaptureLayer::onEnter") : nullptr;
  // Without a row offerSlots is not reached, the slots keep offered = false, and useCallback sends
  // nothing.
  if (!row) return;
  m_bSpecial = row->isSpecial;
  showPicture(m_pCaptureSprite, CSpriteLook::bodyPicture(row));
  if (m_pTtfPetName) m_pTtfPetName->setString(row->name);
  // Elements count from 1 and the frame table from 0, so element 1 uses entry 0. The range test
  // keeps the index inside the table.
  if (m_pPetAttr && row->element >= 1 && row->element <= CConstants::PET_ELEMENT_COUNT)
    if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(CConstants::PET_ELEMENTS[row->element - 1]))
      m_pPetAttr->setDisplayFrame(frame);
  showAttributes(row->level);
  if (m_pTtfQuestion)
    m_pTtfQuestion->setString(CTools::formatString("petWantEscape", row->name.c_str(), row->name.c_str()));
  offerSlots(m_bSpecial);
}

void CCaptureLayer::showAttributes(int level) {
  // Set before the lookup, so the level is shown even when its attribute row is missing.
  if (m_pTtfPetLevel) m_pTtfPetLevel->setString("Lv." + std::to_string(level));
  const _PetAttributeListCfg* row = CConfig::sharedConfig()->getPetAttributeListCfg(static_cast<unsigned>(level));
  if (!row) {
    CItemLook::logMissingRow("PetAttributeList", level, "CCaptureLayer::onNodeLoaded");
    return;
  }
  const std::pair<eng::Label*, std::pair<const char*, int>> lines[] = {{m_pTtfAtk, {"attack", row->attack}},
                                                                       {m_pTtfDef, {"defense", row->defense}},
                                                                       {m_pTtfAg, {"agile", row->agile}},
                                                                       {m_pTtfHp, {"blood", row->blood}}};
  for (const auto& line : lines)
    if (line.first) line.first->setString(text(line.second.first) + ": " + std::to_string(line.second.second));
}

void CCaptureLayer::offerSlots(bool special) {
  for (int slot = 0; slot < SLOTS; ++slot) {
    SlotNodes& nodes = m_arrNodes[static_cast<size_t>(slot)];
    Slot& state = m_arrSlots[static_cast<size_t>(slot)];
    // The two groups exclude each other: a special creature offers slot 3 alone, an ordinary one
    // slots 0, 1 and 2.
    state.offered = special ? slot == kSpecialSlot : slot < kOrdinarySlots;
    state.itemId = nodes.icon ? nodes.icon->getTag() : 0;
    const _GoodsShelvesCfg* goods = goodsOf(state.itemId);
    // A tag that names no goods is no prop: the slot is not offered and nothing is asked with it.
    if (state.offered && !goods) {
      eng::log("CCaptureLayer::onNodeLoaded  prop slot %d: item %d is not in the goods table, slot hidden", slot + 1,
               state.itemId);
      state.offered = false;
    }
    const int useTag = nodes.use ? nodes.use->getTag() : 0;
    // useCallback finds the slot by the button's tag, while the picture and name come from the
    // icon's. The two must agree, or a tap would not name the item shown.
    if (state.offered && useTag != state.itemId) {
      eng::log("CCaptureLayer::onNodeLoaded  prop slot %d: its button names item %d, its icon %d, slot hidden",
               slot + 1, useTag, state.itemId);
      state.offered = false;
    }
    setShown({nodes.icon, nodes.name, nodes.use, nodes.decoration}, state.offered);
    if (!state.offered) continue;
    // A failed name check leaves the scene file's picture in place; the slot stays offered.
    if (CTools::checkResName(goods->icon, true, "CCaptureLayer::onNodeLoaded"))
      showPicture(nodes.icon, std::string(CConfig::FOLDER_PROPS) + goods->icon + CConstants::EXT_PNG);
    refreshSlot(slot);
  }
}

void CCaptureLayer::refreshSlot(int slot) {
  Slot& state = m_arrSlots[static_cast<size_t>(slot)];
  const _GoodsShelvesCfg* goods = state.offered ? goodsOf(state.itemId) : nullptr;
  if (!goods) return;
  // The old count is the fallback, so a stock the model does not know leaves the shown number
  // unchanged.
  state.count = heldCount(state.itemId, state.count);
  if (eng::Label* name = m_arrNodes[static_cast<size_t>(slot)].name)
    name->setString(goods->name + "x" + std::to_string(state.count));
}

void CCaptureLayer::onEnter() {
  eng::Layer::onEnter();
  m_popups.givesUp(m_asks);
  if (!m_bCreatureShown) {
    // Set before the call, so the creature is looked up once even if that fails. offerSlots is
    // therefore not repeated on a later entry; only the counts below are.
    m_bCreatureShown = true;
    showCreature();
  }
  // Done on each entry, so that coming back from a pushed scene such as the shop points the
  // client's replies here again.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // Needs m_bSpecial, which showCreature has set by now, to choose the button.
  if (inGuide() && rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) == kGuideOnScreen) pointGuide(m_bSpecial);
  CTools::scaleChild(this);
  // Back from the shop the stock may have grown.
  for (int slot = 0; slot < SLOTS; ++slot) refreshSlot(slot);
}

void CCaptureLayer::pointGuide(bool special) {
  // The guide points at slot 3 for a special creature and otherwise at slot 2, the last ordinary
  // one.
  eng::MenuItemImage* use = m_arrNodes[static_cast<size_t>(special ? kSpecialSlot : kOrdinarySlots - 1)].use;
  if (!use || !m_pMenu) return;
  CTools::enableMenuItemExcept(m_pMenu, use, false);
  if (CGuideSign* sign = CGuideSign::create()) {
    sign->setPosition(use->getPosition());
    addChild(sign, Z_POPUP);
  }
}

// ---- using a prop ----

void CCaptureLayer::useCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // A tap is dropped while an answer is awaited or the screen is leaving, so a second request
  // cannot start from here.
  if (!button || m_popups.spinnerShown() || m_bLeaving) return;
  const int itemId = button->getTag();
  // Finds the slot by item id; ending at SLOTS means no match. Testing offered keeps an item in a
  // hidden slot from being used.
  int slot = 0;
  while (slot < SLOTS && !(m_arrSlots[static_cast<size_t>(slot)].offered && slotItem(slot) == itemId)) ++slot;
  if (slot == SLOTS) {
    eng::log("CCaptureLayer::useCallback  item %d is no prop offered here, nothing sent", itemId);
    return;
  }
  if (slotCount(slot) == 0) {
    // Not null here, because offerSlots leaves a slot offered only when its item has a goods row.
    const _GoodsShelvesCfg* goods = goodsOf(itemId);
    const bool ingots = goods->priceType == kPriceIngots;
    m_popups.showChoice(CTools::formatString("propisNull", goods->name.c_str(), ingots ? goods->ingotPrice : goods->moneyPrice,
                                             text(ingots ? "ingot" : "coin").c_str()),
                        "cfOpenShop", [this] { cfOpenShop(nullptr); });
    return;
  }
  // Remembered for updateProp, which takes one off this slot's stock when the answer arrives.
  m_iSelected = slot;
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // With 6 rest places, 5 resting creatures let the request go out and 6 lead to the offer to
  // expand. After an expansion the player has to tap the prop again.
  if (player && restPenCount(*player) < player->restSpriteCapacity) {
    askCapture(itemId);
    return;
  }
  m_popups.showChoice(text("petHouseFull") + ", " + text("expandrestcolumn"), "cfExpandRestColumn",
                      [this] { cfExpandRestColumn(nullptr); });
}

void CCaptureLayer::askCapture(int itemId) {
  if (inGuide()) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, kGuideSent);
  // Asked before sending, so that no request goes out whose ticket could not be kept.
  if (!CRequestTickets<int>::roomFor("CCaptureLayer")) return;
  // The ticket is stored with the type of answer it awaits, which cfUpdate uses to choose the
  // handler. The spinner appears only if the ticket was kept.
  if (m_asks.keep(CProtocolClient::sharedProtocolClient()->capture(itemId), pb::CAPTURE_RESPONSE)) m_popups.showSpinner();
}

void CCaptureLayer::cfRemoveDialog(eng::Ref*) { m_popups.removeDialog(); }

void CCaptureLayer::cfOpenShop(eng::Ref*) {
  m_popups.removeDialog();
  CUiKit::pushFeature("CCaptureLayer::cfOpenShop", SHOP_CCBI, CUiKit::loadersFor({"CShopLayer"}));
}

void CCaptureLayer::cfExpandRestColumn(eng::Ref*) {
  m_popups.removeDialog();
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  if (player->restSpriteCapacity >= REST_PLACES_MAX) {
    CNotifyLayer::tips(text("spriteRestColumnLimit").c_str());
  } else if (player->ingots < REST_PLACE_PRICE) {
    // With 99 ingots the shop is offered, with 100 the request goes out. Nothing is deducted here;
    // finishExpand does that once the server agrees.
    m_popups.showChoice(text("vcoinlack"), "cfOpenShop", [this] { cfOpenShop(nullptr); });
  } else {
    if (!CRequestTickets<int>::roomFor("CCaptureLayer")) return;
    if (m_asks.keep(CProtocolClient::sharedProtocolClient()->columnExpand(pb::EXPAND_SPRITE_REST),
                    pb::EXPAND_SPRITE_REST_RESPONSE))
      m_popups.showSpinner();
  }
}

void CCaptureLayer::closeCallback(eng::Ref*) {
  // A second call would pop another scene, so only the first gets through.
  if (m_bLeaving) return;
  m_bLeaving = true;
  CPbModel::sharedPbModel()->erase(CPbModel::MODEL_BATTLE_RESPONSE);
  eng::Director::get()->popScene();
}

// ---- replies ----

void CCaptureLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The reply is queued rather than kept in a single field, so several arriving before the
  // scheduled call are all handled, in one run of cfUpdate.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CCaptureLayer::cfUpdate), 0);
}

void CCaptureLayer::notify(int code) {
  // What was asked on a connection that ended is never answered.
  m_asks.onConnectionEvent(code);
  scheduleOnce(ENG_SEL(CCaptureLayer::cfNotify), 0);
}

void CCaptureLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    // Only the answer to this screen's own request still waited for (its ticket): its payload, or
    // the plain refusal, which refuses it without a code of its own when it carries none.
    const std::optional<int> asked = m_asks.take(reply.ticket);
    if (!asked) {
      eng::log("CCaptureLayer::cfUpdate  reply %d (code %d) answers no request of this screen", reply.payloadType,
               reply.code);
      continue;
    }
    const int awaited = *asked;
    const bool refusal = reply.payloadType == pb::BAD_REQUEST_RESPONSE;
    // Keeps a refusal from passing as success: a BAD_REQUEST_RESPONSE that carries OK becomes
    // BAD_REQUEST, while a more specific code such as BAD_REQUEST_PETHOUSE_FULL is kept.
    const int code = refusal && reply.code == pb::OK ? static_cast<int>(pb::BAD_REQUEST) : reply.code;
    // Noted before the answer is handled, because finishCapture passes the index and length on to
    // the ring.
    if (awaited == pb::CAPTURE_RESPONSE) noteCaughtIndex();
    // Chosen by what was asked, not by the payload type, since a refusal of either request arrives
    // as the same BAD_REQUEST_RESPONSE.
    if (awaited == pb::EXPAND_SPRITE_REST_RESPONSE) {
      finishExpand(code);
    } else {
      finishCapture(code);
      // finishCapture may have removed this layer, so the loop must not touch its members again;
      // replies still in the batch are dropped.
      if (m_bLeaving) return;
    }
  }
}

void CCaptureLayer::finishExpand(int code) {
  m_popups.removeSpinner();
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (code != pb::OK || !player) {
    CNotifyLayer::tips(text("spriteRestExpandFail").c_str());
    return;
  }
  CNotifyLayer::tips(text("spriteRestExpandSuccess").c_str());
  // Brings the client's record in line with the granted expansion, which the next checks read: 250
  // ingots and 6 places become 150 and 7.
  player->ingots -= REST_PLACE_PRICE;
  player->restSpriteCapacity += 1;
}

void CCaptureLayer::finishCapture(int code) {
  m_popups.removeSpinner();
  // Comes before the code is examined, so the guide moves on after a refusal as well.
  if (inGuide()) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, kGuideAnswered);
  if (code == pb::BAD_REQUEST_PETHOUSE_FULL) {
    CDialogLayer::open(this, text("petHouseFull"),
                       eng::MenuHandler("CCaptureLayer::closeCallback", [this](eng::Ref*) { closeCallback(nullptr); }, this));
    // Leaves the dialog as the way on; its handler closes the screen.
    if (m_pMenu) m_pMenu->setEnabled(false);
    return;
  }
  if (code != pb::OK) {
    // Every refusal is told; one of the state (a cage the client still counts) brings the record.
    CNotifyLayer::tips(text("captureFail").c_str());
    CProtocolClient* client = CProtocolClient::sharedProtocolClient();
    if (code == pb::BAD_REQUEST_STATE) client->resync().askAgain(*client, CRecordResync::RECORD, "a capture refused");
    return;
  }
  // Without a held response the screen stays as it is and no prop is deducted.
  if (!CPbModel::sharedPbModel()->getData(CPbModel::MODEL_CAPTURE_RESPONSE)) return;
  updateProp();
  eng::Node* battle = getParent();
  if (!battle) return;
  // Tells cfUpdate to stop after this reply. It is set only once a parent is known to exist,
  // because otherwise the screen stays.
  m_bLeaving = true;
  auto* ring = dynamic_cast<CCaptureEffectLayer*>(CUiKit::addPanel(
      "CCaptureLayer::cfUpdate", battle, EFFECT_CCBI, CUiKit::loadersFor({"CCaptureEffectLayer"}), Z_POPUP));
  // Handing this over after the panel is added is early enough, as the ring reads it only when its
  // time runs out.
  if (ring) ring->setCaughtIndex(m_iCaughtIndex, m_uListLength);
  // Cleared before the removal, so the client does not keep a pointer to a layer that is gone. The
  // removal comes last because it may destroy this object.
  CProtocolClient::sharedProtocolClient()->setObserver(nullptr);
  removeFromParentAndCleanup(true);
}

// The server appends a creature it grants to the player's list: while no other creature request
// is unanswered, the list here is the server's, and its length is the new creature's index.
void CCaptureLayer::noteCaughtIndex() {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  m_uListLength = player ? player->sprites.size() : 0;
  const bool known = player && CProtocolClient::sharedProtocolClient()->creatureRequestsOutstanding() == 0;
  // With 7 creatures in the list the new one gets index 7, one past the client's last entry, since
  // it has not been added here yet. With another creature request open it is -1.
  m_iCaughtIndex = known ? static_cast<int>(m_uListLength) : -1;
}

// The prop is spent whatever the capture brings.
void CCaptureLayer::updateProp() {
  Slot& state = m_arrSlots[static_cast<size_t>(m_iSelected)];
  // The player's record and the slot's own count are lowered separately, each only when above 0,
  // so neither goes negative.
  if (heldCount(state.itemId, 0) > 0) CPbModel::sharedPbModel()->subItem(state.itemId, 1);
  if (state.count > 0) --state.count;
  const _GoodsShelvesCfg* goods = goodsOf(state.itemId);
  if (eng::Label* name = m_arrNodes[static_cast<size_t>(m_iSelected)].name)
    if (goods) name->setString(goods->name + "x" + std::to_string(state.count));
}

void CCaptureLayer::cfNotify(float) {
  // Looks at the connection as it is when the scheduled call runs; if it is back by then, spinner
  // and screen stay untouched.
  if (CPbModel::sharedPbModel()->isConnect()) return;
  m_popups.removeSpinner();
  m_popups.showDialog(text("cannotConnectServer"));
}

// ---- the scene file ----

CCaptureLayer::Callbacks CCaptureLayer::callbacks() {
  return {ENG_SEL(CCaptureLayer::useCallback), ENG_SEL(CCaptureLayer::closeCallback)};
}

void CCaptureLayer::bindMembers(eng::MemberBinder& binder) {
  if (binder.bind("m_pCaptureSprite", m_pCaptureSprite, __LINE__) || binder.bind("m_pTtfPetName", m_pTtfPetName, __LINE__) ||
      binder.bind("m_pPetAttr", m_pPetAttr, __LINE__) || binder.bind("m_pTtfPetLevel", m_pTtfPetLevel, __LINE__) ||
      binder.bind("m_pTtfAtk", m_pTtfAtk, __LINE__) || binder.bind("m_pTtfDef", m_pTtfDef, __LINE__) ||
      binder.bind("m_pTtfAg", m_pTtfAg, __LINE__) || binder.bind("m_pTtfHp", m_pTtfHp, __LINE__) ||
      binder.bind("m_pTtfQuestion", m_pTtfQuestion, __LINE__) || binder.bind("m_pMenu", m_pMenu, __LINE__))
    return;
  for (int slot = 0; slot < SLOTS; ++slot) {
    SlotNodes& nodes = m_arrNodes[static_cast<size_t>(slot)];
    // Names in the scene file count from 1: slot 0 binds m_pProp1, m_pTtfPropName1, m_pMiiUseProp1
    // and m_pUse1.
    const std::string n = std::to_string(slot + 1);
    if (binder.bind(("m_pProp" + n).c_str(), nodes.icon, __LINE__) ||
        binder.bind(("m_pTtfPropName" + n).c_str(), nodes.name, __LINE__) ||
        binder.bind(("m_pMiiUseProp" + n).c_str(), nodes.use, __LINE__) ||
        binder.bind(("m_pUse" + n).c_str(), nodes.decoration, __LINE__))
      return;
  }
}
