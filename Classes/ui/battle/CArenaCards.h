#pragma once
// What the arena's screens share: a player's head picture from the helmet worn, and the strip of
// a player's creatures in a horizontal scroll view (cells that report no press), made once and
// refilled.
#include <vector>

#include "CUiTools.h"

struct _SpriteInfo;

namespace arenacards {

// Which picture of the helmet's table row the head shows.
enum class HeadPicture { ICON, POSE };

// Puts the picture of the helmet (equipment part 1) among the ids on the head, shown whole: the
// first helmet with a picture when `first`, else the last one. Ids without a table row and
// pictures that cannot be read are skipped. True when a picture was put on.
bool showHelmet(eng::SpriteNode* head, const std::vector<int>& equipIds, HeadPicture picture, bool first,
                const char* caller);

class CSpriteStrip {
public:
  static constexpr float CELL = 66.0f;
  static constexpr float VIEW_WIDTH = 145.0f;
  // The most creatures a strip shows: more than a player holds (the battle slots and the largest
  // rest pen), so every creature of a player is shown; only a malformed list is cut.
  static constexpr size_t CELLS_MAX = 64;

  // Refills the strip with one cell per creature (at most CELLS_MAX); the scroll view is made on
  // the first fill at `viewPos` of the owner.
  void fill(eng::Node* owner, const std::vector<_SpriteInfo*>& sprites, const eng::Point& viewPos);
  const std::vector<eng::Node*>& cells() const { return m_cells; }
  eng::ScrollView* scrollView() const { return m_pScroll; }

private:
  std::vector<eng::Node*> m_cells;      // children of the container
  eng::Layer* m_pContainer = nullptr;   // child of the scroll view
  eng::ScrollView* m_pScroll = nullptr;  // child of the owner
};

}  // namespace arenacards
