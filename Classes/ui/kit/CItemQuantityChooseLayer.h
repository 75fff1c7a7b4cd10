#pragma once
// A small pop-up that asks how many of a stack to use: 1 to at most 20, never more than held.
// Opened by the item chooser for a mail attachment and by the bag for selling.
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CItemQuantityChooseLayer : public CUiScreen<CItemQuantityChooseLayer>,
                                 public eng::EditBoxDelegate {
public:
  static constexpr const char* CCBI = "ccbi/CItemQuantityChooseLayer.ccbi";
  static constexpr int MAX_QUANTITY = 20;
  // The longest title, in bytes.
  static constexpr size_t TITLE_MAX = 127;

  ~CItemQuantityChooseLayer() override;

  // Sets the chooser up for a stack; called right after it is added to its owner.
  void updateItem(eng::Node* owner, int itemId, int countHeld, int itemType);

  void closeCallback(eng::Ref* sender);
  void okCallback(eng::Ref* sender);
  void reduceCallback(eng::Ref* sender);
  void plusCallback(eng::Ref* sender);

  void editBoxEditingDidBegin(eng::EditBox* box) override;
  void editBoxEditingDidEnd(eng::EditBox* box) override;
  void editBoxTextChanged(eng::EditBox* box, const std::string& text) override;
  void editBoxReturn(eng::EditBox* box) override;

  eng::EditBox* getEditBox() const { return m_pEditQuantity; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  int quantity() const;
  int limit() const;
  void showQuantity(int value);

  eng::Node* m_pOwner = nullptr;
  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mClose;
  eng::Retained<eng::MenuItemImage> m_mOk;
  eng::Retained<eng::MenuItemImage> m_mReduce;
  eng::Retained<eng::MenuItemImage> m_mPlus;
  eng::Retained<eng::Label> m_lContent;
  int m_iItemId = 0;
  int m_iCountHeld = 0;
  int m_iItemType = 0;
  eng::EditBox* m_pEditQuantity = nullptr;
};

class CItemQuantityChooseLayerLoader : public CUiLoader<CItemQuantityChooseLayerLoader, CItemQuantityChooseLayer> {};
