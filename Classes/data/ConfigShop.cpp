// Shop, gift and recharge tables of CConfig.
#include "CConfig.h"
#include "ConfigLoad.h"

using configcsv::Cells;

namespace {

// Cells are read by fixed position, 0 to 13, the same 14 that loadGoodsShelvesCfg passes to the
// loader. A column inserted in the sheet shifts the fields after it.
void fillGoods(_GoodsShelvesCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.description = c.text(2);
  row.icon = c.text(3);
  row.ingotPrice = c.toInt(4);
  row.goodsType = c.toInt(5);
  row.packCount = c.toInt(6);
  row.goodsState = c.text(7);
  row.moneyPrice = c.toInt(8);
  row.originalCost = c.toInt(9);
  row.consumable = c.flagContainsTrue(10);
  // Just a cell of 1 gives 1; 0, 2 or 7 become 2, so readers of priceType meet two values.
  row.priceType = c.toInt(11) == 1 ? 1 : 2;
  // The bag divides counts by it: a stack holds at least one unit.
  const int stackSize = c.toInt(12);
  // A cell of 0 or -3 becomes 1, while 20 stays 20.
  row.stackSize = stackSize < 1 ? 1 : stackSize;
  row.sellPrice = c.toInt(13);
}

// The name comes before the id here, and the item counts do not follow the item numbers: column 5
// fills item6Count, column 9 item28Count, and the description sits between counts at 17. Match
// each index to the sheet, not to its neighbours.
void fillGift(_NewPlayerGiftCfg& row, Cells& c) {
  row.name = c.text(0);
  row.id = c.toUint(1);
  row.requiredLevel = c.toInt(2);
  row.extraItemId = c.toInt(3);
  row.icon = c.text(4);
  row.item6Count = c.toInt(5);
  row.item7Count = c.toInt(6);
  row.item2Count = c.toInt(7);
  row.item3Count = c.toInt(8);
  row.item28Count = c.toInt(9);
  row.item4Count = c.toInt(10);
  row.item5Count = c.toInt(11);
  row.item27Count = c.toInt(12);
  row.item1Count = c.toInt(13);
  row.item9Count = c.toInt(14);
  row.item11Count = c.toInt(15);
  row.item12Count = c.toInt(16);
  row.description = c.text(17);
  row.item14Count = c.toInt(18);
  row.item15Count = c.toInt(19);
  row.item16Count = c.toInt(20);
  row.item29Count = c.toInt(21);
  row.item8Count = c.toInt(22);
}

// No id is read: a recharge row is known by its place in the list, which getRechargeCfg takes as
// its index.
void fillRecharge(_RechargeCfg& row, Cells& c) {
  row.goodsName = c.text(0);
  row.price = c.toFloat(1);
  row.amount = c.toInt(2);
  row.badge = c.toInt(3);
  row.currency = c.toInt(4);
}

void fillLiberateMoney(_PetLiberateMoneyCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.money = c.toInt(1);
}

}  // namespace

void CConfig::loadGoodsShelvesCfg(const char* path) {
  // Once the table holds rows, a further call does nothing, whatever path it is given; a load that
  // kept no row can be tried again.
  if (!m_mapGoodsShelves.empty()) return;
  configload::load<_GoodsShelvesCfg>("CConfig::loadGoodsShelvesCfg", path, {1, 14, false}, fillGoods,
                                     [this](std::unique_ptr<_GoodsShelvesCfg> row) {
                                       // The raw pointer is taken before the move empties row. It
                                       // stays valid because the list owns the row on the heap,
                                       // and growing the list moves the owning pointers, not the
                                       // row.
                                       const _GoodsShelvesCfg* kept = row.get();
                                       configload::append(&m_vecGoodsShelves, std::move(row));
                                       // With a repeated id the map keeps the first row and the
                                       // result is false; the later row was already handed to the
                                       // list, where getGoodsShelvesCfgByType looks.
                                       return m_mapGoodsShelves.try_emplace(kept->id, kept).second;
                                     });
}

const _GoodsShelvesCfg* CConfig::getGoodsShelvesCfg(unsigned id) const {
  const auto it = m_mapGoodsShelves.find(id);
  return it == m_mapGoodsShelves.end() ? nullptr : it->second;
}

// Scans the whole list and returns a new vector, empty and not null when nothing matches. The
// caller deletes the vector but not the rows, which CConfig owns.
std::vector<const _GoodsShelvesCfg*>* CConfig::getGoodsShelvesCfgByType(unsigned goodsType) const {
  auto* shelf = new std::vector<const _GoodsShelvesCfg*>();
  for (const auto& row : m_vecGoodsShelves) {
    if (static_cast<unsigned>(row->goodsType) == goodsType) shelf->push_back(row.get());
  }
  return shelf;
}

void CConfig::loadNewPlayerGiftCfg(const char* path) {
  if (!m_vecNewPlayerGift.empty()) return;
  configload::load<_NewPlayerGiftCfg>("CConfig::loadNewPlayerGiftCfg", path, {0, 23, false}, fillGift,
                                      [this](std::unique_ptr<_NewPlayerGiftCfg> row) {
                                        return configload::append(&m_vecNewPlayerGift, std::move(row));
                                      });
}

const _NewPlayerGiftCfg* CConfig::getNewPlayerGiftCfg(unsigned id) const {
  return configload::findFirst(m_vecNewPlayerGift, &_NewPlayerGiftCfg::id, id);
}

void CConfig::loadRechargeCfg(const char* path) {
  if (!m_vecRecharge.empty()) return;
  configload::load<_RechargeCfg>("CConfig::loadRechargeCfg", path, {1, 5, false}, fillRecharge,
                                 [this](std::unique_ptr<_RechargeCfg> row) {
                                   return configload::append(&m_vecRecharge, std::move(row));
                                 });
}

const _RechargeCfg* CConfig::getRechargeCfg(int index) const { return configload::at(m_vecRecharge, index); }

int CConfig::getRechargeCfgCount() const { return static_cast<int>(m_vecRecharge.size()); }

void CConfig::loadPetLiberateMoneyCfg(const char* path) {
  if (!m_mapPetLiberateMoney.empty()) return;
  configload::load<_PetLiberateMoneyCfg>("CConfig::loadPetLiberateMoneyCfg", path, {0, 2, false},
                                         fillLiberateMoney, [this](std::unique_ptr<_PetLiberateMoneyCfg> row) {
                                           // The id is read in its own statement: as arguments of
                                           // one call, the read and the move could happen in
                                           // either order, and a moved-from row is null.
                                           const unsigned key = row->id;
                                           return configload::insert(&m_mapPetLiberateMoney, key, std::move(row));
                                         });
}

const _PetLiberateMoneyCfg* CConfig::getPetLiberateMoneyCfg(unsigned id) const {
  return configload::find(m_mapPetLiberateMoney, id);
}
