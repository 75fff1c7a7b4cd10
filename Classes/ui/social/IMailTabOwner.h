#pragma once
// The mailbox as its player and system tabs see it: the tabs send nothing themselves, they hand
// the mailbox the pick, delete, open and clear of a mail and lock its menus while a question,
// the item details or the composer they open over it is up. A tab finds the mailbox as its
// parent with a checked cast.
#include "IFrameHooks.h"

class CMyEmailItemLayer;

class IMailTabOwner : public virtual IMenuSwitch {
public:
  virtual void getEmailAttach(CMyEmailItemLayer* row) = 0;
  virtual void deleteEmail(CMyEmailItemLayer* row) = 0;
  virtual void readEmail(CMyEmailItemLayer* row) = 0;
  // MESSAGE and TRADE clear both player types; any other type clears SYSTEM.
  virtual void clearEmail(int mailType) = 0;
};
