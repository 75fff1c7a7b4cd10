/*
 * Shows the player and one arena rival on a card laid over the running scene. Opening finds the
 * card by its tag or reads a new one, then fills both sides from the shared model, so a card
 * already shown is refreshed too. Each side sets a name, a helmet picture and a creature strip
 * placed under its title. The card listens to the model from init until its destructor, and a
 * replaced player record refills the player's side.
 */
#include "CArenaVsLayer.h"

#include <algorithm>

#include "CRunTimeData.h"
#include "CTools.h"

namespace {
const int kCardZ = 300;

// The strip takes its x from the title picture and its y from STRIP_Y; without a title x falls
// back to 0.
eng::Point stripAt(const eng::SpriteNode* title) {
  return eng::Point(title ? title->getPositionX() : 0.0f, CArenaVsLayer::STRIP_Y);
}

std::vector<int> equippedIds(const _PlayerInfo& player) {
  std::vector<int> ids;
  for (const _PlayerEquipment* piece : player.equipments)
    if (piece && piece->equipped) ids.push_back(piece->itemId);
  return ids;
}
// The rival the arena's fight goes to: the one the arena chose, while it is listed; else the first.
const _BriefPlayerInfo* fightRival() {
  const auto* rivals =
      static_cast<const BriefPlayerList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ARENA_RIVAL_LIST));
  if (!rivals || rivals->empty()) return nullptr;
  const void* chosen = CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_BATTLE_RIVAL);
  // The chosen rival is an untyped pointer and is only compared by address, never read through.
  // When the list no longer holds it, the first rival is used.
  auto it = std::find(rivals->begin(), rivals->end(), chosen);
  return it != rivals->end() ? *it : rivals->front();
}
}  // namespace

CArenaVsLayer* CArenaVsLayer::openOnRunningScene(const char* caller) {
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) {
    eng::log("%s  no running scene for the versus card", caller);
    return nullptr;
  }
  auto* card = dynamic_cast<CArenaVsLayer*>(scene->getChildByTag(TAG));
  if (!card) {
    card = CUiTools::readLayer<CArenaVsLayer>(CCBI, {{"CArenaVsLayer", CArenaVsLayerLoader::loader()}}, scene);
    // A card with missing members is refused before it joins the scene, so a later lookup by tag
    // cannot find it.
    if (!card || !card->isWellFormed()) {
      eng::log("%s  screen missing: %s", caller, CCBI);
      return nullptr;
    }
    scene->addChild(card, kCardZ, TAG);
  }
  CPbModel* model = CPbModel::sharedPbModel();
  card->setMyInfo(model->player());
  card->setRivalInfo(fightRival());
  return card;
}

bool CArenaVsLayer::closeOnRunningScene() {
  eng::Scene* scene = eng::Director::get()->runningScene();
  eng::Node* card = scene ? scene->getChildByTag(TAG) : nullptr;
  if (!dynamic_cast<CArenaVsLayer*>(card)) return false;
  // The cast above makes sure that another kind of node under the same tag is not removed.
  card->removeFromParentAndCleanup(true);
  return true;
}

bool CArenaVsLayer::init() {
  if (!eng::Layer::init()) return false;
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  return true;
}

CArenaVsLayer::~CArenaVsLayer() {
  // The destructor asks for the existing model, which may be null, rather than the shared one;
  // then there is nothing to unregister from.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

void CArenaVsLayer::onPlayerRecordReplaced() {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  static const std::vector<_SpriteInfo*> kNone;
  if (player)
    setMyInfo(player);
  else
    m_my.fill(this, kNone, stripAt(m_pMyPetTitle));
}

void CArenaVsLayer::setMyInfo(const _PlayerInfo* player) {
  if (!player) return;
  if (m_pTtfMyName) m_pTtfMyName->setString(player->nickName);
  arenacards::showHelmet(m_pMyHead, equippedIds(*player), arenacards::HeadPicture::POSE, false,
                         "CArenaVsLayer::setMyInfo");
  genMyPetList(&player->sprites);
}

void CArenaVsLayer::setRivalInfo(const _BriefPlayerInfo* rival) {
  if (!rival) return;
  if (m_pTtfRivalName) m_pTtfRivalName->setString(rival->nickName);
  arenacards::showHelmet(m_pRivalHead, rival->equippedEquipment, arenacards::HeadPicture::POSE, false,
                         "CArenaVsLayer::setRivalInfo");
  genRivalPetList(&rival->battleSprites);
}

void CArenaVsLayer::genMyPetList(const std::vector<_SpriteInfo*>* sprites) {
  if (sprites) m_my.fill(this, *sprites, stripAt(m_pMyPetTitle));
}

void CArenaVsLayer::genRivalPetList(const std::vector<_SpriteInfo*>* sprites) {
  if (sprites) m_rival.fill(this, *sprites, stripAt(m_pRivalPetTitle));
}

void CArenaVsLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CArenaVsLayer::bindMembers(eng::MemberBinder& b) {
  b.bind("m_pTtfMyName", m_pTtfMyName, __LINE__) || b.bind("m_pTtfMyRecord", m_pTtfMyRecord, __LINE__) ||
      b.bind("m_pTtfMyScore", m_pTtfMyScore, __LINE__) || b.bind("m_pTtfMyRank", m_pTtfMyRank, __LINE__) ||
      b.bind("m_pMyHead", m_pMyHead, __LINE__) || b.bind("m_pMyPetTitle", m_pMyPetTitle, __LINE__) ||
      b.bind("m_pTtfRivalName", m_pTtfRivalName, __LINE__) ||
      b.bind("m_pTtfRivalRecord", m_pTtfRivalRecord, __LINE__) ||
      b.bind("m_pTtfRivalScore", m_pTtfRivalScore, __LINE__) || b.bind("m_pTtfRivalRank", m_pTtfRivalRank, __LINE__) ||
      b.bind("m_pRivalHead", m_pRivalHead, __LINE__) || b.bind("m_pRivalPetTitle", m_pRivalPetTitle, __LINE__);
}
