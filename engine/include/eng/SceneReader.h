#pragma once
// The scene-file reader: builds a node tree from a scene file through a registry of loaders,
// hands named nodes and button callbacks to the screen's hooks, and runs named timelines.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Node.h"
#include "eng/Selector.h"

namespace Json {
class Value;
}

namespace eng {

class SceneReader;
class TimelineManager;

// ---- the three hooks (the game's names) ----

class MemberAssigner {
public:
  virtual ~MemberAssigner() = default;
  virtual bool onAssignCCBMemberVariable(Ref* target, const char* memberName, Node* node) = 0;
};

class SelectorResolver {
public:
  virtual ~SelectorResolver() = default;
  virtual MenuHandler onResolveCCBCCMenuItemSelector(Ref* target, const char* selectorName) = 0;
  // The engine has no control nodes: the reader never asks this one.
  virtual ControlHandler onResolveCCBCCControlSelector(Ref* target, const char* selectorName) {
    (void)target;
    (void)selectorName;
    return {};
  }
};

class NodeLoader;

class NodeLoadedListener {
public:
  virtual ~NodeLoadedListener() = default;
  virtual void onNodeLoaded(Node* node, NodeLoader* loader) = 0;
};

// ---- loaders and the registry ----

class NodeLoader : public Ref {
public:
  virtual Node* createNode(Node* parent, SceneReader* reader) = 0;
};

// The base of the game's screen loaders; by itself it makes a plain layer.
class LayerLoader : public NodeLoader {
public:
  static LayerLoader* loader();
  Node* createNode(Node* parent, SceneReader* reader) override;
};

class NodeLoaderLibrary : public Ref {
public:
  // A fresh registry holding the default loader of every node kind.
  static NodeLoaderLibrary* create();
  ~NodeLoaderLibrary() override;
  void registerLoader(const std::string& className, NodeLoader* loader);  // retains; replaces
  NodeLoader* loaderFor(const std::string& className) const;

private:
  NodeLoaderLibrary() = default;
  std::map<std::string, NodeLoader*> m_mapLoaders;
};

// ---- the reader ----

struct Unbound {
  std::string file;
  std::string nodePath;    // such as "root/children[2]"
  std::string what;        // "member" or "callback"
  std::string targetClass;
  std::string name;
};

class SceneReader : public Ref {
public:
  explicit SceneReader(NodeLoaderLibrary* lib, MemberAssigner* a = nullptr, SelectorResolver* r = nullptr,
                       NodeLoadedListener* l = nullptr);
  ~SceneReader() override;

  // The root (autoreleased), or null with a log line; on failure no hook has been called.
  Node* read(const std::string& path, Ref* owner = nullptr);
  TimelineManager* timelineManager() const { return m_pTimelines; }  // of the last read root
  const std::vector<Unbound>& unbound() const { return m_vecUnbound; }
  const std::string& lastError() const { return m_strError; }
  NodeLoaderLibrary* library() const { return m_pLibrary; }
  Ref* owner() const { return m_pOwner; }

  struct Doc;
  struct Built;
  struct Ctx;

private:
  bool fail(const std::string& message);
  std::shared_ptr<Doc> load(const std::string& path, std::vector<std::string>& chain);
  bool checkDoc(Doc& doc, std::vector<std::string>& chain);
  bool checkNode(Doc& doc, const Json::Value& v, const std::string& nodePath, std::vector<std::string>& chain);
  bool checkTimelines(Doc& doc);
  bool countNodes(Doc& doc, uint64_t count, const std::string& where);
  Node* buildFile(const Doc& doc, Node* parent, Built& out);
  Node* buildNode(const Doc& doc, const Json::Value& v, const std::string& nodePath, Node* parent, Ctx ctx,
                  Built& out, int* z);
  void bindAll(const Built& b);
  void loadedAll(const Built& b);
  void attachTimelines(const Built& b);

  NodeLoaderLibrary* m_pLibrary;
  MemberAssigner* m_pAssigner;
  SelectorResolver* m_pResolver;
  NodeLoadedListener* m_pListener;
  Ref* m_pOwner = nullptr;
  TimelineManager* m_pTimelines = nullptr;  // retained
  std::vector<Unbound> m_vecUnbound;
  std::map<std::string, std::shared_ptr<Doc>> m_mapDocs;  // by full path, for one read
  std::string m_strError;
};

// ---- helpers for the hooks ----

// The handler among sels whose method name equals name, bound to self; none when target is not
// self or no entry matches. sels is any list of Sel<void (C::*)(Ref*)>.
template <class T, class TSels>
MenuHandler resolveMenuIn(T* self, Ref* target, const char* name, const TSels& sels) {
  if (!name || static_cast<Ref*>(self) != target) return {};
  for (const auto& s : sels) {
    if (s.name && methodName(s.name) == name) return MenuHandler::bind(self, s);
  }
  return {};
}
template <class T, class C>
MenuHandler resolveMenu(T* self, Ref* target, const char* name, std::initializer_list<Sel<void (C::*)(Ref*)>> sels) {
  return resolveMenuIn(self, target, name, sels);
}

// Binds the first member whose name matches, with a checked cast to the member's type; members
// are Retained, so what the binding retained goes with its owner:
//   eng::Retained<eng::Menu> m_pMenu;
//   eng::MemberBinder b(this, target, name, node);
//   b.bind("m_pMenu", m_pMenu, __LINE__);
class MemberBinder {
public:
  template <class T>
  MemberBinder(T* self, Ref* target, const char* name, Node* node)
      : m_bForSelf(static_cast<Ref*>(self) == target), m_strName(name ? name : ""), m_pNode(node) {}

  // The member keeps the node retained (the previous one released) and releases it when it goes.
  template <class M>
  bool bind(const char* memberName, Retained<M>& member, int line) {
    M* value = match<M>(memberName, line);
    if (!value) return false;
    member = value;
    m_bBound = true;
    return true;
  }

  bool matched() const { return m_bMatched; }
  bool bound() const { return m_bBound; }
  bool wrongKind() const { return m_bWrongKind; }
  int line() const { return m_iLine; }
  const std::string& name() const { return m_strName; }

private:
  // The node as an M when the name is the member's; null otherwise, with the wrong kind noted.
  template <class M>
  M* match(const char* memberName, int line) {
    if (m_bMatched || !m_bForSelf || m_strName != memberName) return nullptr;
    m_bMatched = true;
    m_iLine = line;
    M* value = dynamic_cast<M*>(m_pNode);
    if (!value) m_bWrongKind = true;
    return value;
  }

  bool m_bForSelf;
  std::string m_strName;
  Node* m_pNode;
  bool m_bMatched = false;
  bool m_bBound = false;
  bool m_bWrongKind = false;
  int m_iLine = 0;
};

}  // namespace eng
