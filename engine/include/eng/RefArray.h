#pragma once
// An ordered list of retained Refs. Not thread-safe: a user sharing it between threads locks.
#include <cstddef>
#include <vector>

#include "eng/Ref.h"

namespace eng {

class RefArray : public Ref {
public:
  static RefArray* create();
  ~RefArray() override;

  void add(Ref* obj);  // retains; null is refused
  size_t count() const { return m_vecItems.size(); }
  Ref* at(size_t i) const { return i < m_vecItems.size() ? m_vecItems[i] : nullptr; }
  Ref* first() const { return at(0); }
  void removeAt(size_t i);  // releases
  void remove(Ref* obj);    // the first occurrence; releases
  void removeAll();
  const std::vector<Ref*>& items() const { return m_vecItems; }

private:
  std::vector<Ref*> m_vecItems;
};

}  // namespace eng
