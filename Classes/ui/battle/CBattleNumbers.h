#pragma once
// Two small self-running nodes of the battle replay: the floating number of an HP change and the
// banner that announces a skill with the caster's portrait. The battle places, scales and adds
// them; they run their own actions and remove themselves, and never call the battle back.
#include <string>

#include "CConstants.h"
#include "CUiTools.h"

class CLbBmfFadeOut : public eng::BitmapLabel {
public:
  static constexpr const char* FONT_SUB = "bmf_battle_sub.fnt";
  static constexpr const char* FONT_ADD = "bmf_battle_add.fnt";

  // A label initialised with exactly these arguments; null when that fails.
  static CLbBmfFadeOut* create(const char* text, const char* fntFile, float width, eng::TextHAlignment align,
                               const eng::Point& imageOffset);
  // After the delay: a jump of 50 * s sideways (to the right when asked) and 40 * s high in 0.6 s,
  // then a drift of 20 * s further and 40 * s down in 0.2 s, then the label removes itself.
  void doAction(bool toRight, float delay);
  void cfTimeOut();

protected:
  CLbBmfFadeOut() = default;
};

class CReleaseSkill : public eng::Layer {
public:
  static constexpr const char* FRAME = "touxiangdi (5).png";

  static CReleaseSkill* create();

  // 1 (the default) puts the banner on the left; 0 mirrors it and puts it on the right.
  void setFaceDir(CConstants::FaceDir dir) { m_nFaceDir = dir; }
  // The caster's portrait; a player figure is lent and given back untouched when the banner goes.
  void setHead(eng::Node* head);
  // Builds the banner: the head rises into it while the picture unrolls upwards from its bottom
  // edge by 10 * s texture points a frame; whole, it stays 0.5 s and then goes.
  void doAction();
  void cfUpdateHeadBg(float elapsed);
  void cfTimeOut(float elapsed);
  // Gives a lent player figure back before the banner's actions and timers stop.
  void cleanup() override;

  eng::SpriteNode* banner() const { return m_pBanner; }
  eng::Node* head() const { return m_pHead; }

private:
  void giveBackLentHead();

  eng::Retained<eng::PictureFrame> m_pFrame;  // held while the banner lives
  eng::SpriteNode* m_pBanner = nullptr;       // a child
  eng::Rect m_rcShown;
  eng::Retained<eng::Node> m_pHead;
  CConstants::FaceDir m_nFaceDir = CConstants::FACE_MIRRORED;
};
