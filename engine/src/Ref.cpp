/*
 * Counts references to engine objects and looks up their class names. release deletes an object
 * when its count reaches zero, while autorelease puts one release off until drainAutoreleasePool
 * runs. A separate counter follows how many objects are alive.
 */
#include "eng/Ref.h"

#include <atomic>
#include <cassert>
#include <vector>

#include "eng/Log.h"

namespace eng {
namespace {

std::atomic<long> s_liveRefs{0};

std::vector<Ref*>& pool() {
  static std::vector<Ref*> p;
  return p;
}

}  // namespace

Ref::Ref() { ++s_liveRefs; }

Ref::~Ref() { --s_liveRefs; }

void Ref::retain() {
  assert(m_uRefs > 0);
  ++m_uRefs;
}

void Ref::release() {
  if (m_uRefs == 0) {
    log("Ref::release  released an object with no references");
    assert(false);
    return;
  }
  if (--m_uRefs == 0) delete this;
}

Ref* Ref::autorelease() {
  // Nothing is retained here: the pool takes over a reference the caller already has, and the
  // drain gives it up.
  pool().push_back(this);
  return this;
}

long Ref::liveCount() { return s_liveRefs.load(); }

void drainAutoreleasePool() {
  auto& p = pool();
  // Releases may autorelease more objects (and grow the vector): index, never iterate.
  for (size_t i = 0; i < p.size(); ++i) p[i]->release();
  p.clear();
}

size_t autoreleasePoolSize() { return pool().size(); }

}  // namespace eng

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace eng {

std::string classNameOf(const void*, const std::type_info& type) {
  static std::unordered_map<std::type_index, std::string> cache;
  auto it = cache.find(type);
  if (it != cache.end()) return it->second;
  int status = 0;
  char* dem = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && dem) ? dem : type.name();
  // __cxa_demangle allocates its result with malloc, and free accepts the null of a failed call.
  free(dem);
  const std::string prefix = "eng::";
  // Removes the prefix wherever it stands, also inside template arguments.
  for (size_t pos; (pos = name.find(prefix)) != std::string::npos;) name.erase(pos, prefix.size());
  cache.emplace(type, name);
  return name;
}

}  // namespace eng
