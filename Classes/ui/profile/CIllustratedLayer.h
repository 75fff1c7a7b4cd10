#pragma once
// The handbook: the entries the player has collected, creatures on one page and equipment and
// suits on the other, as a scrolling grid of picture cells that opens at its first entries;
// choosing a cell shows the entry's name, description and large picture. It reads only the game
// state and the tables. A new entry collected is announced by a small pop-up over any screen.
#include <string>
#include <vector>

#include "CUiScreen.h"
#include "IObserver.h"

struct _IllustrationCfg;
class CMyIllustratedButtonLayer;

// What both pages share: the grid of cells in a scroll view and the large picture.
class CIllustratedGrid {
public:
  static constexpr int COLUMNS = 5;
  static constexpr float CELL_WIDTH = 57.0f;
  static constexpr float ROW_HEIGHT = 59.0f;  // of the container, per row
  static constexpr float ROW_STEP = 58.0f;    // between the cells of two rows
  static constexpr float VIEW_WIDTH = 285.0f;
  static constexpr float VIEW_HEIGHT = 185.0f;
  // Cells of one page at most (the handbook table's size is far below).
  static constexpr size_t MAX_CELLS = 500;

  // The player's collected entries of the kinds, in the player's order (missing rows skipped).
  static std::vector<const _IllustrationCfg*> collected(std::initializer_list<int> kinds);
  // Rebuilds the grid on the page from the entries; the view shows the first row.
  void build(eng::Node* page, const std::vector<const _IllustrationCfg*>& entries, bool equipment);
  void select(CMyIllustratedButtonLayer* chosen);
  eng::SpriteNode* makePicture(eng::Node* page, const eng::Point& at);

  const std::vector<CMyIllustratedButtonLayer*>& cells() const { return m_vecCells; }
  eng::ScrollView* scrollView() const { return m_pScrollView; }
  eng::Node* container() const { return m_pContainer; }
  eng::SpriteNode* picture() const { return m_pPicture; }

private:
  eng::Layer* m_pContainer = nullptr;       // the scroll view's container once made
  eng::ScrollView* m_pScrollView = nullptr;  // a child of the page once made
  eng::SpriteNode* m_pPicture = nullptr;     // a child of the page
  std::vector<CMyIllustratedButtonLayer*> m_vecCells;  // children of the container
};

// The owner of handbook cells: told of the cell chosen.
class IIllustratedPage {
public:
  virtual ~IIllustratedPage() = default;
  virtual void onIllustratedSelected(CMyIllustratedButtonLayer* cell) = 0;
};

class CIllustratedLayer : public CUiScreen<CIllustratedLayer>, public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CIllustratedLayer.ccbi";

  void spriteCallback(eng::Ref* sender);
  void equipCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void update(PBResponseCode, PBPayloadType) override {}
  void notify(int) override {}

  eng::Node* spritePage() const { return m_pSpritePage; }
  eng::Node* equipPage() const { return m_pEquipPage; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void showTab(bool sprites);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mSprite;
  eng::Retained<eng::MenuItemImage> m_mEquip;
  eng::Retained<eng::SpriteNode> m_sTopBtnBg;
  eng::Node* m_pSpritePage = nullptr;  // children once read
  eng::Node* m_pEquipPage = nullptr;
};

class CIllustratedLayerLoader : public CUiLoader<CIllustratedLayerLoader, CIllustratedLayer> {};

class CSpriteIllustratedLayer : public CUiScreen<CSpriteIllustratedLayer>, public IIllustratedPage {
public:
  static constexpr const char* CCBI = "ccbi/CSpriteIllustratedLayer.ccbi";

  void updateIllustrated();
  void onIllustratedSelected(CMyIllustratedButtonLayer* cell) override;
  const CIllustratedGrid& grid() const { return m_grid; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lDescription;
  CIllustratedGrid m_grid;
};

class CSpriteIllustratedLayerLoader : public CUiLoader<CSpriteIllustratedLayerLoader, CSpriteIllustratedLayer> {};

class CEquipIllustratedLayer : public CUiScreen<CEquipIllustratedLayer>, public IIllustratedPage {
public:
  static constexpr const char* CCBI = "ccbi/CEquipIllustratedLayer.ccbi";

  // True: the equipment pieces; false: the suits.
  void updateIllustrated(bool equipment);
  void onIllustratedSelected(CMyIllustratedButtonLayer* cell) override;
  void equipCallback(eng::Ref* sender);
  void suitCallback(eng::Ref* sender);
  const CIllustratedGrid& grid() const { return m_grid; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void showSubTab(bool equipment);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mEquip;
  eng::Retained<eng::MenuItemImage> m_mSuit;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lDescription;
  eng::Retained<eng::Label> m_lRequireLevel;
  CIllustratedGrid m_grid;
};

class CEquipIllustratedLayerLoader : public CUiLoader<CEquipIllustratedLayerLoader, CEquipIllustratedLayer> {};

// One cell of the grid: the entry's picture on a picture button (no scene file).
class CMyIllustratedButtonLayer : public eng::Layer {
public:
  static CMyIllustratedButtonLayer* create() { return CUiTools::createNode<CMyIllustratedButtonLayer>(); }
  static CMyIllustratedButtonLayer* layer(IIllustratedPage* owner, const _IllustrationCfg* entry, bool equipment);

  bool init() override;
  void updateIllustrated(const _IllustrationCfg* entry, bool equipment);
  const _IllustrationCfg* getIllustrationData() const { return m_pEntry; }
  void setIllustratedSelected(bool selected);
  void illustratedCallback(eng::Ref* sender);
  eng::MenuItemImage* button() const { return m_pButton; }

  void onEnter() override;

private:
  IIllustratedPage* m_pOwner = nullptr;
  const _IllustrationCfg* m_pEntry = nullptr;  // a row of the table, which outlives the cell
  eng::MenuItemImage* m_pButton = nullptr;     // children of the cell
  eng::SpriteNode* m_pPicture = nullptr;
};

// The pop-up of a new handbook entry, shown over the running scene for two seconds.
class CIllustratedNotifyLayer : public CUiScreen<CIllustratedNotifyLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CIllustratedNotifyLayer.ccbi";
  static constexpr float SHOWN_SECONDS = 2.0f;
  static int m_illustratedId;

  // Shows the pop-up of the entry on the next frame; several in one frame show the last.
  static void tips(int illustratedId);
  static CIllustratedNotifyLayer* createLayer(int illustratedId);
  static void cfDelayShowTips(float elapsed);
  void cfTimeout(float elapsed);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;
  eng::SpriteNode* picture() const { return m_pPicture; }

private:
  eng::Retained<eng::Label> m_lContent;
  eng::SpriteNode* m_pPicture = nullptr;  // a child
};

class CIllustratedNotifyLayerLoader : public CUiLoader<CIllustratedNotifyLayerLoader, CIllustratedNotifyLayer> {};
