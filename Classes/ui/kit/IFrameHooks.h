#pragma once
// What the screens that carry the four frames (the home, the adventure map), the frames, the
// item choosers and the screens that open them ask of each other. A frame or a pop-up knows the
// screen below it only as its parent node; it finds these interfaces on it with a checked cast,
// so a screen of a later feature takes part by deriving from the interface it answers.
#include <cstdint>
#include <string>

struct _BriefPlayerInfo;
struct _ItemInfo;
struct _PlayerEquipment;
struct _PlayerSkill;
struct _SpriteInfo;
struct _SpriteSkill;

namespace eng {
class Node;
class Ref;
}  // namespace eng

class CGuideSign;
class CItemChooseLayer;
class CMyEquipButtonLayer;
class CMySpriteButtonLayer;
class CPlayerItemButtonLayer;

// A screen or panel whose menus a child switches off while it covers them. The interfaces below
// derive from it virtually, so a screen answering several of them is still one IMenuSwitch.
class IMenuSwitch {
public:
  virtual ~IMenuSwitch() = default;
  virtual void setMenuEnable(bool enable) = 0;
};

// A frame laid over the home or the map: it takes the guide's look and gives it up again.
class IGuideFrame : public virtual IMenuSwitch {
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

// A screen or frame that opens the chat window on a whisper to a nickname.
class IWhisperOpener {
public:
  virtual ~IWhisperOpener() = default;
  virtual void onPrivateMessage(const std::string& nickName) = 0;
};

// The screen that holds the frames.
class IFrameHolder : public virtual IMenuSwitch, public virtual IWhisperOpener {
public:
  // The screen's pointing hand, created on first use.
  virtual CGuideSign* getGuideSign() = 0;
};

// The home as the panels laid over it see it (the gift centre, the egg lottery, the chat ticker).
class IHomeScreen : public virtual IMenuSwitch {
public:
  // The home's menus and the guide's look as they were before the panel.
  virtual void restoreState() = 0;
  // The gift centre's button, shown or hidden by the gift bag still to receive.
  virtual void updateGiftCenter() = 0;
  // The chat ticker's button, off while the ticker is open.
  virtual void setChatMenuEnable(bool enable) = 0;
};

// A panel that slides away before it goes (the friends panel): closing while it slides.
class IClosingPanel {
public:
  virtual ~IClosingPanel() = default;
  virtual bool closing() const = 0;
};

// The details pop-up of one item or piece of equipment, filled by its opener (the bag, the chat
// window's item link, a mail's attachment, the character sheet's slots).
class IItemDetails {
public:
  // What the pop-up offers for a piece: put on, take off, or nothing.
  enum Operation { VIEW_ONLY = -1, PUT_ON = 0, TAKE_OFF = 1 };
  static constexpr const char* CCBI = "ccbi/CEquipInfoLayer.ccbi";
  virtual ~IItemDetails() = default;
  virtual void updateItemData(int itemType, int itemId) = 0;
  virtual void updateEquipData(int slotType, _PlayerEquipment* equip, int operation) = 0;
  virtual void updateChatItemData(const _ItemInfo& item) = 0;
};

// A screen that opens the smithy's strengthening on one of its pieces (the bag, the character
// sheet): told when the smithy returns.
class IEquipStrengthenOpener {
public:
  virtual ~IEquipStrengthenOpener() = default;
  virtual void returnFromEquipStrengthenLayer() = 0;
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
class IMailAttachmentOwner : public virtual IMenuSwitch {
public:
  virtual void onItemClicked(CItemChooseLayer* chooser, int quantity) = 0;
};

// The chat window as owner of the item chooser: takes the picked item as a link.
class IChatItemOwner : public virtual IMenuSwitch {
public:
  virtual void onItemClicked(CItemChooseLayer* chooser) = 0;
};

// A mail tab as owner of the item cells of a mail's attachments.
class IAttachmentOwner {
public:
  virtual ~IAttachmentOwner() = default;
  virtual void onAttachClicked(eng::Node* cell) = 0;
};

// A screen that makes equipment cells (the character sheet, strengthening, the bag's worn row):
// a press on a worn cell and on any other cell.
class IEquipCellOwner {
public:
  virtual ~IEquipCellOwner() = default;
  virtual void onEquipSelected(CMyEquipButtonLayer* cell) = 0;
  virtual void onPackageSelected(CMyEquipButtonLayer* cell) = 0;
};

// The chat window as owner of its chat lines: a touched item link, a touched sender.
class IChatLineOwner {
public:
  virtual ~IChatLineOwner() = default;
  virtual void onChatItemClicked(const _ItemInfo& item) = 0;
  virtual void onChatPlayerClicked(int64_t senderId, int unused) = 0;
};

// The sender's card that the chat window opens on the sender's brief record.
class IChatPlayerCard {
public:
  virtual ~IChatPlayerCard() = default;
  virtual void updateInfo(eng::Node* chatWindow, const _BriefPlayerInfo& player) = 0;
};

// The mail composer, opened for a receiver by the chat window and the friend screens.
class IMailComposer {
public:
  virtual ~IMailComposer() = default;
  virtual void setReceiver(const std::string& nickName) = 0;
};

// The bag as the screens it opens see it (the creature chooser of an item use, the smithy).
class IItemBag : public virtual IMenuSwitch, public IEquipStrengthenOpener {
public:
  // Remembers the strip's cell count and offset before a change, then rebuilds it from the game
  // state with the selection and offset moved by the change.
  virtual void updateScrollviewState() = 0;
  virtual void updateItemsLayer() = 0;
};

// The creature chooser, filled by its opener for a purpose (1: an item used on a creature).
class ISpriteChooser {
public:
  virtual ~ISpriteChooser() = default;
  virtual void updateSpriteLayer(int purpose, int first, int second) = 0;
};

// The creature chooser of a quest hand-in, set up by the quest screen with what the quest asks
// for: a creature of one species, or of a species of one scene (the id that does not apply is -1).
class IQuestSpriteChooser {
public:
  enum REQUIRESPRITE { REQUIRESPRITE_ID = 0, REQUIRESPRITE_SCENE = 1 };
  virtual ~IQuestSpriteChooser() = default;
  virtual void updateRequire(eng::Node* owner, REQUIRESPRITE require, int creatureId, int sceneId) = 0;
  // The creature picked and its index in the player's creature list, or null and -1.
  virtual const _SpriteInfo* pickedSprite() const = 0;
  virtual int pickedSpriteIndex() const = 0;
};

// The smithy, opened on its strengthening tab with a piece preselected.
class ISmithy {
public:
  virtual ~ISmithy() = default;
  virtual void strengthenCallback(eng::Ref* sender) = 0;
  virtual void strengthenEquip(int64_t equipId) = 0;
};

// The smithy's strengthening tab: chooses the piece of an instance id, and reads the pieces and
// counts again from the player record when it is shown again (a piece forged meanwhile).
class IStrengthenTab {
public:
  virtual ~IStrengthenTab() = default;
  virtual void onEquipSelectedById(int64_t equipId) = 0;
  virtual void updatePanel() = 0;
};

// The screen under the equipment details that is told of a piece put on or taken off there.
class IEquipInfoOwner : public virtual IMenuSwitch {
public:
  virtual void putOnEquipment(int slotType, _PlayerEquipment* equip) = 0;
  virtual void getOffEquipment(int slotType, _PlayerEquipment* equip) = 0;
  virtual void returnFromEquipLayer() = 0;
};

// The owner of the quantity chooser (the item chooser, the bag).
class IItemQuantityOwner : public virtual IMenuSwitch {
public:
  virtual void onItemQuantityChoose(int itemId, int countHeld, int itemType, int quantity) = 0;
};

// A screen with a strip of creature cells: told of the cell tapped (the arena's strips are not).
class ISpriteCellOwner {
public:
  virtual ~ISpriteCellOwner() = default;
  virtual void onSpriteSelected(CMySpriteButtonLayer* cell) = 0;
};

// A screen that holds the creature detail panel: its menus go off while the rage-skill screen
// opened from the panel is up, and that screen tells it the rage skill equipped.
class ISpriteInfoHost : public virtual IMenuSwitch {
public:
  virtual void updateRageSkill(const std::string& text) = 0;
};

// A panel of the creature team screen (the battle slots, the rest pen), as the screen drives it.
class ISpriteTeamPanel : public ISpriteInfoHost {
public:
  // Built again from the game state (after a creature moved between the panels).
  virtual void updateSpritesLayer() = 0;
  // The skills of the creature shown, read again (back from the creature skills screen).
  virtual void updateSkillInfo() = 0;
  // The newbie guide's look for the step now.
  virtual void updateGuideState() = 0;
};

// The creature skills screen, filled by its opener: the creature, its index in the player's
// list, and the skill behind the skill button pressed (null for a slot that shows no skill).
class ISpriteSkillScreen {
public:
  virtual ~ISpriteSkillScreen() = default;
  virtual void updateInfo(_SpriteInfo* sprite, int index, _SpriteSkill* shown) = 0;
};

// The player's skill list, opened by the character sheet on a slot of one kind (2 major, 1
// assist) with the skill in that slot, or null for an empty slot.
class IPersonalSkillList {
public:
  virtual ~IPersonalSkillList() = default;
  virtual void updateInfo(int kind, _PlayerSkill* current) = 0;
};

// The research hub as its tabs see it: the row of tabs, locked with a tab's own menus while it
// waits or shows a dialog, and the creature displays of the other tabs, rebuilt after a tab's
// answer changed the player's creatures.
class IResearchHub : public virtual IMenuSwitch {
public:
  virtual void updateSprites(eng::Node* caller) = 0;
};

// A tab of the research hub: its creature display built again from the game state.
class IResearchTab {
public:
  virtual ~IResearchTab() = default;
  virtual void updateTabSprites() = 0;
};

// A screen with a list of player rows (the friend tabs, the arena's rivals): told of the row pressed.
class IPlayerItemOwner {
public:
  virtual ~IPlayerItemOwner() = default;
  virtual void onPlayerItemSelected(CPlayerItemButtonLayer* row) = 0;
};

// The arena frame as its tabs see it: it hears every answer, so a tab names the answer of each
// request it sends (false: too many unanswered, the request is not sent); its tab buttons go off
// with a tab's menus while the tab waits or shows a dialog.
class IArenaFrame : public virtual IMenuSwitch {
public:
  virtual bool expectAnswer(int payloadType) = 0;
  // A tab's spinner timed out: the answers it waited for are given up, and change nothing.
  virtual void giveUpAnswers() = 0;
};

// The owner of the quantity chooser that closes once it has the quantity, taking the quantity
// chooser (its child) with it: the item chooser. The quantity chooser leaves its own closing to
// such an owner.
class IClosingQuantityOwner : public IItemQuantityOwner {};
