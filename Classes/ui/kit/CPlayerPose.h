#pragma once
// The paper-doll figure of a player: one body picture with up to four worn pictures over it
// (head, coat, trousers, weapon) from the equipment table, drawn as designed or mirrored. It has
// no buttons, sends nothing and never observes the connection.
#include "CConstants.h"
#include "CUiScreen.h"

class CPlayerPose : public CUiScreen<CPlayerPose> {
public:
  static constexpr const char* CCBI = "ccbi/CPlayerPose.ccbi";
  enum Part { PART_HEAD = 0, PART_COAT = 1, PART_TROUSERS = 2, PART_WEAPON = 3, PART_COUNT = 4 };

  // 1 mirrors the body and the parts (each part's x mirrored about the body); others are stored.
  void setFaceDirection(CConstants::FaceDir dir);
  // Moves the body and every part with it.
  void setPlayerPos(float x, float y);
  // Dress one part with an equipment id: the same id again changes nothing, below 0 hides the
  // part, an id without an equipment row keeps what the part shows.
  void setHeadEquipId(int id) { dress(PART_HEAD, id); }
  void setCoatEquipId(int id) { dress(PART_COAT, id); }
  void setTrousersEquipId(int id) { dress(PART_TROUSERS, id); }
  void setWeaponEquiptId(int id) { dress(PART_WEAPON, id); }
  void dress(int part, int id);

  eng::SpriteNode* body() const { return m_pNude; }
  eng::SpriteNode* partPicture(int part) const;
  int partId(int part) const;
  CConstants::FaceDir faceDirection() const { return m_nFaceDir; }
  // A body bound to a node that is not a picture fails the figure (isWellFormed() false, one log line).
  static constexpr bool REFUSES_WRONG_MEMBERS = true;

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  // Each part placeholder gives its place to the part's picture.
  bool bindUnlisted(const char* name, eng::Node* node);
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  struct Worn {
    eng::Retained<eng::SpriteNode> picture;  // a child of the figure
    int id = 0;
    eng::Point offset;
  };
  void placeParts();

  CConstants::FaceDir m_nFaceDir = CConstants::FACE_NORMAL;
  eng::Retained<eng::SpriteNode> m_pNude;
  Worn m_parts[PART_COUNT];
};

class CPlayerPoseLoader : public CUiLoader<CPlayerPoseLoader, CPlayerPose> {};
