#include "CArenaCards.h"

#include <algorithm>

#include "CConfig.h"
#include "CConstants.h"
#include "CMySpriteButtonLayer.h"
#include "CTools.h"
#include "eng/Texture.h"

namespace arenacards {

bool showHelmet(eng::SpriteNode* head, const std::vector<int>& equipIds, HeadPicture picture, bool first,
                const char* caller) {
  if (!head) return false;
  bool shown = false;
  for (int id : equipIds) {
    const _EquipmentDataCfg* row = id > 0 ? CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(id)) : nullptr;
    if (!row || row->equipPart != 1) continue;
    const std::string& name = picture == HeadPicture::ICON ? row->icon : row->poseImage;
    if (name.empty() || !CTools::checkResName(name, true, caller)) continue;
    eng::Texture* texture =
        eng::TextureCache::get()->addImage(std::string(CConfig::FOLDER_EQUIP) + name + CConstants::EXT_PNG);
    if (!texture) continue;
    head->setTexture(texture);
    head->setTextureRect(eng::Rect(eng::Point(), texture->contentSize()));
    shown = true;
    if (first) break;
  }
  return shown;
}

void CSpriteStrip::fill(eng::Node* owner, const std::vector<_SpriteInfo*>& sprites, const eng::Point& viewPos) {
  if (!owner) return;
  if (!m_pContainer) m_pContainer = eng::Layer::create();
  m_pContainer->removeAllChildrenWithCleanup(true);
  m_cells.clear();
  for (_SpriteInfo* sprite : sprites) {
    if (m_cells.size() >= CELLS_MAX) break;
    if (!sprite) continue;
    const int index = static_cast<int>(m_cells.size());
    CMySpriteButtonLayer* cell = CMySpriteButtonLayer::layer(owner, true, sprite, index);
    if (!cell) continue;
    cell->setPosition(eng::Point(CELL * static_cast<float>(index), 0));
    m_pContainer->addChild(cell);
    m_cells.push_back(cell);
  }
  const float width = std::max(CELL * static_cast<float>(m_cells.size()), VIEW_WIDTH);
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pContainer->setContentSize(eng::Size(width, CELL));
  if (!m_pScroll) {
    m_pScroll = eng::ScrollView::create(eng::Size(VIEW_WIDTH, CELL), m_pContainer);
    m_pScroll->setDirection(eng::ScrollDirection::Horizontal);
    m_pScroll->setContentOffset(eng::Point(0, 0), false);
    m_pScroll->setPosition(viewPos);
    owner->addChild(m_pScroll);
  }
  m_pScroll->setContentSize(eng::Size(width, CELL));
}

}  // namespace arenacards
