/*
 * Shows how a battle ended and books its rewards into the player's data. The first onEnter finds
 * the battle and decides between won and lost; a win then hands out experience, coins, the
 * challenge record and the items, filling the labels on the way. The OK button either puts the
 * capture screen on the battle layer, after a won capture battle, or drops the stored response and
 * pops the scene. Pictures and labels come from the scene file and are tested for null before use.
 */
#include "CBattleResultLayer.h"

#include <algorithm>

#include "CBattleLayer.h"
#include "CConfig.h"
#include "CGameData.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CMusicManage.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ClientRecords.h"
#include "ConfigRows.h"
#include "eng/Texture.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const int kGuideCapture = 6;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
using uikit::text;

void setFrame(eng::SpriteNode* picture, const char* frameName) {
  if (!picture) return;
  // A frame name the cache does not know leaves the picture as it was.
  if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(frameName)) picture->setDisplayFrame(frame);
}

void setShown(std::initializer_list<eng::Node*> nodes, bool shown) {
  for (eng::Node* node : nodes)
    if (node) node->setVisible(shown);
}

// "EXP: 30": a label text with its value.
std::string valueLine(const char* key, int value) { return text(key) + ": " + std::to_string(value); }

// What a reward item shows: the first item table that knows it gives its name and icon.
struct RewardLook {
  bool found = false;
  std::string name;
  std::string icon;
};

// Works for any row type with a name and an icon. A null row gives found = false, which is what
// makes rewardLook try the next table.
template <class Row>
RewardLook lookOf(const Row* row) {
  RewardLook look;
  if (!row) return look;
  look.found = true;
  look.name = row->name;
  look.icon = row->icon;
  return look;
}

RewardLook rewardLook(int itemId) {
  const CConfig* config = CConfig::sharedConfig();
  const unsigned id = static_cast<unsigned>(itemId);
  // The order decides when an id occurs in several tables: goods first, then equipment materials,
  // then quests.
  RewardLook look = lookOf(config->getGoodsShelvesCfg(id));
  if (!look.found) look = lookOf(config->getEquipmentMaterialCfg(id));
  if (!look.found) look = lookOf(config->getQuestsCfg(id));
  return look;
}

// A reward from the wire taken as it must be: never below nothing.
int reward(int value, const char* what) {
  // A negative amount would otherwise take experience or coins away from the player.
  if (value >= 0) return value;
  eng::log("CBattleResultLayer::onEnter  %s reward of %d taken as 0", what, value);
  return 0;
}

std::string speciesName(int creatureId) {
  if (const _PetDataCfg* row = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(creatureId)))
    return row->name;
  CItemLook::logMissingRow("PetData", creatureId, "CBattleResultLayer::giveCreatureExperience");
  return text("unknownItem");
}

// Positions 1 to 4 are the battle slots; 0 or 5 lies outside them.
bool inBattleSlot(const _SpriteInfo& sprite) { return sprite.position >= 1 && sprite.position <= 4; }
}  // namespace

// ---- showing the result ----

const CBattleResultLayer::Battle* CBattleResultLayer::battleShown() {
  // The battle layer above this one is preferred, since it holds the battle being shown. Without
  // such a layer the response stored in CPbModel is used; the cast relies on that key holding a
  // Battle, and callers have to test the result for null.
  if (const CBattleLayer* layer = CUiKit::ancestorOf<CBattleLayer>(this))
    return &layer->battle();
  return static_cast<const Battle*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE));
}

void CBattleResultLayer::onEnter() {
  eng::Layer::onEnter();
  if (!m_bApplied) {
    // Shown and applied once, however often the result enters.
    m_bApplied = true;
    CTools::releaseSkillEffect();
    const Battle* battle = battleShown();
    // A battle that cannot be found counts as lost, so no reward is given without a response.
    m_bWon = battle && battle->battleresultgrade() != pb::FAIL;
    if (m_bWon) {
      showWon(*battle);
    } else {
      showLost();
    }
  }
  // At step 2 of the capture guide the sign is placed at the OK button, whose press moves the
  // guide on to step 3 in openCapture.
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kGuideCapture && rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) == 2 &&
      m_pMiiOk) {
    if (CGuideSign* sign = CGuideSign::create()) {
      sign->setPosition(m_pMiiOk->getPosition());
      addChild(sign, CBattleLayer::Z_POPUP);
    }
  }
  CTools::scaleChild(this);
}

// Changes pictures and sound only; a lost battle leaves the player's data untouched.
void CBattleResultLayer::showLost() {
  setFrame(m_pTitleBg, "result_fail.png");
  setFrame(m_pTitleText, "battle_lost.png");
  setShown({m_pGrade, m_pReward, m_pTtfRewardExp, m_pTtfRewardCoin, m_pRewardProp1, m_pRewardProp2,
            m_pTtfRewardPropText1, m_pTtfRewardPropText2},
           false);
  setShown({m_pLosgImg}, true);
  CMusicManage::playSoundEffect(SOUND_LOST);
}

void CBattleResultLayer::showWon(const Battle& battle) {
  CMusicManage::playSoundEffect(SOUND_WON);
  const pb::PBBattleReward& rewards = battle.battlereward();
  // Both amounts are corrected once, up front, so the labels and the booked values come from the
  // same numbers.
  const int exp = reward(rewards.exp(), "an experience");
  const int money = reward(rewards.money(), "a coin");
  if (m_pTtfRewardExp) m_pTtfRewardExp->setString(valueLine("exp", exp));
  giveExperience(exp);
  giveCreatureExperience(exp);
  if (m_pTtfRewardCoin) m_pTtfRewardCoin->setString(valueLine("coin", money));
  // Coins are booked whether or not the label exists.
  if (_PlayerInfo* player = CPbModel::sharedPbModel()->player()) player->gold = statmath::addSaturated(player->gold, money);
  showGrade(battle.battleresultgrade());
  keepNpcRecord(battle.battleresultgrade());
  giveItems(battle);
}

void CBattleResultLayer::giveExperience(int exp) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  // The new experience has to be stored before calcPlayerLevel is called, since that call is
  // handed no amount and can only go by the player's data.
  player->exp = statmath::addSaturated(player->exp, exp);
  if (CTools::calcPlayerLevel())
    CNotifyLayer::notify(CTools::formatString("playerUpgradedto", player->nickName.c_str(), player->level).c_str());
}

// The creatures in battle slots share the experience; one at the level cap takes nothing and is
// told so (a creature in the rest pen is no concern of the battle's).
void CBattleResultLayer::giveCreatureExperience(int exp) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  // The divisor counts every creature in a battle slot, including those at the level cap. With 100
  // experience and 3 such creatures each share is 33 and the remaining 1 is dropped; if one of
  // them is capped, its 33 goes to nobody.
  const auto fighting = std::count_if(player->sprites.begin(), player->sprites.end(),
                                      [](const _SpriteInfo* sprite) { return sprite && inBattleSlot(*sprite); });
  // Guards the division below against zero, and also ends the method before any level cap notice.
  if (fighting == 0) return;
  const int share = exp / static_cast<int>(fighting);
  for (_SpriteInfo* sprite : player->sprites) {
    if (!sprite) continue;
    // A creature at the level cap is told of, in a battle slot or in the rest pen; it gains nothing.
    if (sprite->level >= LEVEL_CAP) {
      CNotifyLayer::tips(text("spriteFullLevel").c_str());
      continue;
    }
    if (!inBattleSlot(*sprite)) continue;
    sprite->exp = statmath::addSaturated(sprite->exp, share);
    if (CTools::calcPetLevel(sprite))
      CNotifyLayer::notify(
          CTools::formatString("playerUpgradedto", speciesName(sprite->creatureId).c_str(), sprite->level).c_str());
  }
}

// Two grades alter the picture: a narrow victory swaps it and a plain victory hides it. With any
// other grade it stays as the scene file set it.
void CBattleResultLayer::showGrade(int grade) {
  if (grade == pb::NARROW_VICTORY) setFrame(m_pGrade, "battle_narrow_victory.png");
  if (grade == pb::VICTORY) setShown({m_pGrade}, false);
}

void CBattleResultLayer::keepNpcRecord(int grade) {
  if (rt()->getDataInt(CRunTimeData::RT_BATTLE_TYPE) != pb::CHALLENGE) return;
  const int npcId = rt()->getDataInt(CRunTimeData::RT_BATTLE_NPC_ID);
  CGameData* save = CGameData::sharedGameData();
  // Grades are compared as numbers and only a higher one replaces the record: against a stored 2,
  // another 2 changes nothing and skips the save, while a 3 is written.
  if (grade <= save->getNpcBattleRecord(npcId)) return;
  save->setNpcBattleRecord(npcId, grade);
  save->save();
}

void CBattleResultLayer::giveItems(const Battle& battle) {
  // Both display slots start hidden and giveItem shows one again when it fills it, so a slot
  // without a known item stays empty.
  setShown({m_pRewardProp1, m_pRewardProp2, m_pTtfRewardPropText1, m_pTtfRewardPropText2}, false);
  const auto& items = battle.battlereward().battlerewarditem();
  if (items.size() > MAX_REWARD_ITEMS)
    eng::log("CBattleResultLayer::giveItems  %d reward items, only %d taken", items.size(), MAX_REWARD_ITEMS);
  for (int i = 0; i < std::min(items.size(), MAX_REWARD_ITEMS); ++i) {
    const pb::PBBattleRewardItem& item = items.Get(i);
    const int discarded = item.has_discardcount() ? item.discardcount() : 0;
    // The player is told once for each item that lost something to a full bag, even when part of
    // it was kept.
    if (discarded > 0) CNotifyLayer::notify(text("storageFullCannotAcceptReward").c_str());
    giveItem(i, item.itemid(), item.itemcount(), discarded);
  }
}

// One reward item into the bag (its count less what the full bag had no room for, when anything
// is left) and, the first two of the list, onto the result. An item no table knows is skipped.
void CBattleResultLayer::giveItem(int index, int itemId, int count, int discarded) {
  const RewardLook look = rewardLook(itemId);
  if (!look.found) {
    CItemLook::logMissingRow("item", itemId, "CBattleResultLayer::giveItems");
    return;
  }
  // A count of 5 with 2 discarded keeps 3. The subtraction is done in 64 bits so that extreme
  // counts cannot overflow, and a negative discard is treated as 0 so that it cannot add items.
  const int64_t kept = static_cast<int64_t>(count) - std::max(0, discarded);
  if (kept > 0) CPbModel::sharedPbModel()->addItem(itemId, statmath::clampToInt(kept), false);
  // This return comes after the bag was filled, so items beyond the displayed ones are still
  // received.
  if (index >= SHOWN_ITEMS) return;
  eng::SpriteNode* icon = index == 0 ? m_pRewardProp1 : m_pRewardProp2;
  eng::Label* label = index == 0 ? m_pTtfRewardPropText1 : m_pTtfRewardPropText2;
  eng::Texture* texture = nullptr;
  if (CTools::checkResName(look.icon, true, "CBattleResultLayer::giveItems"))
    texture = eng::TextureCache::get()->addImage(std::string(CConfig::FOLDER_PROPS) + look.icon + CConstants::EXT_PNG);
  if (icon && texture) {
    icon->setTexture(texture);
    // The rectangle is reset to the whole texture, because the previous one belonged to a picture
    // that may have had another size.
    icon->setTextureRect(eng::Rect(eng::Point(), texture->contentSize()));
  }
  // The label gives the full count from the reward, x5 in the example above, not the 3 that were
  // kept.
  if (label) label->setString(look.name + " x" + std::to_string(count));
  setShown({icon, label}, true);
}

// ---- leaving ----

void CBattleResultLayer::okCallback(eng::Ref*) {
  // A second press would leave again and pop one scene too many, so the flag is set before
  // anything else happens.
  if (m_bLeaving) return;
  m_bLeaving = true;
  if (m_pMiiOk) m_pMiiOk->setEnabled(false);
  // openCapture stands last in the condition because it acts as well as answers: it runs only
  // after a won capture battle, and its false falls through to leaveBattle.
  if (m_bWon && rt()->getDataInt(CRunTimeData::RT_BATTLE_TYPE) == pb::CAPTURE && openCapture()) return;
  leaveBattle();
}

bool CBattleResultLayer::openCapture() {
  // The battle layer has to be found while this layer is still its descendant. The capture screen
  // is then added to the battle layer and not to this one, so it survives the removal below.
  auto* battle = CUiKit::ancestorOf<CBattleLayer>(this);
  if (!battle) return false;
  eng::Node* capture = CUiKit::addPanel("CBattleResultLayer::okCallback", battle, CAPTURE_CCBI,
                                        CUiKit::loadersFor({"CCaptureLayer"}), CBattleLayer::Z_POPUP,
                                        CBattleLayer::CAPTURE_TAG);
  // Without the capture screen the battle is left as after any other battle.
  if (!capture) return false;
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kGuideCapture) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 3);
  battle->hideAllRole();
  // Removing this layer may destroy it, so nothing after this line touches a member. The scene and
  // the stored response both stay in place on this path.
  removeFromParentAndCleanup(true);
  return true;
}

void CBattleResultLayer::leaveBattle() {
  // Once the response is erased, the fallback in battleShown can no longer pick up this finished
  // battle.
  CPbModel::sharedPbModel()->erase(CPbModel::MODEL_BATTLE_RESPONSE);
  CMusicManage::playMusic(HOME_MUSIC);
  eng::Director::get()->popScene();
}

// ---- the scene file ----

CBattleResultLayer::Callbacks CBattleResultLayer::callbacks() { return {ENG_SEL(CBattleResultLayer::okCallback)}; }

void CBattleResultLayer::bindMembers(eng::MemberBinder& binder) {
  // The chain stops at the first bind that returns true, so one call settles at most one member. A
  // new member needs its own link here, with the name spelled as in the scene file.
  binder.bind("m_pTitleBg", m_pTitleBg, __LINE__) || binder.bind("m_pTitleText", m_pTitleText, __LINE__) ||
      binder.bind("m_pGrade", m_pGrade, __LINE__) || binder.bind("m_pReward", m_pReward, __LINE__) ||
      binder.bind("m_pTtfRewardExp", m_pTtfRewardExp, __LINE__) ||
      binder.bind("m_pTtfRewardCoin", m_pTtfRewardCoin, __LINE__) || binder.bind("m_pMiiOk", m_pMiiOk, __LINE__) ||
      binder.bind("m_pRewardProp1", m_pRewardProp1, __LINE__) ||
      binder.bind("m_pRewardProp2", m_pRewardProp2, __LINE__) ||
      binder.bind("m_pTtfRewardPropText1", m_pTtfRewardPropText1, __LINE__) ||
      binder.bind("m_pTtfRewardPropText2", m_pTtfRewardPropText2, __LINE__) ||
      binder.bind("m_pLosgImg", m_pLosgImg, __LINE__);
}
