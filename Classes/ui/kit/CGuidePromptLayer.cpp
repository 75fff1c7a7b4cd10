/*
 * Shows a guide NPC's line in a bubble on the running scene and lets a one-shot timer take it off
 * again. Once the scene file is read, onNodeLoaded loads the NPC table before showNpc looks a row
 * up in it. The two picture helpers are static and keep no state, so other screens can use them on
 * their own nodes, provided the table is loaded first.
 */
#include "CGuidePromptLayer.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "eng/Texture.h"

namespace {

void loadNpcTable() {
  std::string path = eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + "NpcData.csv");
  CConfig::sharedConfig()->loadNpcDataCfg(path.c_str());
}
}  // namespace

void CGuidePromptLayer::guidePrompt(const std::string& text) {
  if (text.empty()) return;
  eng::Scene* scene = eng::Director::get()->runningScene();
  if (!scene) return;
  auto* bubble = CUiTools::readLayer<CGuidePromptLayer>(std::string(CConfig::FOLDER_CCBI) + CCBI,
                                                        {{"CGuidePromptLayer", CGuidePromptLayerLoader::loader()}}, scene);
  if (!bubble) return;
  if (bubble->m_pContent) bubble->m_pContent->setString(text);
  CTools::scaleChild(bubble);
  scene->addChild(bubble);
  // Each bubble has its own timer, bound to itself, so a second prompt within SHOW_SECONDS adds
  // another bubble and does not prolong the first.
  eng::Director::get()->scheduler()->scheduleOnce(
      eng::TimerHandler::bind(bubble, ENG_SEL(CGuidePromptLayer::cfTimeout)), bubble, SHOW_SECONDS, false);
}

void CGuidePromptLayer::cfTimeout(float) { removeFromParentAndCleanup(true); }

bool CGuidePromptLayer::showPicture(eng::SpriteNode* node, const std::string& file) {
  if (!node) return false;
  eng::Texture* texture = eng::TextureCache::get()->addImage(file);
  if (!texture) return false;
  node->setTexture(texture);
  // The rect is set with the texture so that the new picture shows whole, whatever area the node
  // displayed before.
  node->setTextureRect(eng::Rect(eng::Point(), texture->contentSize()), false, texture->contentSize());
  return true;
}

// The tag is the row key: a portrait tagged 7 shows row 7. The cast turns a negative tag into a
// huge id, -1 into 4294967295.
void CGuidePromptLayer::showNpc(eng::SpriteNode* portrait, eng::Label* name) {
  if (!portrait) return;
  const _NpcDataCfg* npc = CConfig::sharedConfig()->getNpcDataCfg(static_cast<unsigned>(portrait->getTag()));
  if (!npc) return;
  if (name) name->setString(npc->name);
  if (CTools::checkResName(npc->portrait, false, "CGuidePromptLayer::showNpc"))
    showPicture(portrait, std::string(CConfig::FOLDER_NPC) + npc->portrait + CConstants::EXT_PNG);
}

void CGuidePromptLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CGuidePromptLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pTtfNpcName", m_pTtfNpcName, __LINE__);
  binder.bind("m_pContent", m_pContent, __LINE__);
  binder.bind("m_pGuideNpc", m_pGuideNpc, __LINE__);
}

void CGuidePromptLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  loadNpcTable();
  showNpc(m_pGuideNpc, m_pTtfNpcName);
}
