/*
 * Pushes a scene that shows one help text beside the guide NPC, and pops it again on return.
 * createLayer checks and reads the text before it builds anything, so a missing file leaves the
 * running scene as it was. The layer is then filled in completely, portrait first and scrolling
 * text second, before its scene is pushed.
 */
#include "CHelpLayer.h"

#include <cstdio>

#include "CConfig.h"
#include "CConstants.h"
#include "CGuidePromptLayer.h"
#include "CTools.h"

CHelpLayer* CHelpLayer::createLayer(int helpId) {
  eng::FileUtils* files = eng::FileUtils::get();
  // showNpc below looks its row up in this table, so the table is loaded first.
  CConfig::sharedConfig()->loadNpcDataCfg(files->fullPath(std::string(CConfig::FOLDER_CONFIG) + "NpcData.csv").c_str());

  char name[FILE_NAME_MAX + 1];
  // snprintf cuts a longer name at FILE_NAME_MAX bytes and still ends it with a zero; the cut name
  // then goes through the existence check.
  std::snprintf(name, sizeof name, "%s%d%s", CConfig::FOLDER_HELP, helpId, CConstants::EXT_TXT);
  if (!files->isFileExist(name)) {
    eng::log("CHelpLayer::createLayer  no help file %s", name);
    return nullptr;
  }
  eng::Data content = files->getFileData(name, "rb");
  if (!content.ok) return nullptr;

  eng::Scene* scene = eng::Scene::create();
  auto* help = CUiTools::readLayer<CHelpLayer>(std::string(CConfig::FOLDER_CCBI) + CCBI,
                                               {{"CHelpLayer", CHelpLayerLoader::loader()}}, scene);
  if (!help) return nullptr;
  CGuidePromptLayer::showNpc(help->m_pGuideNpc, help->m_pTtfNpcName);
  help->addHelpText(content.text());
  scene->addChild(help);
  eng::Director::get()->pushScene(scene);
  return help;
}

void CHelpLayer::addHelpText(const std::string& text) {
  // The zero height leaves the label free to grow: the text wraps at TEXT_WIDTH and its height is
  // measured afterwards.
  eng::Label* label = eng::Label::create(text, CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_HELP,
                                         eng::Size(TEXT_WIDTH, 0), eng::TextHAlignment::Left);
  label->setAnchorPoint(eng::Point(0, 0));
  eng::Layer* container = eng::Layer::create();
  container->setAnchorPoint(eng::Point(0, 0));
  container->setPosition(eng::Point(0, 0));
  const float height = label->getContentSize().height;
  // A short text stands at the top of the view; a long one fills the container.
  if (height < VIEW_HEIGHT) {
    // With y counted from the bottom, a text 100 high is placed at 165 - 100 = 65, so its top edge
    // meets the top of the view.
    label->setPosition(eng::Point(0, VIEW_HEIGHT - height));
    container->setContentSize(eng::Size(TEXT_WIDTH, VIEW_HEIGHT));
  } else {
    label->setPosition(eng::Point(0, 0));
    container->setContentSize(eng::Size(TEXT_WIDTH, height));
  }
  container->addChild(label);

  eng::ScrollView* view = eng::ScrollView::create(eng::Size(TEXT_WIDTH, VIEW_HEIGHT), container);
  view->setDirection(eng::ScrollDirection::Vertical);
  view->setPosition(eng::Point(VIEW_X, VIEW_Y));
  addChild(view);
  view->setContentSize(container->getContentSize());
  const float containerHeight = container->getContentSize().height;
  // Offset 0 would show the bottom of a long text. For a height of 400 the offset is 165 - 400 =
  // -235, which brings the first lines into view.
  view->setContentOffset(eng::Point(0, containerHeight > VIEW_HEIGHT ? VIEW_HEIGHT - containerHeight : 0), false);
}

void CHelpLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

void CHelpLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CHelpLayer::Callbacks CHelpLayer::callbacks() {
  return {ENG_SEL(CHelpLayer::returnCallback)};
}

void CHelpLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pGuideNpc", m_pGuideNpc, __LINE__);
  binder.bind("m_pTtfNpcName", m_pTtfNpcName, __LINE__);
}

