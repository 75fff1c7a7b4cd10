// The newbie guide's driver on the home screen: which guide starts or resumes on an entry, the
// start request, the home's guide look and its undoing.
#include "CConfig.h"
#include "CFunctionFrameLayer.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSocialFrameLayer.h"
#include "CTools.h"
#include "CUserFrameLayer.h"
#include "ConfigRows.h"

namespace {
// The equipment whose forging guide 11 teaches.
const int kForgeGuideEquipment = 149;
const eng::Point kArenaSignPoint(380, 260);

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
int guideId() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
int guideStep() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP); }
void setGuide(int id, int step) {
  rt()->setDataInt(CRunTimeData::RT_GUIDE_ID, id);
  rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step);
}
bool unfinished(int id) { return CTools::checkGuideUnFinish(id); }

// The species row of the first creature above level 4 that the creature table knows.
const _PetDataCfg* trainableSpecies(const _PlayerInfo& player) {
  for (const _SpriteInfo* sprite : player.sprites) {
    if (!sprite || sprite->level <= 4) continue;
    if (const _PetDataCfg* row = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(sprite->creatureId)))
      return row;
  }
  return nullptr;
}

// The species row of the first creature that has reached its species' evolution level.
const _PetDataCfg* evolvableSpecies(const _PlayerInfo& player) {
  for (const _SpriteInfo* sprite : player.sprites) {
    if (!sprite) continue;
    const _PetDataCfg* row = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(sprite->creatureId));
    if (row && row->col4 != -1 && sprite->level >= row->col4) return row;
  }
  return nullptr;
}

bool hasRestingSprite(const _PlayerInfo& player) {
  for (const _SpriteInfo* sprite : player.sprites)
    if (sprite && sprite->position == 0) return true;
  return false;
}

// Whether the player owns the equipment of the forging guide and holds every material its row lists.
bool forgeMaterialsHeld(const _PlayerInfo& player) {
  const _PlayerEquipment* piece = nullptr;
  for (const _PlayerEquipment* each : player.equipments)
    if (each && each->itemId == kForgeGuideEquipment) {
      piece = each;
      break;
    }
  if (!piece) return false;
  const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(kForgeGuideEquipment);
  if (!row) return false;
  const std::pair<int, int> needs[] = {
      {row->forgeGoodsId, row->forgeGoodsCount}, {row->material1Id, row->material1Count},
      {row->material2Id, row->material2Count},   {row->material3Id, row->material3Count},
      {row->material4Id, row->material4Count}};
  for (const auto& need : needs) {
    if (need.first == 0 || need.second == 0) continue;
    auto held = player.materials.find(need.first);
    if (held == player.materials.end() || !held->second || held->second->itemCount < need.second) return false;
  }
  return true;
}
}  // namespace

void CHomeLayer::startGuide(int id, const std::string& spriteName) {
  setGuide(id, 0);
  CProtocolClient::sharedProtocolClient()->startGuide(id);
  if (id == 4 || id == 12) rt()->setDataString(CRunTimeData::RT_GUIDE_SPRITE_NAME, spriteName);
  updateGuideState();
}

std::optional<bool> CHomeLayer::doFirstGuides(int step) {
  if (unfinished(2)) {
    if (step == 3) {
      updateGuideState();
      return true;
    }
    if (step <= 0) {
      // This guide tells the server first, then takes the screen.
      CProtocolClient::sharedProtocolClient()->startGuide(2);
      setGuide(2, 0);
      updateGuideState();
      return true;
    }
  }
  if (unfinished(3)) {
    // The guide becomes the running one only when it starts or ends here: a step that belongs to
    // another guide leaves the running guide as it is.
    if (step <= 0) {
      startGuide(3);
      return true;
    }
    if (step == 7 && guideId() == 3) {
      if (CGuideSign* sign = getGuideSign()) sign->park();
      prompt(CConfig::sharedConfig()->getString("guideEquipEnd"));
      CTools::finishGuide(3);
      setGuide(0, 0);
      return false;
    }
  }
  return std::nullopt;
}

namespace {

// A guide from 4 on that an entry starts when the player is ready for it.
struct GuideRule {
  int id;
  // Whether it is looked at only while no guide step runs (step 0 or less).
  bool checkedAtStartOnly;
  // Whether it starts only while no guide step runs; otherwise the next guide is asked.
  bool startedAtStartOnly;
  // Whether the player is ready (and the creature named in its prompt); null: always ready, with
  // or without a player. A rule that reads the player ends the search when there is none.
  bool (*ready)(const _PlayerInfo& player, std::string* spriteName);
  // Whether a player not ready ends the search (otherwise the next guide is asked).
  bool endsWhenNotReady;
};

bool trainable(const _PlayerInfo& player, std::string* name) {
  const _PetDataCfg* species = trainableSpecies(player);
  if (species) *name = species->name;
  return species != nullptr;
}
bool evolvable(const _PlayerInfo& player, std::string* name) {
  const _PetDataCfg* species = evolvableSpecies(player);
  if (species) *name = species->name;
  return species != nullptr;
}
bool resting(const _PlayerInfo& player, std::string*) { return hasRestingSprite(player); }
bool forging(const _PlayerInfo& player, std::string*) { return forgeMaterialsHeld(player); }
template <int kLevel>
bool above(const _PlayerInfo& player, std::string*) {
  return player.level > kLevel;
}

// In the order they are asked; the first that starts takes the entry.
const GuideRule kGuideRules[] = {
    {4, true, true, trainable, true},      // training: a creature above level 4
    {5, true, true, trainable, true},      // quick training
    {6, true, true, above<9>, true},       // above level 9
    {7, false, true, resting, true},       // the rest pen: a creature resting
    {8, false, false, above<19>, true},    // above level 19
    {9, false, false, nullptr, true},      // always
    {10, false, false, above<24>, true},   // above level 24
    {11, false, false, forging, false},    // the forging guide's piece and its materials held
    {12, true, true, evolvable, false},    // evolution: a creature at its species' level
};

}  // namespace

bool CHomeLayer::doGuide() {
  if (CGuideSign* sign = getGuideSign()) sign->park();
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  const int step = guideStep();
  if (std::optional<bool> decided = doFirstGuides(step)) return *decided;
  for (const GuideRule& rule : kGuideRules) {
    if (!unfinished(rule.id) || (rule.checkedAtStartOnly && step > 0)) continue;
    std::string spriteName;
    if (rule.ready) {
      if (!player) return false;
      if (!rule.ready(*player, &spriteName)) {
        if (rule.endsWhenNotReady) return false;
        continue;
      }
    }
    if (rule.startedAtStartOnly && step > 0) continue;
    startGuide(rule.id, spriteName);
    return true;
  }
  return false;
}

// ---- the guide look ----

void CHomeLayer::takeHomeOut() {
  if (m_pMenu) m_pMenu->setEnabled(false);
  for (IGuideFrame* frame : frames()) frame->updateGuideState();
}

void CHomeLayer::prompt(const std::string& text) { CGuidePromptLayer::guidePrompt(text); }

void CHomeLayer::pointLater() { scheduleOnce(ENG_SEL(CHomeLayer::cfDelayShowGuideSign), GUIDE_SIGN_DELAY); }

void CHomeLayer::pointAt(eng::Node* button) {
  CGuideSign* sign = getGuideSign();
  if (sign && button) sign->setPosition(button->getPosition());
}

std::string CHomeLayer::formatPrompt(const char* key, const std::string& name) const {
  return CUiTools::cutUtf8(CTools::formatString(key, name.c_str()), PROMPT_MAX);
}

void CHomeLayer::updateGuideState() {
  const int id = guideId();
  const int step = guideStep();
  if (id < 2 || id > 12) return;
  CConfig* config = CConfig::sharedConfig();
  switch (id) {
    case 2:
      if (step == 3) {
        if (m_pMenu) m_pMenu->setEnabled(true);
        if (m_pFuncFrameLayer) m_pFuncFrameLayer->updateGuideState();
        CTools::enableMenuItemExcept(m_pMenu, m_pMiiGo, false);
        pointAt(m_pMiiGo);
      } else {
        takeHomeOut();
        prompt(config->getString("guideMission"));
      }
      return;
    case 3:
      if (step != 0) return;
      takeHomeOut();
      prompt(config->getString("guideEquip"));
      return;
    case 4: {
      if (step != 0) return;
      takeHomeOut();
      CRunTimeData* values = rt();
      const std::string text = formatPrompt("guidePetTrain", values->getDataString(CRunTimeData::RT_GUIDE_SPRITE_NAME));
      values->eraseString(CRunTimeData::RT_GUIDE_SPRITE_NAME);
      prompt(text);
      pointLater();
      return;
    }
    case 5:
    case 6:
      if (step != 0) return;
      takeHomeOut();
      prompt(config->getString(id == 5 ? "guidePetSkill" : "guideCapture"));
      pointLater();
      return;
    case 7:
      takeHomeOut();
      return;
    case 12:
      takeHomeOut();
      // The name stays for the evolution screen's closing prompt.
      prompt(formatPrompt("guidePetEvolve", rt()->getDataString(CRunTimeData::RT_GUIDE_SPRITE_NAME)));
      pointLater();
      return;
    default: {
      static const char* const kPrompts[] = {"guideArena", "guideFuse", "guideStrength", "guideEquipForge"};
      takeHomeOut();
      prompt(config->getString(kPrompts[id - 8]));
      pointLater();
      return;
    }
  }
}

void CHomeLayer::cfDelayShowGuideSign(float) {
  const int id = guideId();
  eng::MenuItemImage* button = nullptr;
  if (id == 4 || id == 9 || id == 10 || id == 12) button = m_pMiiResearch;
  if (id == 5) button = m_pMiiSpriteTree;
  if (id == 6) button = m_pMiiGo;
  if (id == 8) button = m_pMiiArena;
  if (id == 11) button = m_pMiiSmithy;
  if (!button) return;
  if (m_pMenu) m_pMenu->setEnabled(true);
  CTools::enableMenuItemExcept(m_pMenu, button, false);
  if (id == 8) {
    if (CGuideSign* sign = getGuideSign()) sign->setPosition(kArenaSignPoint);
  } else {
    pointAt(button);
  }
}

void CHomeLayer::restoreState() {
  if (m_pMenu) m_pMenu->setEnabled(true);
  CTools::enableMenuItemExcept(m_pMenu, nullptr, true);
  for (IGuideFrame* frame : frames()) frame->restoreState();
  if (CGuideSign* sign = getGuideSign()) sign->park();
}

CGuideSign* CHomeLayer::getGuideSign() {
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (!m_pGuideSign) return nullptr;
    addChild(m_pGuideSign);
    m_pGuideSign->park();
  }
  return m_pGuideSign;
}
