#pragma once
// Named callbacks. A handler keeps a name (its identity, shown in dumps and matched by queries),
// a function and the receiver it calls, so that the owner can hold a reference on the receiver.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "eng/Ref.h"

namespace eng {

class Node;

template <class F>
struct Sel {
  F fn;
  const char* name;
};

// ENG_SEL(CLoadingLayer::cfUpdate) -> Sel<void (CLoadingLayer::*)(float)>{..., "CLoadingLayer::cfUpdate"}
#define ENG_SEL(f) ::eng::Sel<decltype(&f)>{&f, #f}

template <class... Args>
class Handler {
public:
  using Fn = std::function<void(Args...)>;

  Handler() = default;
  Handler(std::string name, Fn fn, Ref* receiver = nullptr)
      : m_strName(std::move(name)), m_fn(std::move(fn)), m_pReceiver(receiver) {}

  // A member function of r (r may be of a class derived from the method's class).
  template <class T, class C>
  static Handler bind(T* r, Sel<void (C::*)(Args...)> s) {
    static_assert(std::is_base_of<C, T>::value, "the receiver must have the method's class");
    if (!r || !s.fn) return {};
    C* obj = r;
    auto method = s.fn;
    return Handler(s.name ? s.name : "", [obj, method](Args... a) { (obj->*method)(a...); }, refOf(r));
  }
  // A static or free function.
  static Handler fn(Sel<void (*)(Args...)> s) {
    if (!s.fn) return {};
    auto f = s.fn;
    return Handler(s.name ? s.name : "", [f](Args... a) { f(a...); });
  }
  static Handler lambda(std::string name, Fn f) { return Handler(std::move(name), std::move(f)); }

  explicit operator bool() const { return static_cast<bool>(m_fn); }
  const std::string& name() const { return m_strName; }
  Ref* receiver() const { return m_pReceiver; }
  void operator()(Args... a) const {
    if (m_fn) m_fn(a...);
  }

private:
  template <class T>
  static Ref* refOf(T* r) {
    if constexpr (std::is_base_of<Ref, T>::value) {
      return static_cast<Ref*>(r);
    } else {
      return nullptr;
    }
  }

  std::string m_strName;
  Fn m_fn;
  Ref* m_pReceiver = nullptr;
};

using TimerHandler = Handler<float>;           // void(float elapsed); receiver retained by the entry
using MenuHandler = Handler<Ref*>;             // void(Ref* sender); receiver not retained
using CallHandler = Handler<>;                 // void(); retained by its action
using CallNHandler = Handler<Node*>;           // void(Node* target); retained by its action
using TextureHandler = Handler<Ref*>;          // void(Ref* texture); retained until delivered
using ControlHandler = Handler<Ref*, unsigned>;  // control events; the engine never makes them

// "By callback name": the whole name, or the text after its last "::".
bool callbackNameMatches(const std::string& fullName, const std::string& wanted);
// The text after the last "::" (the method's own name).
std::string methodName(const std::string& fullName);

}  // namespace eng
