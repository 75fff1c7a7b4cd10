/*
 * An array that retains what it holds and releases it on removal; the same object may be in it
 * more than once.
 */
#include "eng/RefArray.h"

#include <algorithm>

#include "eng/Log.h"

namespace eng {

RefArray* RefArray::create() { return finishCreate(new RefArray(), true); }

RefArray::~RefArray() { removeAll(); }

void RefArray::add(Ref* obj) {
  if (!obj) {
    log("RefArray::add  null refused");
    return;
  }
  obj->retain();
  m_vecItems.push_back(obj);
}

void RefArray::removeAt(size_t i) {
  if (i >= m_vecItems.size()) {
    log("RefArray::removeAt  index %zu out of %zu", i, m_vecItems.size());
    return;
  }
  Ref* obj = m_vecItems[i];
  // Erased first, because the release may destroy the object and run code that uses this array.
  m_vecItems.erase(m_vecItems.begin() + static_cast<long>(i));
  obj->release();
}

void RefArray::remove(Ref* obj) {
  auto it = std::find(m_vecItems.begin(), m_vecItems.end(), obj);
  // Just the first match goes: removing a from a, b, a leaves b, a.
  if (it != m_vecItems.end()) removeAt(static_cast<size_t>(it - m_vecItems.begin()));
}

void RefArray::removeAll() {
  std::vector<Ref*> items;
  // The member list is empty before the first release, for the same reason.
  items.swap(m_vecItems);
  for (Ref* obj : items) obj->release();
}

}  // namespace eng
