#pragma once
// What the screens that carry the four frames (the home, the adventure map), the frames, the
// item choosers and the screens that open them ask of each other. A frame or a pop-up knows the
// screen below it only as its parent node; it finds these interfaces on it with a checked cast,
// so a screen of a later feature takes part by deriving from the interface it answers.
#include <string>

struct _PlayerEquipment;

namespace eng {
class Ref;
}  // namespace eng

class CGuideSign;
class CItemChooseLayer;

// A screen or panel whose menus a child switches off while it covers them.
class IMenuSwitch {
public:
  virtual ~IMenuSwitch() = default;
  virtual void setMenuEnable(bool enable) = 0;
};

// A frame laid over the home or the map: it takes the guide's look and gives it up again.
class IGuideFrame : public IMenuSwitch {
public:
  virtual void updateGuideState() = 0;
  virtual void restoreState() = 0;
};

// The chat ticker frame: its slide button, the whisper window and the take-over of new messages.
class IChatFrame : public IGuideFrame {
public:
  virtual void chatCallback(eng::Ref* sender) = 0;
  virtual void chatSelectCallback(const std::string& nickName) = 0;
  virtual void getChatMessage() = 0;
};

// The screen that holds the frames.
class IFrameHolder : public IMenuSwitch {
public:
  // The screen's pointing hand, created on first use.
  virtual CGuideSign* getGuideSign() = 0;
  // Opens the chat window on a whisper to the nickname.
  virtual void onPrivateMessage(const std::string& nickName) = 0;
};

// One cell of the item chooser's strip (the bag's item cell).
class IItemCell {
public:
  virtual ~IItemCell() = default;
  virtual int getItemId() const = 0;
  virtual int getItemCount() const = 0;
  virtual int getItemType() const = 0;  // CConstants::ITEM_TYPE
  virtual _PlayerEquipment* getEquipInfo() const = 0;
  virtual void setItemSelected(bool selected) = 0;
  virtual void setMenuEnable(bool enable) = 0;
};

// The mail composer as owner of the item chooser: takes the picked attachment with a quantity.
class IMailAttachmentOwner : public IMenuSwitch {
public:
  virtual void onItemClicked(CItemChooseLayer* chooser, int quantity) = 0;
};

// The chat window as owner of the item chooser: takes the picked item as a link.
class IChatItemOwner : public IMenuSwitch {
public:
  virtual void onItemClicked(CItemChooseLayer* chooser) = 0;
};

// The owner of the quantity chooser (the item chooser, the bag).
class IItemQuantityOwner : public IMenuSwitch {
public:
  virtual void onItemQuantityChoose(int itemId, int countHeld, int itemType, int quantity) = 0;
};
