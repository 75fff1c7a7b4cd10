// Loading the frame animations and sounds a battle's skills play before the battle is replayed,
// and releasing them afterwards. What was loaded is listed in the run-time values, so the release
// can run from whichever screen the player returns to.
#include <algorithm>
#include <cstdarg>

#include "CAnimateFactory.h"
#include "CConfig.h"
#include "CMusicManage.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "eng/FileUtils.h"
#include "eng/FrameCache.h"
#include "eng/Texture.h"
#include "server.pb.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {

typedef CRunTimeData::StringList StringList;

// Animations every battle plays, whatever its skills.
const char* const kBattleAnimations[] = {"fengren", "ci", "shifang"};

// Special effects that play several animations of their own; any other special effect plays the
// animation of its own name.
struct SpecialEffect {
  // Compared with the number that s_mapSpecialSkill gives for an effect name, not with a skill id.
  int index;
  std::vector<const char*> animations;
};
const SpecialEffect kSpecialEffects[] = {
    {7, {"longfadein", "fire", "huanguang", "longfadeout"}},
    {8, {"fog"}},
    {10, {"shuishenfadein", "shui", "shuipao", "shuishenfadeout"}},
    {11, {"sishen", "qiu", "kuloutou", "weixian"}},
    {12, {"baoza"}},
    {14, {"baoza"}},
};

// The interface sheets that releaseUnusedImgExcept knows.
const char* const kInterfaceSheets[] = {
    "achievement", "arena",    "battle",      "capture", "chat",    "email",   "friend",   "furyskill", "gameframe",
    "guide",       "home",     "illustrated", "login",   "lottery", "map_one", "personal", "public",    "quests",
    "rank",        "research", "set",         "shop",    "skill",   "smithy",  "sprite",   "storage"};

// loadTables picks these by position, so the order must stay creature skills, player skills,
// animations.
const char* const kSkillEffectTables[] = {"PetSkills.csv", "CharacterSkillData.csv", "animate.csv"};

// The stored value comes back untyped and the cast does not check it, so the key must be one that
// holds a StringList. Null means that no list is held.
StringList* heldList(CRunTimeData::RT_Data_Type key) {
  return static_cast<StringList*>(CRunTimeData::sharedRunTimeData()->getDataPoint(key));
}

// Loading code uses this so that there is a list to append to. Releasing code uses heldList
// instead, which does not create one.
StringList* ensureList(CRunTimeData::RT_Data_Type key) {
  StringList* list = heldList(key);
  if (list == nullptr) {
    list = new StringList();
    CRunTimeData::sharedRunTimeData()->setDataPoint(key, list);
  }
  return list;
}

bool listed(const StringList& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The returned animation is ignored; the call is made for its loading. The name is appended
// without looking for it first, so a caller that wants it listed once has to check beforehand.
void loadAnimation(const std::string& name) {
  CAnimateFactory::getAnimateByName(name);
  ensureList(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS)->push_back(name);
}

void loadTables() {
  CConfig* config = CConfig::sharedConfig();
  eng::FileUtils* files = eng::FileUtils::get();
  const std::string folder = CConfig::FOLDER_CONFIG;
  config->loadPetSkillsCfg(files->fullPath(folder + kSkillEffectTables[0]).c_str());
  config->loadCharacterSkillDataCfg(files->fullPath(folder + kSkillEffectTables[1]).c_str());
  config->loadAnimateCfg(files->fullPath(folder + kSkillEffectTables[2]).c_str());
}

// The effect animation and the sound of a skill: the creature skill of that id first, then the
// player skill; both empty when neither table has it.
void skillEffectOf(int skillId, std::string* effect, std::string* sound) {
  const CConfig* config = CConfig::sharedConfig();
  const unsigned id = static_cast<unsigned>(skillId);
  // A creature skill hides a player skill with the same id. When neither matches, the outputs are
  // not written, so they are empty only because preloadAction passes in fresh strings.
  if (const _PetSkillsCfg* pet = config->getPetSkillsCfg(id)) {
    *effect = pet->effectName;
    *sound = pet->sound;
  } else if (const _CharacterSkillDataCfg* player = config->getCharacterSkillDataCfg(id)) {
    *effect = player->effectName;
    *sound = player->sound;
  }
}

void preloadAction(const pb::PBActionInfo& action) {
  // A common attack loads nothing, so its action id is not looked up as a skill.
  if (action.actiontype() == pb::COMMON_ATTACK) return;
  std::string effect, sound;
  skillEffectOf(action.actionid(), &effect, &sound);

  // An ordinary effect is listed under its own name, so a skill used in many steps of the battle
  // loads its animation once.
  if (!effect.empty() && !listed(*ensureList(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS), effect)) {
    auto special = CTools::s_mapSpecialSkill.find(effect);
    if (special != CTools::s_mapSpecialSkill.end())
      CTools::preLoadSpecialSkillEffect(special->second, effect);
    else
      loadAnimation(effect);
  }
  StringList* sounds = ensureList(CRunTimeData::RT_SKILL_EFFECT_SOUNDS);
  // The tests run from cheap to costly: checkResName is asked just about a sound that is named and
  // not yet listed. A sound it rejects stays off the list, so it is neither preloaded nor
  // released.
  if (!sound.empty() && !listed(*sounds, sound) && CTools::checkResName(sound, true, "CTools::preLoadSkillEffect")) {
    sounds->push_back(sound);
    CMusicManage::preLoadSoundEffect(sound.c_str());
  }
}

}  // namespace

void CTools::preLoadSkillEffect() {
  // The tables come first because preloadAction finds each skill's effect and sound in them.
  loadTables();
  ensureList(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS);
  ensureList(CRunTimeData::RT_SKILL_EFFECT_SOUNDS);
  // These are loaded before the battle response is looked at, so they are ready even when there is
  // none and the function returns early.
  for (const char* name : kBattleAnimations) loadAnimation(name);

  const auto* battle =
      static_cast<const pb::PBBattleResponse*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE));
  if (battle == nullptr) return;
  for (const pb::PBBattleStep& step : battle->battleppocedure().battlesteps())
    for (const pb::PBActionInfo& action : step.actioninfolist()) preloadAction(action);
}

void CTools::preLoadSpecialSkillEffect(int index, const std::string& name) {
  for (const SpecialEffect& special : kSpecialEffects) {
    // Index 10 loads its four animations and returns. An index without an entry, such as 9, falls
    // through to the animation called name.
    if (special.index != index) continue;
    for (const char* animation : special.animations) loadAnimation(animation);
    return;
  }
  loadAnimation(name);
}

eng::Action* CTools::battleAnimation(const std::string& name) {
  eng::Action* animation = CAnimateFactory::getAnimateByName(name);
  StringList* list = ensureList(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS);
  // An animation first fetched during the battle is added here, once, so releaseSkillEffect covers
  // it along with the preloaded ones. A name that yields no animation is not listed.
  if (animation && !listed(*list, name)) list->push_back(name);
  return animation;
}

void CTools::releaseSkillEffect() {
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  // With no list held this part is skipped, so the function can be called when nothing was
  // preloaded.
  if (const StringList* animations = heldList(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS)) {
    for (const std::string& name : *animations) CAnimateFactory::release(name);
    // Erased only after the loop, which still reads the names from the list. The pointer must not
    // be used after this.
    runTime->erasePoint(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS);
  }
  // This comes after the animations are released, so that textures only they were using can count
  // as unused. It runs even when no animation list was held.
  eng::TextureCache::get()->removeUnusedTextures();
  if (const StringList* sounds = heldList(CRunTimeData::RT_SKILL_EFFECT_SOUNDS)) {
    for (const std::string& sound : *sounds) CMusicManage::releaseSoundEffect(sound.c_str());
    runTime->erasePoint(CRunTimeData::RT_SKILL_EFFECT_SOUNDS);
  }
}

void CTools::releaseUnusedImg(const char* sheetName) {
  // The name is given without its extension, which is added here. A null name is ignored.
  if (sheetName) eng::FrameCache::get()->removeSheet(std::string(sheetName) + CConstants::EXT_PLIST);
}

void CTools::releaseUnusedImgExcept(const char* keep, ...) {
  std::vector<std::string> names;
  va_list args;
  va_start(args, keep);
  // The arguments must be C strings ending with a null pointer, since that is the only thing that
  // stops the loop. A null first argument gives an empty list, and then every sheet in
  // kInterfaceSheets is released.
  for (const char* name = keep; name != nullptr; name = va_arg(args, const char*)) names.push_back(name);
  va_end(args);
  releaseUnusedImgExcept(names);
}

void CTools::releaseUnusedImgExcept(const std::vector<std::string>& keep) {
  // The names are compared by content, without extension. A name in keep that is not in
  // kInterfaceSheets has no effect, and a sheet missing from that table is not released here.
  for (const char* sheet : kInterfaceSheets)
    if (std::find(keep.begin(), keep.end(), sheet) == keep.end()) releaseUnusedImg(sheet);
}
