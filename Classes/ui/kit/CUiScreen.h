#pragma once
// The base of every screen read from a scene file. It answers the reader's three hooks from what
// the screen lists, so that a screen is its members, its callbacks and its continuations:
//
//   class CSetLayer : public CUiScreen<CSetLayer>, public IMenuSwitch {
//   public:
//     void bindMembers(eng::MemberBinder& b);   // b.bind("m_pMenu", m_pMenu, __LINE__); ...
//     static Callbacks callbacks();             // {ENG_SEL(CSetLayer::musicCallback), ...}
//     void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;  // when it has work
//     ...
//   private:
//     eng::Retained<eng::Menu> m_pMenu;        // retained by the binding, released with the screen
//   };
//   class CSetLayerLoader : public CUiLoader<CSetLayerLoader, CSetLayer> {};
//
// A member of the wrong kind shows the "Assert error" box naming "Classes/ui/<screen>" (or the
// screen's own SOURCE), the hook and the line of its binding, and the screen is not opened. A
// screen that declares `static constexpr bool REFUSES_WRONG_MEMBERS = true;` logs one line
// instead of the box. Either way isWellFormed() is false and the openers of CUiKit do not give the
// screen (a caller of CUiTools::readNode asks isWellFormed() itself). A name the lists do not bind
// goes to bindUnlisted(name, node), which a screen may answer (a placeholder node it only reads a
// position from). A feature screen opened by class name adds its loader to the registry in
// CUiScreens.cpp, one line.
#include <string>
#include <type_traits>
#include <vector>

#include "CUiTools.h"

template <class TSelf>
class CUiScreen : public eng::Layer,
                  public eng::SelectorResolver,
                  public eng::MemberAssigner,
                  public eng::NodeLoadedListener,
                  public IWellFormed {
public:
  using Callbacks = std::vector<eng::Sel<void (TSelf::*)(eng::Ref*)>>;

  // Construct, init, autorelease; null when init fails.
  static TSelf* create() { return CUiTools::createNode<TSelf>(); }

  // The screen's buttons: the callbacks it lists; a callback left out is never called.
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override {
    return eng::resolveMenuIn(self(), target, name, TSelf::callbacks());
  }
  // The screen's members, by the bindings it lists.
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override {
    eng::MemberBinder binder(self(), target, name, node);
    self()->bindMembers(binder);
    if (!binder.matched()) return target == this && name && node && self()->bindUnlisted(name, node);
    if (binder.wrongKind()) m_bBadMember = true;
    if (binder.wrongKind() && refusesWrongMembers()) {
      CUiTools::logWrongMember(eng::classNameOf(self()), binder, node);
      return true;
    }
    return CUiTools::finishBinding(binder, source().c_str(), "onAssignCCBMemberVariable");
  }
  // False once a member was bound to a node of another kind: the screen would run on a null
  // member, so the openers of CUiKit do not open it.
  bool isWellFormed() const override { return !m_bBadMember; }
  void onNodeLoaded(eng::Node*, eng::NodeLoader*) override {}

  // What a screen without buttons or without named members lists.
  static Callbacks callbacks() { return {}; }
  void bindMembers(eng::MemberBinder&) {}
  bool bindUnlisted(const char*, eng::Node*) { return false; }

protected:
  // A part the screen cannot do without is missing or malformed: its openers do not open it.
  void markMalformed() { m_bBadMember = true; }

private:
  bool m_bBadMember = false;

  template <class T, class = void>
  struct Refuses : std::false_type {};
  template <class T>
  struct Refuses<T, std::void_t<decltype(T::REFUSES_WRONG_MEMBERS)>> : std::bool_constant<T::REFUSES_WRONG_MEMBERS> {};
  static constexpr bool refusesWrongMembers() { return Refuses<TSelf>::value; }

  template <class T, class = void>
  struct HasSource : std::false_type {};
  template <class T>
  struct HasSource<T, std::void_t<decltype(T::SOURCE)>> : std::true_type {};

  TSelf* self() { return static_cast<TSelf*>(this); }
  std::string source() {
    if constexpr (HasSource<TSelf>::value) {
      return TSelf::SOURCE;
    } else {
      return "Classes/ui/" + eng::classNameOf(self());
    }
  }
};
