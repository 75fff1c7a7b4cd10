/*
 * Builds a dressed figure out of one body picture and a picture for each worn part. Loading sets
 * the geometry: the body is bound, each placeholder is swapped for an empty picture at its place,
 * and once the scene has loaded the distance of each part from the body is stored. Moving and
 * mirroring work from those stored distances, so the parts keep their fit wherever the body goes.
 * Dressing changes only a part's image and visibility, never its place.
 */
#include "CPlayerPose.h"

#include "CConfig.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace {

struct PartSlot {
  const char* placeholder;
  int z;
};
// Indexed by CPlayerPose::Part: the coat is drawn over the head, the head over the trousers, the
// trousers over the weapon.
const PartSlot kParts[CPlayerPose::PART_COUNT] = {
    {"m_pHeadPlaceHolder", 3}, {"m_pCoatPlaceHolder", 4}, {"m_pTrousersPlaceHolder", 2}, {"m_pWeaponPlaceHolder", 1}};
}  // namespace

eng::SpriteNode* CPlayerPose::partPicture(int part) const {
  return part >= 0 && part < PART_COUNT ? m_parts[part].picture.get() : nullptr;
}

int CPlayerPose::partId(int part) const { return part >= 0 && part < PART_COUNT ? m_parts[part].id : 0; }

void CPlayerPose::setFaceDirection(CConstants::FaceDir dir) {
  m_nFaceDir = dir;
  if (dir != CConstants::FACE_MIRRORED || !m_pNude) return;
  m_pNude->setFlipX(true);
  for (Worn& worn : m_parts) {
    if (!worn.picture) continue;
    worn.picture->setFlipX(true);
    // With the body at x 100 and a part 12 to its right, the mirrored part goes to x 88. Working
    // from the stored offset makes a second call give the same result.
    worn.picture->setPositionX(m_pNude->getPositionX() - worn.offset.x);
  }
}

void CPlayerPose::setPlayerPos(float x, float y) {
  if (!m_pNude) return;
  m_pNude->setPosition(eng::Point(x, y));
  placeParts();
}

// Callers must have checked that the body exists. The side comes from the body's flip, so a
// mirrored figure stays mirrored when moved: an offset of 8 from a body at 50 gives 42, not 58.
void CPlayerPose::placeParts() {
  const eng::Point at = m_pNude->getPosition();
  const float side = m_pNude->isFlipX() ? -1.0f : 1.0f;
  for (Worn& worn : m_parts)
    if (worn.picture) worn.picture->setPosition(eng::Point(at.x + side * worn.offset.x, at.y + worn.offset.y));
}

void CPlayerPose::dress(int part, int id) {
  if (part < 0 || part >= PART_COUNT) return;
  Worn& worn = m_parts[part];
  // A part starts with id 0, so asking for 0 before anything else counts as no change.
  if (id == worn.id) return;
  if (id < 0) {
    worn.id = id;
    if (worn.picture) worn.picture->setVisible(false);
    return;
  }
  const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(id));
  // Both checks come before the id is stored, so an id that fails leaves the old id and picture
  // and can be asked for again later.
  if (!row || !CTools::checkResName(row->poseImage, true, "CPlayerPose::dress")) return;
  worn.id = id;
  // A figure without this placeholder still remembers the id.
  if (!worn.picture) return;
  worn.picture->setPictureFile(std::string(CConfig::FOLDER_EQUIP) + row->poseImage + CConstants::EXT_PNG);
  worn.picture->setVisible(true);
}

void CPlayerPose::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CPlayerPose::bindMembers(eng::MemberBinder& binder) { binder.bind("m_pNude", m_pNude, __LINE__); }

// Returning true claims the name. A second node of the same name is claimed too, but makes no
// second picture.
bool CPlayerPose::bindUnlisted(const char* name, eng::Node* node) {
  for (int part = 0; part < PART_COUNT; ++part) {
    if (std::string(name) != kParts[part].placeholder) continue;
    // The placeholder only says where the part sits; the figure draws its own picture there.
    if (!m_parts[part].picture) {
      eng::SpriteNode* picture = eng::SpriteNode::create();
      picture->setPosition(node->getPosition());
      addChild(picture, kParts[part].z);
      m_parts[part].picture = picture;
      node->setVisible(false);
    }
    return true;
  }
  return false;
}

void CPlayerPose::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  CConfig::sharedConfig()->loadEquipmentDataCfg(
      eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + "EquipmentData.csv").c_str());
  if (!m_pNude) return;
  // Measured only here because it needs the body and the parts, whichever was bound first.
  for (Worn& worn : m_parts)
    if (worn.picture) worn.offset = worn.picture->getPosition() - m_pNude->getPosition();
}
