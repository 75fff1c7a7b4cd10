#pragma once
// The guide NPC's speech bubble over the running display scene, for 4 seconds. Every guide
// prompt goes through guidePrompt.
#include <string>

#include "CUiScreen.h"

class CGuidePromptLayer : public CUiScreen<CGuidePromptLayer> {
public:
  static constexpr const char* CCBI = "CGuidePromptLayer.ccbi";
  static constexpr float SHOW_SECONDS = 4.0f;

  // Shows the bubble with the text on the running display scene; nothing for an empty text.
  static void guidePrompt(const std::string& text);
  static void guidePrompt(const char* text) { guidePrompt(std::string(text ? text : "")); }
  void cfTimeout(float elapsed);

  // The NPC whose NPC-table id is the portrait's tag: its name and its portrait picture. Both
  // stay as the scene file has them when the table has no such row.
  static void showNpc(eng::SpriteNode* portrait, eng::Label* name);
  // The whole picture file on the picture node; false when it cannot be loaded.
  static bool showPicture(eng::SpriteNode* node, const std::string& file);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::Retained<eng::Label> m_pTtfNpcName;
  eng::Retained<eng::Label> m_pContent;
  eng::Retained<eng::SpriteNode> m_pGuideNpc;
};

class CGuidePromptLayerLoader : public CUiLoader<CGuidePromptLayerLoader, CGuidePromptLayer> {};
