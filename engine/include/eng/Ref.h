#pragma once
// Reference counting with one autorelease pool, drained once per frame.
#include <cstddef>
#include <string>
#include <typeinfo>

namespace eng {

class Ref {
public:
  Ref();
  virtual ~Ref();
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  void retain();
  // Subtracts one and deletes the object at zero; releasing a dead count asserts.
  void release();
  // Adds the object to the pool once per call; each entry releases it once at the drain.
  Ref* autorelease();
  unsigned refCount() const { return m_uRefs; }

  // Live Refs in the process, for leak checks.
  static long liveCount();

private:
  unsigned m_uRefs = 1;
};

// The create() pattern: on failure the object is deleted and null returned; on success it is
// autoreleased and returned.
template <class T>
T* finishCreate(T* obj, bool ok) {
  if (!ok) {
    delete obj;
    return nullptr;
  }
  obj->autorelease();
  return obj;
}

// static T* create() { T* p = new T(); return finishCreate(p, p->init()); }
#define ENG_CREATE_FUNC(T)                       \
  static T* create() {                           \
    T* p = new T();                              \
    return ::eng::finishCreate(p, p->init());    \
  }

// Drains the pool: releases every entry in the order it was added, entries added meanwhile
// included. Called at the end of every frame and by the engine reset.
void drainAutoreleasePool();
size_t autoreleasePoolSize();

// Holds a reference for a scope (around callbacks that may remove their own object).
class RefGuard {
public:
  explicit RefGuard(Ref* r) : m_pRef(r) { if (m_pRef) m_pRef->retain(); }
  ~RefGuard() { if (m_pRef) m_pRef->release(); }
  RefGuard(const RefGuard&) = delete;
  RefGuard& operator=(const RefGuard&) = delete;

private:
  Ref* m_pRef;
};

// Replaces a retained pointer: retains the new value, releases the old one.
template <class T>
void assignRetained(T*& slot, T* value) {
  if (slot == value) return;
  if (value) value->retain();
  if (slot) slot->release();
  slot = value;
}

// A member that keeps its object retained: assigning retains the new object and releases the old
// one, and the member releases what it holds when it goes, so its owner needs no destructor for
// it. It reads as a T* wherever one is expected. The release goes through Ref, so an owner may
// hold a Retained of a class it only declares.
template <class T>
class Retained {
public:
  Retained() = default;
  Retained(T* object) { reset(object); }
  Retained(const Retained& other) { reset(other.m_pObject); }
  Retained& operator=(const Retained& other) {
    reset(other.m_pObject);
    return *this;
  }
  Retained& operator=(T* object) {
    reset(object);
    return *this;
  }
  ~Retained() {
    if (m_pRef) m_pRef->release();
  }

  T* get() const { return m_pObject; }
  operator T*() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  void reset(T* object = nullptr) {
    if (object == m_pObject) return;
    Ref* ref = object;
    if (ref) ref->retain();
    if (m_pRef) m_pRef->release();
    m_pObject = object;
    m_pRef = ref;
  }

private:
  T* m_pObject = nullptr;
  Ref* m_pRef = nullptr;
};

}  // namespace eng

namespace eng {
// The demangled dynamic class of obj with "eng::" removed ("SpriteNode", "CSetLayer").
std::string classNameOf(const void* obj, const std::type_info& type);
template <class T>
std::string classNameOf(const T* obj) {
  return obj ? classNameOf(static_cast<const void*>(obj), typeid(*obj)) : std::string("null");
}
}  // namespace eng
