/*
 * Plays the egg draw held in CPbModel, from the first tap to the credited prizes. showPending
 * opens the layer, eggCallback turns the tapped eggs, and after the last tap two timers follow:
 * cfDelayShowItems turns the other eggs and cfDelayRecvRequest asks the server. The reply passes
 * through update into cfUpdate, where success opens CLotteryResultLayer. Both panels read the same
 * draw from the model, so it must stay there until the result panel's OK erases it.
 */
#include "CLotteryLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CFeatureLinks.h"
#include "IFrameHooks.h"
#include "CItemLook.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// Shown on a turned egg whose prize has no picture of its own, such as coins or ingots.
const char* const kEggLook = "egg1.png";
const float kFlipOut = 0.5f;
const float kFlipIn = 0.8f;

using uikit::text;

// Bounds both the picks and the eggs: a draw of 10 prizes counts as 8, so a pick of 8 or 9 is
// refused, while a draw of 5 leaves three eggs without a prize.
int shownPrizes(const CLotteryLayer::Draw& draw) { return std::min(draw.eggprizes_size(), CLotteryLayer::EGG_COUNT); }

// The prize of a pick, or null when the pick is outside the draw.
const pb::PBLuckyDrawPrize* prizeAt(const CLotteryLayer::Draw& draw, int index) {
  if (index < 0 || index >= shownPrizes(draw)) return nullptr;
  return &draw.eggprizes(index);
}

// The home (or any screen) under a panel gets its menus and the observer back.
void handBack(eng::Node* parent) {
  // Each cast gives null for a null parent or one without that interface, and its step is then
  // skipped.
  if (auto* home = dynamic_cast<IHomeScreen*>(parent)) home->restoreState();
  if (auto* observer = dynamic_cast<IObserver*>(parent)) CProtocolClient::sharedProtocolClient()->setObserver(observer);
}
}  // namespace

// ---- the draw ----

bool CLotteryLayer::playable(const Draw& draw, const char* caller) {
  const int picks = draw.pickedegg_size();
  bool ok = picks >= 1 && picks <= MAX_PICKS;
  for (int t = 0; ok && t < picks; ++t) {
    const int pick = draw.pickedegg(t);
    // The count covers only the picks before t, so a repeat fails at its second place: picks 2, 5,
    // 2 pass at t = 0 and 1 and fail at t = 2.
    ok = pick >= 0 && pick < shownPrizes(draw) &&
         std::count(draw.pickedegg().begin(), draw.pickedegg().begin() + t, pick) == 0;
  }
  if (!ok) eng::log("%s  egg draw of %d picks among %d prizes refused", caller, picks, draw.eggprizes_size());
  return ok;
}

bool CLotteryLayer::showPending(eng::Node* parent, int tag, const char* caller) {
  CPbModel* model = CPbModel::sharedPbModel();
  const auto* draw = static_cast<const Draw*>(model->getData(CPbModel::MODEL_EGG_LUCKY_DRAW));
  if (!draw) return false;
  if (!playable(*draw, caller)) {
    model->erase(CPbModel::MODEL_EGG_LUCKY_DRAW);  // it could never be played out
    return false;
  }
  return CUiKit::addPanel(caller, parent, CCBI, CUiKit::loadersFor({"CLotteryLayer"}), CFeatureLinks::LOTTERY_Z, tag) !=
         nullptr;
}

// Works in two passes, the tapped eggs first. With 8 prizes, picks {2, 0} and taps {4, 1}, egg 4
// gets prize 2 and egg 1 gets prize 0; eggs 0, 2, 3, 5, 6 and 7 then take prizes 1, 3, 4, 5, 6 and
// 7.
std::vector<int> CLotteryLayer::revealOrder(const Draw& draw, const std::vector<int>& taps) {
  std::vector<int> shown(EGG_COUNT, -1);
  std::vector<bool> won(static_cast<size_t>(shownPrizes(draw)), false);
  for (size_t t = 0; t < taps.size() && static_cast<int>(t) < draw.pickedegg_size(); ++t) {
    const int eggIndex = taps[t];
    const int pick = draw.pickedegg(static_cast<int>(t));
    // A tap not yet made is -1 and is skipped here, which leaves its pick among the prizes not
    // won.
    if (eggIndex < 0 || eggIndex >= EGG_COUNT || pick < 0 || pick >= shownPrizes(draw)) continue;
    shown[static_cast<size_t>(eggIndex)] = pick;
    won[static_cast<size_t>(pick)] = true;
  }
  size_t next = 0;
  for (int& prize : shown) {
    if (prize >= 0) continue;
    while (next < won.size() && won[next]) ++next;
    // With fewer prizes than eggs the prizes run out here, and the eggs left over keep -1.
    if (next == won.size()) break;
    prize = static_cast<int>(next++);
  }
  return shown;
}

CLotteryLayer::PrizeLook CLotteryLayer::lookOf(const pb::PBLuckyDrawPrize& prize) {
  // The item is tested before gold and ingots, the same order in which
  // CLotteryResultLayer::updateEggItem credits, so the text shown matches what is given.
  if (prize.has_itemid()) {
    const _ItemLook look = CItemLook::of(CConstants::ITEM_TYPE_GOODS, prize.itemid());
    if (!look.found) return {};
    return {look.picture, look.name + " x1"};
  }
  if (prize.has_gold()) return {"", text("coin") + " x" + std::to_string(prize.gold())};
  if (prize.has_ingots()) return {"", text("ingot") + " x" + std::to_string(prize.ingots())};
  return {};
}

// The draw is looked up at each use and not kept in a member, because leave and the result panel's
// OK erase it from the model. Callers must expect null.
const CLotteryLayer::Draw* CLotteryLayer::draw() const {
  return static_cast<const Draw*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_EGG_LUCKY_DRAW));
}

// The eggs are found by their tags in the menu, 0 to 7, the same numbers eggCallback reads from
// its sender.
eng::MenuItemPicture* CLotteryLayer::egg(int index) const {
  return m_pMenu ? dynamic_cast<eng::MenuItemPicture*>(m_pMenu->getChildByTag(index)) : nullptr;
}

// ---- tapping and turning the eggs ----

void CLotteryLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

void CLotteryLayer::switchMenus(bool enable) {
  setMenuEnable(enable);
  if (m_pCloseMenu) m_pCloseMenu->setEnabled(enable);
}

void CLotteryLayer::eggCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::MenuItem*>(sender);
  const Draw* current = draw();
  if (!button || !current || m_popups.spinnerShown()) return;
  const int eggIndex = button->getTag();
  if (eggIndex < 0 || eggIndex >= EGG_COUNT) return;
  // m_vecTaps has one place per pick, set in onEnter, so m_iTaps below its size is also a valid
  // index into the picks of that draw.
  if (m_iTaps < static_cast<int>(m_vecTaps.size())) {
    m_vecTaps[static_cast<size_t>(m_iTaps)] = eggIndex;
    button->setEnabled(false);  // one tap per egg
    updateEggItem(eggIndex, current->pickedegg(m_iTaps));
    ++m_iTaps;
  }
  if (m_iTaps >= static_cast<int>(m_vecTaps.size())) finishTaps();
}

// Locks the eggs but leaves the close button working. Both timers are cleared first, so a second
// call restarts the wait instead of running two chains. The request follows about 3 seconds after
// the last tap: 1 for the reveal and 2 more before asking.
void CLotteryLayer::finishTaps() {
  setMenuEnable(false);
  unschedule(ENG_SEL(CLotteryLayer::cfDelayShowItems));
  unschedule(ENG_SEL(CLotteryLayer::cfDelayRecvRequest));
  scheduleOnce(ENG_SEL(CLotteryLayer::cfDelayShowItems), REVEAL_DELAY);
}

void CLotteryLayer::updateEggItem(int eggIndex, int prizeIndex) {
  eng::MenuItemPicture* button = egg(eggIndex);
  const Draw* current = draw();
  const pb::PBLuckyDrawPrize* prize = current ? prizeAt(*current, prizeIndex) : nullptr;
  if (!button || !prize) return;
  const PrizeLook look = lookOf(*prize);
  // A menu item holds separate pictures for its normal and pressed states, so both must turn or
  // the old egg would show in one of them.
  for (eng::SpriteNode* picture : {button->normalImage(), button->selectedImage()}) {
    if (!picture) continue;
    picture->stopAllActions();
    // The width shrinks to 0 in 0.5 seconds, the picture is swapped while nothing can be seen, and
    // the width grows back in 0.8. The look is captured by value because this method has returned
    // by then.
    picture->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(kFlipOut, 0, 1), eng::Call::create("CLotteryLayer::cfFlop", [picture, look] {
           if (look.picture.empty())
             picture->setDisplayFrame(eng::FrameCache::get()->frame(kEggLook));
           else
             CItemLook::showPicture(picture, look.picture);
         }),
         eng::ScaleTo::create(kFlipIn, 1, 1)}));
  }
  if (eng::Label* label = m_pTtfEgg[eggIndex]; label && !look.text.empty()) {
    label->setString(look.text);
    label->setVisible(true);
  }
}

void CLotteryLayer::cfDelayShowItems(float) {
  const Draw* current = draw();
  if (!current) return;
  const std::vector<int> shown = revealOrder(*current, m_vecTaps);
  for (int e = 0; e < EGG_COUNT; ++e) {
    // The tapped eggs have already turned in eggCallback; turning them again would restart their
    // flip.
    if (std::find(m_vecTaps.begin(), m_vecTaps.end(), e) != m_vecTaps.end()) continue;
    if (eng::MenuItemPicture* button = egg(e)) button->setEnabled(false);
    if (shown[static_cast<size_t>(e)] >= 0) updateEggItem(e, shown[static_cast<size_t>(e)]);
  }
  scheduleOnce(ENG_SEL(CLotteryLayer::cfDelayRecvRequest), REQUEST_DELAY);
}

// ---- asking for the prizes ----

void CLotteryLayer::cfDelayRecvRequest(float) {
  const Draw* current = draw();
  if (!current || m_popups.spinnerShown()) return;
  const pb::PBLuckyDrawPrize* first = prizeAt(*current, current->pickedegg(0));
  // Tests room for the first pick before anything is asked. With a full bag the draw is dropped
  // and no request goes out. The result panel tests again for each item it adds.
  if (first && first->has_itemid() && !CPbModel::sharedPbModel()->isBagSizeEnough(first->itemid(), 1)) {
    CNotifyLayer::notify(text("storgeFullaClean").c_str());
    leave(false);
    return;
  }
  if (!itemasks::Asked::roomFor("CLotteryLayer")) return;
  // The spinner appears only if the ticket was kept, since its answer is what takes the spinner
  // down in cfUpdate. While it shows, taps and closing are ignored.
  if (m_asked.keep(CProtocolClient::sharedProtocolClient()->recvEggLucky())) m_popups.showSpinner();
}

void CLotteryLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The reply is only stored here and handled in cfUpdate, which goes through all replies held by
  // then.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CLotteryLayer::cfUpdate), 0);
}

void CLotteryLayer::cfUpdate(float) {
  const auto reply = itemasks::takeAnswer(m_replies, m_asked, pb::RECEIVE_EGG_LUCKY_RESPONSE,
                                          pb::BAD_REQUEST_RESPONSE, "CLotteryLayer::cfUpdate");
  // Replies to other requests leave the spinner up and the wait going on.
  if (!reply) return;
  m_popups.removeSpinner();
  // Both tests are needed: the expected type can carry an error code, and a refusal can come as
  // BAD_REQUEST_RESPONSE.
  if (reply->code == pb::OK && reply->payloadType == pb::RECEIVE_EGG_LUCKY_RESPONSE) {
    showResult();
  } else {
    CNotifyLayer::tips(text("acceptRewardError").c_str());
    leave(false);
  }
}

void CLotteryLayer::showResult() {
  const Draw* current = draw();
  eng::Node* parent = getParent();
  // The panel is added while the draw is still in the model, because filling it reads the prizes
  // from there.
  auto* panel = parent && current ? dynamic_cast<CLotteryResultLayer*>(CUiKit::addPanel(
                                        "CLotteryLayer::cfUpdate", parent, CLotteryResultLayer::CCBI,
                                        CUiKit::loadersFor({"CLotteryResultLayer"}), CFeatureLinks::LOTTERY_Z))
                                  : nullptr;
  if (!panel) {
    leave(false);
    return;
  }
  for (int t = 0; t < current->pickedegg_size() && t < CLotteryResultLayer::PLACES; ++t)
    panel->updateEggItem(t, current->pickedegg(t));
  // Only the observer goes back now; the parent's restoreState waits for the result panel's OK.
  if (auto* observer = dynamic_cast<IObserver*>(parent)) CProtocolClient::sharedProtocolClient()->setObserver(observer);
  removeFromParentAndCleanup(true);
}

void CLotteryLayer::leave(bool keepDraw) {
  if (!keepDraw) CPbModel::sharedPbModel()->erase(CPbModel::MODEL_EGG_LUCKY_DRAW);
  // The parent is read before the removal, after which getParent would no longer give it.
  eng::Node* parent = getParent();
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Cleared only if this layer still holds the role, so an observer set by another screen is not
  // wiped out here.
  if (client->getObserver() == this) client->setObserver(nullptr);
  handBack(parent);
  removeFromParentAndCleanup(true);
}

void CLotteryLayer::closeCallback(eng::Ref*) {
  if (m_popups.spinnerShown()) return;
  // The draw stays in the model, so showPending can open it again; the taps belong to this layer
  // and start over.
  leave(true);
}

// ---- the connection ----

void CLotteryLayer::notify(int code) {
  m_asked.onConnectionEvent(code);
  scheduleOnce(ENG_SEL(CLotteryLayer::cfNotify), 0);
}

void CLotteryLayer::cfNotify(float) {
  // The connection is tested when the timer fires, so one that is back by then brings up no
  // dialog, and an open dialog is not doubled.
  if (CPbModel::sharedPbModel()->isConnect() || m_popups.dialog()) return;
  m_popups.showDialog(text("cannotConnectServer"));
}

void CLotteryLayer::cfRemoveDialog(eng::Ref*) { m_popups.removeDialog(); }

// ---- scene-file hooks ----

void CLotteryLayer::onEnter() {
  eng::Layer::onEnter();
  m_popups.givesUp(m_asked);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  CTools::scaleChild(this);
  const Draw* current = draw();
  // Filled only while empty, so entering the scene again keeps the taps already made.
  if (m_vecTaps.empty() && current) m_vecTaps.assign(static_cast<size_t>(current->pickedegg_size()), -1);
}

CLotteryLayer::Callbacks CLotteryLayer::callbacks() {
  return {ENG_SEL(CLotteryLayer::eggCallback), ENG_SEL(CLotteryLayer::closeCallback)};
}

void CLotteryLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pCloseMenu", m_pCloseMenu, __LINE__);
  // Binds the labels under the names m_pTtfEgg0 to m_pTtfEgg7, which the scene file must use.
  for (int e = 0; e < EGG_COUNT; ++e) binder.bind(("m_pTtfEgg" + std::to_string(e)).c_str(), m_pTtfEgg[e], __LINE__);
}

// ---- the result panel ----

void CLotteryResultLayer::updateEggItem(int place, int prizeIndex) {
  const auto* current =
      static_cast<const CLotteryLayer::Draw*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_EGG_LUCKY_DRAW));
  const pb::PBLuckyDrawPrize* prize = current ? prizeAt(*current, prizeIndex) : nullptr;
  if (place < 0 || place >= PLACES || !prize) return;
  const CLotteryLayer::PrizeLook look = CLotteryLayer::lookOf(*prize);
  CPbModel* model = CPbModel::sharedPbModel();
  _PlayerInfo* player = model->player();
  if (eng::SpriteNode* picture = m_pProp[place]) {
    if (!look.picture.empty())
      CItemLook::showPicture(picture, look.picture);
    else
      picture->setVisible(!prize->has_itemid());
  }
  if (prize->has_itemid()) {
    if (model->isBagSizeEnough(prize->itemid(), 1))
      model->addItem(prize->itemid(), 1, false);
    else
      CNotifyLayer::notify(text("storgeFullaClean").c_str());
  } else if (prize->has_gold() && player) {
    player->gold = statmath::addSaturated(player->gold, prize->gold());
  } else if (prize->has_ingots() && player) {
    player->ingots = statmath::addSaturated(player->ingots, prize->ingots());
  }
  if (prize->has_gold() || prize->has_ingots()) model->tellBalancesChanged();
  if (eng::Label* label = m_pTtfPropCount[place]; label && !look.text.empty()) {
    label->setString(look.text);
    label->setVisible(true);
  }
}

void CLotteryResultLayer::okCallback(eng::Ref*) {
  // The draw can go now, since the places were filled before the player could press OK.
  CPbModel::sharedPbModel()->erase(CPbModel::MODEL_EGG_LUCKY_DRAW);
  handBack(getParent());
  removeFromParentAndCleanup(true);
}

void CLotteryResultLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CLotteryResultLayer::Callbacks CLotteryResultLayer::callbacks() { return {ENG_SEL(CLotteryResultLayer::okCallback)}; }

void CLotteryResultLayer::bindMembers(eng::MemberBinder& binder) {
  for (int i = 0; i < PLACES; ++i) {
    binder.bind(("m_pProp" + std::to_string(i)).c_str(), m_pProp[i], __LINE__);
    binder.bind(("m_pTtfPropCount" + std::to_string(i)).c_str(), m_pTtfPropCount[i], __LINE__);
  }
}
