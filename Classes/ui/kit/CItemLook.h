#pragma once
// What the item screens show of one item: its name, description and picture by the table of its
// kind, with one rule for an id the tables do not hold (a placeholder name, the placeholder
// picture and one log line per id), and the picture put on a picture node.
#include <string>

#include "CConstants.h"

namespace eng {
class SpriteNode;
class Texture;
}  // namespace eng

struct _EquipmentDataCfg;

struct _ItemLook {
  bool found = false;
  std::string name;
  std::string description;
  std::string picture;  // folder + icon + ".png"; empty when the row or its icon name is unusable
};

class CItemLook {
public:
  CItemLook() = delete;

  // The look of an item of a kind (CConstants::ITEM_TYPE). Equipment needs the EquipmentData id.
  static _ItemLook of(int kind, int itemId);
  // The same, the kind found from the tables that hold the id.
  static _ItemLook of(int itemId);
  // The picture alone, as of() gives it, for a list cell that shows nothing else.
  static std::string pictureOf(int kind, int itemId);
  // The name alone (the placeholder name for an id no table holds).
  static std::string nameOf(int kind, int itemId) { return of(kind, itemId).name; }

  // The equipment row of a piece, or null with one log line per id.
  static const _EquipmentDataCfg* equipRow(int itemId, const char* caller);

  // Shows the picture on the node with a rectangle covering the whole picture; a picture that
  // cannot be read shows the placeholder texture. The node is made visible.
  static void showPicture(eng::SpriteNode* node, const std::string& path);
  // The equipment row's icon picture ("equip/<icon>.png"), or null when the row, its icon name
  // or the picture cannot be used.
  static eng::Texture* equipIcon(const _EquipmentDataCfg* row, const char* caller);
  // Puts the texture on the node with a rectangle covering the whole picture; nothing for null.
  // Visibility is left to the caller.
  static void showTexture(eng::SpriteNode* node, eng::Texture* texture);

  // One log line per table and id that a screen asked for and the table does not hold; what the
  // id names ("item", "quest") is said in the line.
  static void logMissingRow(const char* table, int itemId, const char* caller, const char* what = "item");

  // The text of a slot name key for an equipment part 1..6 ("head" ... "card"), or null.
  static const char* partKey(int equipPart);
};
