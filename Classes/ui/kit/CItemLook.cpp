/*
 * Turns an item kind and id into display text and a picture path by reading the config table of
 * that kind, and puts such pictures on sprites. A lookup goes through findRow, which picks the
 * table and folder and returns pointers into the row; of() then copies the texts into an
 * _ItemLook. Missing rows are reported through one shared set, so repeated refreshes of a list do
 * not flood the log. A path may come out empty, and showPicture turns that into the placeholder
 * texture, so callers can pass the result straight on.
 */
#include "CItemLook.h"

#include <set>
#include <utility>

#include "CConfig.h"
#include "CTools.h"
#include "eng/Log.h"
#include "eng/Reset.h"
#include "eng/SpriteNode.h"
#include "eng/Texture.h"

namespace {

// Indexed by equipment part minus one, so the order has to follow the part numbers.
const char* const kPartKeys[] = {"head", "coat", "trousers", "weapon", "necklace", "card"};

// The goods shelves whose pictures lie outside the item folder.
const char* goodsFolder(int goodsType) {
  if (goodsType == 3) return CConfig::FOLDER_PET;
  if (goodsType == 4) return CConfig::FOLDER_SHOP;
  return CConfig::FOLDER_PROPS;
}

// The row fields a look is made of, pointing into the table that holds the row.
struct _RowLook {
  // A null name marks a row that was not found. The three pointers are set together and are usable
  // only while the table keeps the row.
  const std::string* name = nullptr;
  const std::string* description = nullptr;
  const std::string* icon = nullptr;
  const char* folder = "";
};

// Serves every row type that has name, description and icon strings; a null row gives a look with
// a null name.
template <class Row>
_RowLook rowLook(const Row* row, const char* folder) {
  _RowLook look;
  if (!row) return look;
  look.name = &row->name;
  look.description = &row->description;
  look.icon = &row->icon;
  look.folder = folder;
  return look;
}

const char* tableOf(int kind) {
  switch (kind) {
    case CConstants::ITEM_TYPE_QUEST: return "Quests";
    case CConstants::ITEM_TYPE_GOODS: return "GoodsShelves";
    case CConstants::ITEM_TYPE_EQUIP: return "EquipmentData";
    case CConstants::ITEM_TYPE_MATERIAL: return "EquipmentMaterial";
    case CConstants::ITEM_TYPE_GIFT: return "NewPlayerGift";
    default: return "no item table";
  }
}

// The row of an item of a kind, with one log line per table and id the tables do not hold.
_RowLook findRow(int kind, int itemId) {
  const CConfig* config = CConfig::sharedConfig();
  const unsigned id = static_cast<unsigned>(itemId);
  _RowLook look;
  switch (kind) {
    case CConstants::ITEM_TYPE_QUEST:
      look = rowLook(config->getQuestsCfg(id), CConfig::FOLDER_PROPS);
      break;
    case CConstants::ITEM_TYPE_GOODS: {
      const _GoodsShelvesCfg* row = config->getGoodsShelvesCfg(id);
      // The folder depends on the row itself, so the row is tested before goodsType is read.
      look = rowLook(row, row ? goodsFolder(row->goodsType) : "");
      break;
    }
    case CConstants::ITEM_TYPE_EQUIP:
      look = rowLook(config->getEquipmentDataCfg(id), CConfig::FOLDER_EQUIP);
      break;
    case CConstants::ITEM_TYPE_MATERIAL:
      look = rowLook(config->getEquipmentMaterialCfg(id), CConfig::FOLDER_PROPS);
      break;
    case CConstants::ITEM_TYPE_GIFT:
      look = rowLook(config->getNewPlayerGiftCfg(id), CConfig::FOLDER_SHOP);
      break;
    default:
      break;
  }
  // A kind outside the switch also gets here with a null name, and is logged under "no item
  // table".
  if (!look.name) CItemLook::logMissingRow(tableOf(kind), itemId, "CItemLook::of");
  return look;
}

std::string rowPicture(const _RowLook& row) {
  // The null test comes first because a missing row has no icon string to check.
  if (!row.icon || !CTools::checkResName(*row.icon, true, "CItemLook::of")) return "";
  return row.folder + *row.icon + CConstants::EXT_PNG;
}

}  // namespace

_ItemLook CItemLook::of(int kind, int itemId) {
  const _RowLook row = findRow(kind, itemId);
  _ItemLook look;
  if (!row.name) {
    // found stays false and picture stays empty, so the caller can tell this name from a real one.
    look.name = CConfig::sharedConfig()->getString("unknownItem");
    return look;
  }
  look.found = true;
  look.name = *row.name;
  look.description = *row.description;
  look.picture = rowPicture(row);
  return look;
}

std::string CItemLook::pictureOf(int kind, int itemId) { return rowPicture(findRow(kind, itemId)); }

_ItemLook CItemLook::of(int itemId) { return of(CTools::getItemType(itemId), itemId); }

const _EquipmentDataCfg* CItemLook::equipRow(int itemId, const char* caller) {
  const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(itemId));
  if (!row) logMissingRow("EquipmentData", itemId, caller);
  return row;
}

void CItemLook::showPicture(eng::SpriteNode* node, const std::string& path) {
  if (!node) return;
  eng::TextureCache* cache = eng::TextureCache::get();
  eng::Texture* texture = path.empty() ? nullptr : cache->addImage(path);
  // An empty path never reaches addImage; it and a failed load both end at the placeholder.
  if (!texture) texture = cache->placeholder();
  showTexture(node, texture);
  node->setVisible(true);
}

void CItemLook::showTexture(eng::SpriteNode* node, eng::Texture* texture) {
  if (!node || !texture) return;
  node->setTexture(texture);
  const eng::Size size = texture->contentSize();
  // The rectangle is set anew with each texture, since one node may show pictures of different
  // sizes in turn.
  node->setTextureRect(eng::Rect(0, 0, size.width, size.height));
}

eng::Texture* CItemLook::equipIcon(const _EquipmentDataCfg* row, const char* caller) {
  if (!row || !CTools::checkResName(row->icon, true, caller)) return nullptr;
  return eng::TextureCache::get()->addImage(std::string(CConfig::FOLDER_EQUIP) + row->icon + CConstants::EXT_PNG);
}

void CItemLook::logMissingRow(const char* table, int itemId, const char* caller, const char* what) {
  // Once per engine run: a restart (and each test) logs a missing row again.
  static std::set<std::pair<std::string, int>>* s_pLogged = nullptr;
  if (!s_pLogged) {
    s_pLogged = new std::set<std::pair<std::string, int>>();
    // The hook nulls the pointer as well as deleting the set, so the next call builds a new set
    // and registers its hook again.
    eng::addResetHook([] {
      delete s_pLogged;
      s_pLogged = nullptr;
    });
  }
  // The second value of insert is false for a pair already held. Only the first caller to miss a
  // row is named in the log, while the same id missing from another table gets its own line.
  if (!s_pLogged->insert({table, itemId}).second) return;
  eng::log("%s  no %s row for %s %d", caller, table, what, itemId);
}

const char* CItemLook::partKey(int equipPart) {
  // Part 1 gives "head" and part 6 gives "card"; the test keeps other values from indexing outside
  // the array.
  if (equipPart < 1 || equipPart > 6) return nullptr;
  return kPartKeys[equipPart - 1];
}
