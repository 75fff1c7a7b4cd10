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

const char* const kPartKeys[] = {"head", "coat", "trousers", "weapon", "necklace", "card"};

// The goods shelves whose pictures lie outside the item folder.
const char* goodsFolder(int goodsType) {
  if (goodsType == 3) return CConfig::FOLDER_PET;
  if (goodsType == 4) return CConfig::FOLDER_SHOP;
  return CConfig::FOLDER_PROPS;
}

template <class Row>
_ItemLook lookOf(const Row* row, const char* folder) {
  _ItemLook look;
  if (!row) return look;
  look.found = true;
  look.name = row->name;
  look.description = row->description;
  if (CTools::checkResName(row->icon, true, "CItemLook::of")) look.picture = folder + row->icon + CConstants::EXT_PNG;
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

}  // namespace

_ItemLook CItemLook::of(int kind, int itemId) {
  const CConfig* config = CConfig::sharedConfig();
  const unsigned id = static_cast<unsigned>(itemId);
  _ItemLook look;
  switch (kind) {
    case CConstants::ITEM_TYPE_QUEST:
      look = lookOf(config->getQuestsCfg(id), CConfig::FOLDER_PROPS);
      break;
    case CConstants::ITEM_TYPE_GOODS: {
      const _GoodsShelvesCfg* row = config->getGoodsShelvesCfg(id);
      look = lookOf(row, row ? goodsFolder(row->goodsType) : "");
      break;
    }
    case CConstants::ITEM_TYPE_EQUIP:
      look = lookOf(config->getEquipmentDataCfg(id), CConfig::FOLDER_EQUIP);
      break;
    case CConstants::ITEM_TYPE_MATERIAL:
      look = lookOf(config->getEquipmentMaterialCfg(id), CConfig::FOLDER_PROPS);
      break;
    case CConstants::ITEM_TYPE_GIFT:
      look = lookOf(config->getNewPlayerGiftCfg(id), CConfig::FOLDER_SHOP);
      break;
    default:
      break;
  }
  if (!look.found) {
    logMissingRow(tableOf(kind), itemId, "CItemLook::of");
    look.name = config->getString("unknownItem");
  }
  return look;
}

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
  if (!texture) texture = cache->placeholder();
  showTexture(node, texture);
  node->setVisible(true);
}

void CItemLook::showTexture(eng::SpriteNode* node, eng::Texture* texture) {
  if (!node || !texture) return;
  node->setTexture(texture);
  const eng::Size size = texture->contentSize();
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
    eng::addResetHook([] {
      delete s_pLogged;
      s_pLogged = nullptr;
    });
  }
  if (!s_pLogged->insert({table, itemId}).second) return;
  eng::log("%s  no %s row for %s %d", caller, table, what, itemId);
}

const char* CItemLook::partKey(int equipPart) {
  if (equipPart < 1 || equipPart > 6) return nullptr;
  return kPartKeys[equipPart - 1];
}
