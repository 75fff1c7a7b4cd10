// Scene, NPC, handbook and animation tables of CConfig.
#include "CConfig.h"
#include "ConfigLoad.h"

using configcsv::Cells;

namespace {

void fillScene(_SceneInformationCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.battleBg = c.text(1);
  row.minLevel = c.toInt(2);
  row.maxLevel = c.toInt(3);
  row.name = c.text(4);
}

// The name comes first and the id second, unlike in fillScene and fillIllustration. The sceneId
// read here is what getNpcDataCfgByScene filters on.
void fillNpc(_NpcDataCfg& row, Cells& c) {
  row.name = c.text(0);
  row.id = c.toUint(1);
  row.level = c.toInt(2);
  row.portrait = c.text(3);
  row.image = c.text(4);
  row.sceneId = c.toInt(5);
  row.petId1 = c.toInt(6);
  row.petId2 = c.toInt(7);
  row.petId3 = c.toInt(8);
  row.intro = c.text(9);
  row.battleImage = c.text(10);
  row.petSlotCount = c.toInt(11);
}

void fillIllustration(_IllustrationCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.image = c.text(2);
  row.illustrationType = c.toInt(3);
  row.col4 = c.toInt(4);
  row.col5 = c.toInt(5);
  row.description = c.text(6);
  row.targetId = c.toInt(7);
}

// A sheet path starting with "/" is taken from the resource root, any other one from the
// animation folder.
std::string sheetPath(std::string_view cell) {
  // "/ui/a.plist" becomes "ui/a.plist", while "a.plist" gets FOLDER_ANIMATE in front. The
  // emptiness test must come first, since front() on an empty view is undefined; an empty cell
  // yields the folder alone.
  if (!cell.empty() && cell.front() == '/') return std::string(cell.substr(1));
  return std::string(CConfig::FOLDER_ANIMATE) + std::string(cell);
}

// Carries one sheet row between the two steps of a load: fillAnimation writes the name and the
// settings, then loadAnimateCfg uses the name as the map key and stores row under it.
struct NamedAnimation {
  std::string name;
  _AnimateCfg row;
};

void fillAnimation(NamedAnimation& entry, Cells& c) {
  entry.name = c.text(0);
  _AnimateCfg& row = entry.row;
  // The cell is passed as a view and sheetPath returns a new string, so plistPath does not point
  // into the cells.
  row.plistPath = sheetPath(c.view(1));
  row.frameName = c.text(2);
  row.formatted = c.flagNotZero(3);
  row.frameSuffix = c.text(4);
  row.firstFrame = c.toInt(5);
  row.lastFrame = c.toInt(6);
  row.delay = c.toFloat(7);
  row.loop = c.flagNotZero(8);
}

}  // namespace

void CConfig::loadSceneInformationCfg(const char* path) {
  // A filled table is left as it is, so a second load does not replace rows that
  // getSceneInformationCfg has already handed out.
  if (!m_vecSceneInformation.empty()) return;
  configload::load<_SceneInformationCfg>("CConfig::loadSceneInformationCfg", path, {0, 5, false}, fillScene,
                                         [this](std::unique_ptr<_SceneInformationCfg> row) {
                                           return configload::append(&m_vecSceneInformation, std::move(row));
                                         });
}

const _SceneInformationCfg* CConfig::getSceneInformationCfg(unsigned id) const {
  return configload::findFirst(m_vecSceneInformation, &_SceneInformationCfg::id, id);
}

void CConfig::loadNpcDataCfg(const char* path) {
  if (!m_mapNpcData.empty()) return;
  configload::load<_NpcDataCfg>("CConfig::loadNpcDataCfg", path, {0, 12, false}, fillNpc,
                                [this](std::unique_ptr<_NpcDataCfg> row) {
                                  // Copied before the call, because arguments may be evaluated in
                                  // any order and row is null once it has been moved from.
                                  const unsigned key = row->id;
                                  return configload::insert(&m_mapNpcData, key, std::move(row));
                                });
}

const _NpcDataCfg* CConfig::getNpcDataCfg(unsigned id) const { return configload::find(m_mapNpcData, id); }

// Walks the whole map, as it is keyed by id and not by scene. The caller owns the returned vector,
// which is empty when no NPC matches; the rows stay with m_mapNpcData and must not be deleted.
std::vector<const _NpcDataCfg*>* CConfig::getNpcDataCfgByScene(unsigned sceneId) const {
  auto* npcs = new std::vector<const _NpcDataCfg*>();
  for (const auto& entry : m_mapNpcData) {
    if (static_cast<unsigned>(entry.second->sceneId) == sceneId) npcs->push_back(entry.second.get());
  }
  return npcs;
}

void CConfig::loadIllustrationCfg(const char* path) {
  if (!m_mapIllustration.empty()) return;
  configload::load<_IllustrationCfg>("CConfig::loadIllustrationCfg", path, {0, 8, false}, fillIllustration,
                                     [this](std::unique_ptr<_IllustrationCfg> row) {
                                       const unsigned key = row->id;
                                       return configload::insert(&m_mapIllustration, key, std::move(row));
                                     });
}

const _IllustrationCfg* CConfig::getIllustrationCfg(unsigned id) const {
  return configload::find(m_mapIllustration, id);
}

void CConfig::loadAnimateCfg(const char* path) {
  if (!m_mapAnimate.empty()) return;
  configload::load<NamedAnimation>("CConfig::loadAnimateCfg", path, {1, 9, false}, fillAnimation,
                                   [this](std::unique_ptr<NamedAnimation> entry) {
                                     // Only the settings are moved out, so entry->name is still
                                     // whole for the insert below. The rest of the entry is freed
                                     // once the lambda is done.
                                     auto row = std::make_unique<_AnimateCfg>(std::move(entry->row));
                                     return configload::insert(&m_mapAnimate, entry->name, std::move(row));
                                   });
}

const _AnimateCfg* CConfig::getAnimateCfg(const std::string& name) const {
  return configload::find(m_mapAnimate, name);
}
