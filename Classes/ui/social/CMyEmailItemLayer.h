#pragma once
// One row of a mail tab's list: the sender, the title, the kind icon and the read sign. The row
// knows its mail by id and finds the record in the mail list when asked, so a row left over from
// a list the dispatcher has changed never reads a freed record.
#include <cstdint>

#include "CUiTools.h"
#include "ClientRecords.h"

class CMyMenu;
struct _PlayerEmail;

// The mail list of the game state and what the mail screens ask of it.
class CMailList {
public:
  CMailList() = delete;
  // The most mails a tab lists (the dispatcher keeps each category to it as well).
  static constexpr int TAB_LIMIT = 30;

  // The list slot, or null while no list was fetched.
  static EmailList* list();
  // The first mail of that id in the list, or null.
  static _PlayerEmail* find(int64_t id);
  // Whether the mail type belongs to the system tab (SYSTEM) or the player tab (TRADE, MESSAGE).
  static bool isSystem(int type);
  static bool isPlayer(int type);
  // Removes and frees every mail of the type; the number removed.
  static int removeType(int type);
  // Removes and frees the first mail of the id; whether there was one.
  static bool removeId(int64_t id);
};

// The row's owner: a mail tab.
class IMailRowOwner {
public:
  virtual ~IMailRowOwner() = default;
  virtual void onEmailSelected(class CMyEmailItemLayer* row) = 0;
};

class CMyEmailItemLayer : public eng::Layer {
public:
  static constexpr float WIDTH = 146.0f;
  static constexpr float HEIGHT = 47.0f;
  static constexpr const char* SHEET = "ccbi/email.plist";

  static CMyEmailItemLayer* create();
  // A row of the owner for the mail; not yet added anywhere.
  static CMyEmailItemLayer* layer(eng::Node* owner, _PlayerEmail* mail);

  bool init() override;
  void onEnter() override;

  void updateInfo(_PlayerEmail* mail);
  // The mail shown, looked up by its id; null when the list no longer holds it.
  _PlayerEmail* getEmailInfo() const;
  int64_t getEmailId() const { return m_llEmailId; }
  void setEmailRead(bool read);
  void setMenuEnable(bool enable);
  void setSelected(bool selected);
  void emailCallback(eng::Ref* sender);

  eng::MenuItemImage* getButton() const { return m_pButton; }
  eng::Label* getSenderLabel() const { return m_pSender; }
  eng::Label* getTitleLabel() const { return m_pTitle; }
  eng::SpriteNode* getKindIcon() const { return m_pKind; }
  eng::SpriteNode* getReadSign() const { return m_pRead; }

private:
  eng::Node* m_pOwner = nullptr;  // not retained: a row never outlives its tab
  int64_t m_llEmailId = 0;
  CMyMenu* m_pMenu = nullptr;
  eng::MenuItemImage* m_pButton = nullptr;
  eng::Label* m_pSender = nullptr;
  eng::Label* m_pTitle = nullptr;
  eng::SpriteNode* m_pKind = nullptr;
  eng::SpriteNode* m_pRead = nullptr;
};
