/*
 * Finds the table rows of creatures and skills and turns a species row into picture paths; failure
 * is null or an empty string, so a failed petRow can go straight into iconPicture or bodyPicture.
 */
#include "CSpriteLook.h"

#include "CConfig.h"
#include "CItemLook.h"
#include "CTools.h"

namespace {
std::string pictureOf(const std::string& name, const char* caller) {
  // The empty name is caught first, so the name check runs just on names that hold something.
  if (name.empty() || !CTools::checkResName(name, true, caller)) return "";
  return std::string(CConfig::FOLDER_PET) + name + CConstants::EXT_PNG;
}
}  // namespace

const _PetDataCfg* CSpriteLook::petRow(int creatureId, const char* caller) {
  const _PetDataCfg* row = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(creatureId));
  if (!row) CItemLook::logMissingRow("PetData", creatureId, caller);
  return row;
}

const _PetSkillsCfg* CSpriteLook::skillRow(int skillId, const char* caller) {
  const _PetSkillsCfg* row = CConfig::sharedConfig()->getPetSkillsCfg(static_cast<unsigned>(skillId));
  if (!row) CItemLook::logMissingRow("PetSkills", skillId, caller);
  return row;
}

std::string CSpriteLook::iconPicture(const _PetDataCfg* row) {
  return row ? pictureOf(row->iconImage, "CSpriteLook::iconPicture") : "";
}

std::string CSpriteLook::bodyPicture(const _PetDataCfg* row) {
  return row ? pictureOf(row->bodyImage, "CSpriteLook::bodyPicture") : "";
}
