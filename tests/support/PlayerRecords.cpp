/*
 * Fills player messages in memory: player() makes a fresh record with fixed values around its four
 * parameters, and the two add functions append to a record the caller already holds.
 */
#include "PlayerRecords.h"

namespace playerrecord {

pb::PBPlayerInfo player(int level, const std::vector<SpriteSpec>& sprites, const std::string& undoGuides,
                        bool giftReceived) {
  pb::PBPlayerInfo info;
  info.set_level(level);
  info.set_gold(1200);
  info.set_ingots(35);
  info.set_exp(0);
  info.set_nickname("Ann");
  info.set_restspritecapacity(10);
  info.set_battlespritecapacity(4);
  info.set_trainingspritecapacity(2);
  info.set_bagcapacity(40);
  for (const SpriteSpec& spec : sprites) {
    pb::PBSpriteInfo* sprite = info.add_sprites();
    sprite->set_creatureid(spec.creatureId);
    sprite->set_level(spec.level);
    sprite->set_position(spec.position);
  }
  info.set_undoguides(undoGuides);
  info.set_playerid(77);
  info.set_newbiegiftbagreceived(giftReceived);
  return info;
}

// Appends without looking for the same equipId, so calling it twice with one id leaves two pieces.
void addEquipment(pb::PBPlayerInfo& info, int itemId, int64_t equipId, bool equipped) {
  pb::PBPlayerEquipment* piece = info.add_playerequipments();
  piece->set_itemid(itemId);
  piece->set_equiptid(equipId);
  piece->set_equipt(equipped);
  piece->set_binded(false);
}

// A second call for the same item adds a second stack and leaves the first count as it was.
void addMaterial(pb::PBPlayerInfo& info, int itemId, int count) {
  pb::PBItemInfo* material = info.add_playermaterials();
  material->set_itemid(itemId);
  material->set_itemcount(count);
}

}  // namespace playerrecord
