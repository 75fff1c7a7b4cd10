// A game table as a download could deliver it. Byte 0 names the table; the rest is its file,
// which is read by every table loader, the string table and the server address list, each into
// a store of its own; then it is loaded in place of the named shipped table next to the shipped
// rest, and the formulas that read the tables (creature and player stats, levels, equipment and
// suits, items and bag slots) run over ids of the file's first column and of the shipped tables.
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "CConfig.h"
#include "CPbModel.h"
#include "CTools.h"
#include "FuzzSupport.h"

namespace {

constexpr size_t kMaxIds = 16;

// The numbers that start the file's lines, and a few ids the shipped tables hold.
std::vector<int> idsOf(const std::string& text) {
  std::vector<int> ids = {1, 2, 11, 12, 21, 101, 131, 140, 149, 194, 195};
  size_t at = 0;
  while (at < text.size() && ids.size() < kMaxIds) {
    size_t end = at;
    while (end < text.size() && end - at < 9 && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end > at) ids.push_back(std::stoi(text.substr(at, end - at)));
    at = text.find('\n', at);
    if (at == std::string::npos) break;
    ++at;
  }
  return ids;
}

void loadInPlace(size_t named, const std::string& path) {
  CConfig::purgeSharedConfig();
  CConfig* config = CConfig::sharedConfig();
  const std::string dir = std::string(FUZZ_RESOURCES_DIR) + "/config/";
  config->loadStringCfg((dir + "string.csv").c_str(), 0);
  const auto& tables = CConfig::tableFiles();
  for (size_t i = 0; i < tables.size(); ++i)
    (config->*tables[i].load)(i == named ? path.c_str() : (dir + tables[i].file).c_str());
}

// Where the formulas' sums go, so that they are computed (and checked by the sanitizers), not
// dropped as unused.
volatile int64_t g_llSink = 0;

// The stats of one creature or player, summed in 64 bits: a table may hold any int in each.
void keepSum(std::initializer_list<int> stats) {
  int64_t total = 0;
  for (int stat : stats) total += stat;
  g_llSink = total;
}

void runFormulas(const std::vector<int>& ids) {
  CPbModel* model = CPbModel::sharedPbModel();
  auto* player = new _PlayerInfo();
  player->bagCapacity = 100;
  player->exp = 123456;
  model->setData(CPbModel::MODEL_PLAYER_INFO, player);
  for (int id : ids) {
    auto* sprite = new _SpriteInfo();
    sprite->creatureId = id;
    sprite->level = 1 + id % 60;
    sprite->exp = id % 10000000 * 97;  // within an int for every 9-digit id
    sprite->enforceLevelHp = sprite->enforceLevelAtk = id % 5;
    player->sprites.push_back(sprite);
    auto* piece = new _PlayerEquipment();
    piece->itemId = id;
    piece->equipId = id;
    piece->reinforceLevel = id % 12;
    model->addEquipment(piece);
    model->putOnEquip(piece);
    model->addItem(id, 1 + id % 50, false);
  }
  for (_SpriteInfo* sprite : player->sprites) {
    CTools::calcPetLevel(sprite);
    (void)CTools::getPetDisplayExp(sprite);
    keepSum({CTools::getPetBlood(sprite), CTools::getPetMana(sprite), CTools::getPetAttack(sprite),
             CTools::getPetDefense(sprite), CTools::getPetAgile(sprite)});
  }
  CTools::calcPlayerLevel();
  (void)CTools::getPlayerDisplayExp();
  keepSum({CTools::getPlayerBlood(player), CTools::getPlayerMana(player), CTools::getPlayerAttack(player),
           CTools::getPlayerDefence(player), CTools::getPlayerAgile(player)});
  for (int id : ids) {
    (void)CTools::getEquipAttr(id, id % 12);
    if (const _EquipmentDataCfg* suit = CTools::getEquipSuitData(id)) {
      (void)CTools::getEquipSuitAttr(suit);
      keepSum({CTools::getEquipSuitSkillId(suit), CTools::getEquipSuitNeed(suit),
               CTools::getEquipSuitHave(player, suit)});
    }
    (void)CTools::getItemType(id);
    (void)CTools::getQuestType(id);
    (void)model->isBagSizeEnough(id, 1 + id % 99);
    model->subItem(id, 1);
    (void)model->getItemQuantity(id);
  }
  for (int slot = 0; slot < 8; ++slot) (void)CTools::getPlayerEquipByType(player, slot);
  while (!player->equipments.empty()) model->subEquipment(player->equipments.back()->itemId, player->equipments.back()->equipId);
  model->erase(CPbModel::MODEL_PLAYER_INFO);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string path = fuzzsupport::writeFile("table.csv", data + 1, size - 1);
  {
    CConfig config;
    for (const CConfig::TableFile& table : CConfig::tableFiles()) (config.*table.load)(path.c_str());
    config.loadStringCfg(path.c_str(), size % 2 == 0 ? 0 : 1);
    config.loadServAddr(path.c_str());
    (void)config.getString("guideWelcome");
    (void)config.getServAddr(0);
  }
  loadInPlace(data[0] % CConfig::tableFiles().size(), path);
  runFormulas(idsOf(text));
  return 0;
}
