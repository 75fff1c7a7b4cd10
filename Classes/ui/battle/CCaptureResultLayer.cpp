/*
 * Shows how a capture ended, from the response held in CPbModel, and adds a granted creature to
 * the player's list. The choice between caught and lost is made once, while the scene file loads,
 * so the response must be settled before this panel is opened. Confirming erases the response and
 * leaves the battle; during the guide it also ends the guide and, if the scene stack is deep
 * enough, closes one scene more.
 */
#include "CCaptureResultLayer.h"

#include "CPbModel.h"
#include "CRunTimeData.h"
#include "CSpriteLook.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "eng/Texture.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const int kGuideCapture = 6;

const int kRestPen = 0;
const int kBattleSlots = 4;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }

// The rest pen, or a battle slot no creature of the player holds.
bool placeFree(int position) {
  // Many creatures may share position 0, so it counts as free without a look at the list or the
  // pen's capacity.
  if (position == kRestPen) return true;
  if (position < 1 || position > kBattleSlots) return false;
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Without a player no battle slot can be shown to be free, so the creature is sent to the rest
  // pen.
  if (!player) return false;
  for (const _SpriteInfo* sprite : player->sprites)
    if (sprite && sprite->position == position) return false;
  return true;
}

void setFrame(eng::SpriteNode* picture, const char* frameName) {
  if (!picture) return;
  // An unknown frame leaves the scene file's picture in place.
  if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(frameName)) picture->setDisplayFrame(frame);
}
}  // namespace

void CCaptureResultLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  const auto* capture =
      static_cast<const pb::PBCaptureResponse*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_CAPTURE_RESPONSE));
  // A missing response is shown as a loss, which also means showCaught can use the response
  // without a null check.
  if (capture && capture->capturesucess()) {
    showCaught();
  } else {
    showLost();
  }
}

void CCaptureResultLayer::showCaught() {
  const auto* capture =
      static_cast<const pb::PBCaptureResponse*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_CAPTURE_RESPONSE));
  // A copy, so changing the position below does not alter the response held in the model.
  pb::PBSpriteInfo caught = capture->capturedsprite();
  const _PetDataCfg* row = CSpriteLook::petRow(caught.creatureid(), "CCaptureResultLayer::onNodeLoaded");
  // A species the tables do not know joins nobody: the scene file's state stays as it is.
  if (!row) return;
  // A creature sent to slot 2 while another holds it, or to a slot 5 that does not exist, goes to
  // position 0 instead.
  if (!placeFree(caught.position())) {
    eng::log("CCaptureResultLayer::onNodeLoaded  the creature caught names place %d, which is no free place: it rests",
             caught.position());
    caught.set_position(kRestPen);
  }
  // Comes after the position is settled. This is where the client's list gains the creature, which
  // is why the ring compares lengths without counting it.
  CPbModel::sharedPbModel()->addSprite(&caught);
  m_bCaught = true;
  if (!row->isSpecial && m_pTtfPetType) m_pTtfPetType->setVisible(false);
  const std::string icon = CSpriteLook::iconPicture(row);
  if (eng::Texture* texture = icon.empty() ? nullptr : eng::TextureCache::get()->addImage(icon))
    if (m_pPetIcon) {
      m_pPetIcon->setTexture(texture);
      m_pPetIcon->setTextureRect(eng::Rect(eng::Point(), texture->contentSize()));
    }
  if (m_pTtfPetName) m_pTtfPetName->setString(row->name);
  if (m_pTtfPetIntro) m_pTtfPetIntro->setString(row->text24);
}

void CCaptureResultLayer::showLost() {
  setFrame(m_pTitleBg, "result_fail.png");
  setFrame(m_pTitleText, "capture_lost.png");
  // The casts give the list one element type, which the members' different node types would not.
  for (eng::Node* node : {static_cast<eng::Node*>(m_pPetIcon), static_cast<eng::Node*>(m_pTtfCongrat),
                          static_cast<eng::Node*>(m_pTtfPetType), static_cast<eng::Node*>(m_pTtfPetName),
                          static_cast<eng::Node*>(m_pTtfPetIntro)})
    if (node) node->setVisible(false);
  if (m_pTtfLost) m_pTtfLost->setVisible(true);
}

void CCaptureResultLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CCaptureResultLayer::okCallback(eng::Ref*) {
  // Each run pops at least one scene, so a second tap must not get through.
  if (m_bLeaving) return;
  m_bLeaving = true;
  CPbModel::sharedPbModel()->erase(CPbModel::MODEL_CAPTURE_RESPONSE);
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kGuideCapture) {
    CTools::finishGuide(kGuideCapture);
    // Clearing id and step keeps a later capture from taking the guide's branches in the screens
    // that test them.
    rt()->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
    // The guide started the battle from a screen of its own, which goes too; the first scene
    // always stays.
    if (eng::Director::get()->stackDepth() > 2) {
      eng::Director::get()->popScene();
    } else {
      eng::log("CCaptureResultLayer::okCallback  guide 6: the battle lies on the first scene, which stays");
    }
  }
  eng::Director::get()->popScene();
}

CCaptureResultLayer::Callbacks CCaptureResultLayer::callbacks() { return {ENG_SEL(CCaptureResultLayer::okCallback)}; }

void CCaptureResultLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pTitleBg", m_pTitleBg, __LINE__) || binder.bind("m_pTitleText", m_pTitleText, __LINE__) ||
      binder.bind("m_pPetIcon", m_pPetIcon, __LINE__) || binder.bind("m_pTtfCongrat", m_pTtfCongrat, __LINE__) ||
      binder.bind("m_pTtfPetType", m_pTtfPetType, __LINE__) || binder.bind("m_pTtfPetName", m_pTtfPetName, __LINE__) ||
      binder.bind("m_pTtfPetIntro", m_pTtfPetIntro, __LINE__) || binder.bind("m_pTtfLost", m_pTtfLost, __LINE__);
}
