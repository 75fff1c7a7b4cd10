#pragma once
// The special skills of the battle replay that play a small choreography of their own: falling
// swords, shattering ice, dragon and flame, falling stones with fog, one falling rock, the water
// god and the death god. The battle creates a node, scales it, adds it, gives it the facing and
// the effect point and calls doAction; from then on the node plays by itself and, at its end,
// asks the battle screen (its parent) for the next step exactly once and removes itself.
#include <string>
#include <vector>

#include "CBattleFx.h"
#include "CConstants.h"

class CEffectNode : public eng::Layer {
public:
  // The point P at which the effect plays, in the node's own coordinates.
  void setEffectPos(const eng::Point& point) { m_ptEffect = point; }
  // 1 mirrors the pictures for a caster on the own side.
  void setFaceDir(CConstants::FaceDir dir) { m_nFaceDir = dir; }
  virtual void doAction() = 0;
  bool hasEnded() const { return m_bEnded; }

protected:
  bool mirrored() const { return m_nFaceDir != CConstants::FACE_NORMAL; }
  // The end: the parent's next step, once, then the removal with cleanup.
  void endEffect();
  // Adds a child bottom-anchored at the point.
  eng::SpriteNode* addBottomAnchored(eng::SpriteNode* picture, const eng::Point& at);

  eng::Point m_ptEffect;
  CConstants::FaceDir m_nFaceDir = CConstants::FACE_NORMAL;

private:
  bool m_bEnded = false;
};

// Pictures shown from their bottom edge upwards, 2 * s texture points more every frame.
class CBottomReveal {
public:
  // Starts showing the picture (made from the frame) as a strip at its bottom edge.
  void add(eng::SpriteNode* picture, eng::PictureFrame* frame);
  // Grows every picture not yet whole; false when none grew (the reveal is finished).
  bool grow();

private:
  struct Part {
    eng::SpriteNode* picture;                // a child of the effect node
    eng::Retained<eng::PictureFrame> frame;  // held while the reveal runs
    eng::Rect shown;
  };
  std::vector<Part> m_vecParts;
};

class CEffectJian : public CEffectNode {
public:
  static CEffectJian* create();
  void doAction() override;
  void cfUpdateBamboo(float elapsed);
  void cfTimeOut(float elapsed);

private:
  void rainSwords();
  CBottomReveal m_reveal;
};

class CEffectKuangbao3 : public CEffectNode {
public:
  static constexpr int BREAK_Z = 301;
  static CEffectKuangbao3* create();
  void doAction() override;
  void cfUpdateBamboo(float elapsed);
  void cfTimeOut(float elapsed);

private:
  eng::SpriteNode* m_pIce = nullptr;
  CBottomReveal m_reveal;
};

// The four pieces thrown apart at the end of the ice: they fly out and turn for 0.4 s, then sink
// for 0.6 s, and the break removes itself.
class CLockBreak : public eng::SpriteNode {
public:
  static CLockBreak* create();
  void setFrameName(const char* a, const char* b, const char* c, const char* d);
  void doAction(eng::Node* around);
  void delay(float elapsed);
  void fall(float elapsed);
  void cfTimeOut(float elapsed);

private:
  std::vector<std::string> m_vecFrames;
  std::vector<eng::SpriteNode*> m_vecPieces;  // children
};

class CEffectLongyan : public CEffectNode {
public:
  static CEffectLongyan* create();
  void doAction() override;
  void cfFire();
  void cfFadeout();
  void cfTimeOut();

private:
  eng::SpriteNode* m_pDragon = nullptr;
  eng::SpriteNode* m_pFire = nullptr;
  eng::SpriteNode* m_pGlow = nullptr;
};

class CEffectShan : public CEffectNode {
public:
  static CEffectShan* create();
  void doAction() override;
  void cfDrop(eng::Node* stone);
  void cfTimeOut();
};

class CEffectShanbeng : public CEffectNode {
public:
  static CEffectShanbeng* create();
  void doAction() override;
  void cfDrop(eng::Node* rock);
  void cfTimeOut(float elapsed);
};

class CEffectShuishen : public CEffectNode {
public:
  static CEffectShuishen* create();
  void doAction() override;
  void cfShowShui();
  void cfShuishenFadeout();
  void cfTimeOut();

private:
  eng::SpriteNode* m_pGod = nullptr;
};

class CEffectSishen : public CEffectNode {
public:
  static CEffectSishen* create();
  void doAction() override;
  void cfShowQiu();
  void cfTimeOut();

private:
  // One skull or warning coming in from the side the caster faces, moving to its target.
  void comeIn(const std::string& animation, const eng::Point& from, const eng::Point& to, float delay);
};
