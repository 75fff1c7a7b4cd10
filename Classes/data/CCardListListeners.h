#pragma once
// Told when a server answer replaces a held card list (the arena's rivals, the friends...): the
// cards of the old list are freed, so whoever shows the list or keeps a card of it reads it again.
// Main thread.

class ICardListListener {
public:
  virtual ~ICardListListener() = default;
  // slot: the CPbModel slot whose list was replaced.
  virtual void onCardListReplaced(int slot) = 0;
};

namespace cardlists {
void listen(ICardListListener* listener);
void unlisten(ICardListListener* listener);
// Tells every listener; one that is told may remove itself or another.
void tellReplaced(int slot);
}  // namespace cardlists
