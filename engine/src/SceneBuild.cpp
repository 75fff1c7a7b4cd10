// The scene reader's second half: building the checked document, binding members and callbacks,
// the node-loaded hooks and the timelines.
#include "SceneReaderInternal.h"
#include "eng/FrameCache.h"
#include "eng/Label.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/Menu.h"
#include "eng/NinePatch.h"
#include "eng/ProgressBar.h"
#include "eng/SpriteNode.h"
#include "eng/Timeline.h"

namespace eng {
namespace {

Point vec2(const Json::Value& v) { return {static_cast<float>(v[0].asDouble()), static_cast<float>(v[1].asDouble())}; }
Size size2(const Json::Value& v) { return {static_cast<float>(v[0].asDouble()), static_cast<float>(v[1].asDouble())}; }
float f(const Json::Value& v) { return static_cast<float>(v.asDouble()); }

// Any other word, an unknown one included, gives left.
TextHAlignment hAlign(const std::string& s) {
  return s == "center" ? TextHAlignment::Center : s == "right" ? TextHAlignment::Right : TextHAlignment::Left;
}
// Any other word gives top.
TextVAlignment vAlign(const std::string& s) {
  return s == "center" ? TextVAlignment::Center : s == "bottom" ? TextVAlignment::Bottom : TextVAlignment::Top;
}

// Loads the sheet first when a frame it should hold is not in the cache yet.
void needFrame(const std::string& frame, const Json::Value& v) {
  // Without a sheet entry nothing is loaded, and the frame has to be in the cache already.
  if (v.isMember("sheet") && !FrameCache::get()->hasFrame(frame)) FrameCache::get()->addSheet(v["sheet"].asString());
}

// The picture is a frame name, or an object with a file or a frame, where the file wins. The sheet
// is looked up in owner, the description of the item around it, not in the picture's own object.
SpriteNode* picture(const Json::Value& v, const Json::Value& owner) {
  std::string frame = v.isString() ? v.asString() : v["frame"].asString();
  if (v.isObject() && v.isMember("file")) return SpriteNode::createWithFile(v["file"].asString());
  needFrame(frame, owner);
  return SpriteNode::createWithFrameName(frame);
}

// The kind's own class: a created node must be one.
bool isOfKind(Node* n, const std::string& kind) {
  // dynamic_cast lets subclasses through, so a custom class may stand in for its kind. An unknown
  // kind gives false, which makes buildNode fail.
  if (kind == "Node") return true;
  if (kind == "Layer") return dynamic_cast<Layer*>(n);
  if (kind == "ColorLayer") return dynamic_cast<ColorLayer*>(n);
  if (kind == "Sprite") return dynamic_cast<SpriteNode*>(n);
  if (kind == "NinePatch") return dynamic_cast<NinePatch*>(n);
  if (kind == "Label") return dynamic_cast<Label*>(n);
  if (kind == "BitmapLabel") return dynamic_cast<BitmapLabel*>(n);
  if (kind == "Menu") return dynamic_cast<Menu*>(n);
  if (kind == "MenuItemImage") return dynamic_cast<MenuItemPicture*>(n);
  if (kind == "ProgressBar") return dynamic_cast<ProgressBar*>(n);
  return false;
}

void applySprite(SpriteNode* s, const Json::Value& v) {
  if (v.isMember("frame")) {
    needFrame(v["frame"].asString(), v);
    // A frame the cache does not have leaves the sprite's picture as it was.
    if (PictureFrame* pf = FrameCache::get()->frame(v["frame"].asString())) s->setDisplayFrame(pf);
  } else if (v.isMember("file")) {
    s->setPictureFile(v["file"].asString());
  }
  if (v.isMember("flipX")) s->setFlipX(v["flipX"].asBool());
  if (v.isMember("flipY")) s->setFlipY(v["flipY"].asBool());
}

void applyNinePatch(NinePatch* n, const Json::Value& v) {
  // The file wins over the frame here, the reverse of applySprite.
  if (v.isMember("file")) {
    n->setPictureFile(v["file"].asString());
  } else if (v.isMember("frame")) {
    needFrame(v["frame"].asString(), v);
    n->setPictureFrame(v["frame"].asString());
  }
  if (v.isMember("preferredSize")) n->setPreferredSize(size2(v["preferredSize"]));
  if (v.isMember("insets")) {
    const Json::Value& r = v["insets"];
    n->setCapInsets(Rect(f(r[0]), f(r[1]), f(r[2]), f(r[3])));
  }
}

void applyLabel(Label* l, const Json::Value& v) {
  if (v.isMember("font")) l->setFontName(v["font"].asString());
  if (v.isMember("fontSize")) l->setFontSize(f(v["fontSize"]));
  if (v.isMember("dimensions")) l->setDimensions(size2(v["dimensions"]));
  if (v.isMember("hAlign")) l->setHorizontalAlignment(hAlign(v["hAlign"].asString()));
  if (v.isMember("vAlign")) l->setVerticalAlignment(vAlign(v["vAlign"].asString()));
  if (v.isMember("text")) l->setString(v["text"].asString());
}

void applyBitmapLabel(BitmapLabel* b, const Json::Value& v) {
  // setFont takes all three values at once, so missing ones are filled in from the label. A
  // description with just a width keeps the font and the alignment.
  if (v.isMember("fnt") || v.isMember("width") || v.isMember("align")) {
    b->setFont(v.get("fnt", b->fntFile()).asString(), v.isMember("width") ? f(v["width"]) : b->width(),
               v.isMember("align") ? hAlign(v["align"].asString()) : b->alignment());
  }
  if (v.isMember("text")) b->setString(v["text"].asString());
}

void applyItem(MenuItemPicture* m, const Json::Value& v) {
  if (v.isMember("normal")) m->setNormalImage(picture(v["normal"], v));
  if (v.isMember("selected")) m->setSelectedImage(picture(v["selected"], v));
  if (v.isMember("disabled")) m->setDisabledImage(picture(v["disabled"], v));
  if (v.isMember("enabled")) m->setEnabled(v["enabled"].asBool());
  // Just the name is noted here. bindAll looks for the handler later and sets the name again
  // together with the outcome.
  if (v.isMember("callback")) m->setDeclaredCallback(bindingOf(v["callback"]).name, false);
}

void applyProgress(ProgressBar* p, const Json::Value& v) {
  if (v.isMember("frame")) {
    needFrame(v["frame"].asString(), v);
    p->setSprite(SpriteNode::createWithFrameName(v["frame"].asString()));
  } else if (v.isMember("file")) {
    p->setSprite(SpriteNode::createWithFile(v["file"].asString()));
  }
  // Any type other than bar gives a radial one.
  if (v.isMember("type")) p->setType(v["type"].asString() == "bar" ? ProgressType::Bar : ProgressType::Radial);
  if (v.isMember("midpoint")) p->setMidpoint(vec2(v["midpoint"]));
  if (v.isMember("rate")) p->setBarChangeRate(vec2(v["rate"]));
  if (v.isMember("percent")) p->setPercentage(f(v["percent"]));
}

// Goes by the real class of the node, not by its kind, and the tests do not exclude each other. A
// Menu is also a Layer, so it takes the touch and keypad settings as well as its own.
void applyKind(Node* n, const Json::Value& v) {
  if (auto* l = dynamic_cast<Layer*>(n)) {
    if (v.isMember("touchEnabled")) l->setTouchEnabled(v["touchEnabled"].asBool());
    if (v.isMember("keypadEnabled")) l->setKeypadEnabled(v["keypadEnabled"].asBool());
  }
  if (auto* m = dynamic_cast<Menu*>(n)) {
    if (v.isMember("enabled")) m->setEnabled(v["enabled"].asBool());
  }
  if (auto* s = dynamic_cast<SpriteNode*>(n)) applySprite(s, v);
  if (auto* p = dynamic_cast<NinePatch*>(n)) applyNinePatch(p, v);
  if (auto* l = dynamic_cast<Label*>(n)) applyLabel(l, v);
  if (auto* b = dynamic_cast<BitmapLabel*>(n)) applyBitmapLabel(b, v);
  if (auto* m = dynamic_cast<MenuItemPicture*>(n)) applyItem(m, v);
  if (auto* p = dynamic_cast<ProgressBar*>(n)) applyProgress(p, v);
}

// The common properties, in the order of the file format's table (the z-order is used on add).
void applyCommon(Node* n, const Json::Value& v, const std::string& file) {
  n->setSourceFile(file);
  if (v.isMember("id")) n->setFileId(v["id"].asString());
  if (v.isMember("member")) n->setMemberName(bindingOf(v["member"]).name);
  if (v.isMember("pos")) n->setPosition(vec2(v["pos"]));
  if (v.isMember("anchor")) n->setAnchorPoint(vec2(v["anchor"]));
  // buildNode calls this after applyKind, so a size given here replaces the one a menu item or
  // progress bar took from its picture.
  if (v.isMember("size")) n->setContentSize(size2(v["size"]));
  if (v.isMember("scale")) {
    const Json::Value& s = v["scale"];
    // An array gives x and y separately; a plain number applies to both.
    if (s.isArray()) {
      n->setScaleX(f(s[0]));
      n->setScaleY(f(s[1]));
    } else {
      n->setScale(f(s));
    }
  }
  if (v.isMember("rotation")) n->setRotation(f(v["rotation"]));
  if (v.isMember("visible")) n->setVisible(v["visible"].asBool());
  if (v.isMember("tag")) n->setTag(v["tag"].asInt());
  if (v.isMember("color")) {
    const Json::Value& c = v["color"];
    // Clamped before the cast, which would wrap: 300 gives 255 instead of 44, and -5 gives 0.
    auto byte = [](const Json::Value& x) { return static_cast<uint8_t>(std::min(255, std::max(0, x.asInt()))); };
    n->setColor(Color3B(byte(c[0]), byte(c[1]), byte(c[2])));
  }
  if (v.isMember("opacity")) n->setOpacity(static_cast<uint8_t>(v["opacity"].asInt()));
}

}  // namespace

// Builds one document, and is entered again from buildNode for each SubFile. The entry in
// out.files is made before any node, so an including file comes before the files it includes. It
// is reached by index, because the vector grows while the nodes are built.
Node* SceneReader::buildFile(const Doc& doc, Node* parent, Built& out) {
  // Starts empty, so inside a sub-file the custom classes of the including file are not binding
  // targets.
  Ctx ctx;
  ctx.fileIndex = out.files.size();
  out.files.push_back(FileTimelines{nullptr, &doc, {}});
  // Only fills the parameter. For a sub-file, buildNode reads the root's z from the document
  // itself.
  int z = 0;
  Node* root = buildNode(doc, doc.json["root"], "root", parent, ctx, out, &z);
  if (root) out.files[ctx.fileIndex].root = root;
  return root;
}

// Builds the node for v and then its children, depth first, and returns null as soon as one of
// them fails. ctx is passed by value, so what one branch sets does not reach its siblings. The
// z-order goes back through z because the caller does the adding.
Node* SceneReader::buildNode(const Doc& doc, const Json::Value& v, const std::string& path, Node* parent, Ctx ctx,
                             Built& out, int* z) {
  const std::string kind = v["kind"].asString();
  *z = v.get("z", 0).asInt();
  if (kind == "SubFile") {
    // The place is taken before the sub-file is built, so the including file's bindings run before
    // those inside it. The node is filled in afterwards, by index, as the vector may have moved.
    size_t slot = out.binds.size();
    out.binds.push_back(BindItem{nullptr, &v, &doc, path, ctx.fileRoot, ctx.nearestCustom ? ctx.nearestCustom : ctx.fileRoot});
    // The key is the address of this JSON value, so a copy of it would not be found.
    auto sub = doc.subDocs.find(&v);
    Node* root = sub == doc.subDocs.end() ? nullptr : buildFile(*sub->second, parent, out);
    if (!root) return nullptr;
    int innerZ = sub->second->json["root"].get("z", 0).asInt();
    // A z on the SubFile entry wins. Without one the sub-file's root decides: a 5 there means that
    // the child is added at 5.
    if (!v.isMember("z")) *z = innerZ;
    applyCommon(root, v, root->sourceFile());  // after the root's own: the including file wins
    out.binds[slot].node = root;
    // The same node is listed under this file's ids too, so the including file's timelines can be
    // given it by its outer id.
    if (v.isMember("id")) out.files[ctx.fileIndex].ids[v["id"].asString()] = root;
    return root;
  }
  bool custom = v.isMember("class");
  // A custom class is looked up by its own name, but the result still has to match the declared
  // kind.
  NodeLoader* loader = m_pLibrary->loaderFor(custom ? v["class"].asString() : kind);
  Node* n = loader ? loader->createNode(parent, this) : nullptr;
  if (!n || !isOfKind(n, kind)) {
    fail(doc.file + ": " + path + ": the loader for '" + v.get("class", kind).asString() + "' made " +
         (n ? "a " + n->className() + ", not a " + kind : std::string("nothing")));
    return nullptr;
  }
  // The first node built in a file becomes its root, and the descendants receive it through inner.
  // If the outermost root is itself a SubFile, out.root is set while the inner file is built, and
  // it is the same node that read returns.
  if (!ctx.fileRoot) {
    ctx.fileRoot = n;
    if (!out.root) {
      out.root = n;
      out.rootLoader = loader;
    }
  }
  applyKind(n, v);
  applyCommon(n, v, doc.file);
  if (v.isMember("id")) out.files[ctx.fileIndex].ids[v["id"].asString()] = n;
  // Recorded before the children, so bindings run from the parent downwards.
  out.binds.push_back(BindItem{n, &v, &doc, path, ctx.fileRoot, ctx.nearestCustom ? ctx.nearestCustom : ctx.fileRoot});
  Ctx inner = ctx;
  // Descendants bind to this node by default. Its own entry above still uses the custom node
  // around it, or the file root if there is none.
  if (custom) inner.nearestCustom = n;
  // A missing key reads as a null value of size 0, so the loop does not run.
  const Json::Value& kids = v["children"];
  for (Json::ArrayIndex i = 0; i < kids.size(); ++i) {
    int childZ = 0;
    Node* c = buildNode(doc, kids[i], path + "/children[" + std::to_string(i) + "]", n, inner, out, &childZ);
    if (!c) return nullptr;
    // The child's own subtree is complete by now. Its tag is passed along so that the one set by
    // applyCommon stays.
    n->addChild(c, childZ, c->getTag());
  }
  // Recorded after the children, so the loaded hooks run from the inside out: for a custom A that
  // holds a custom B, B comes first.
  if (custom) out.loaded.emplace_back(n, loader);
  return n;
}

// Loads the documents, builds the whole tree, and only then binds, calls the hooks and attaches
// the timelines. A hook therefore finds the tree complete and its members already assigned. The
// error, the unbound list and the timelines of an earlier read are dropped at the start.
Node* SceneReader::read(const std::string& path, Ref* owner) {
  m_strError.clear();
  m_vecUnbound.clear();
  m_mapDocs.clear();
  if (m_pTimelines) {
    m_pTimelines->release();
    m_pTimelines = nullptr;
  }
  if (!m_pLibrary) {
    fail(path + ": no loader library");
    return nullptr;
  }
  std::vector<std::string> chain;
  std::shared_ptr<Doc> doc = load(path, chain);
  if (!doc) return nullptr;
  m_pOwner = owner;
  // Binding and the hooks run outside code that may drop the last reference to the reader or the
  // owner.
  RefGuard holdSelf(this);
  RefGuard holdOwner(owner);
  Built built;
  Node* root = buildFile(*doc, nullptr, built);
  if (!root) {
    m_mapDocs.clear();
    m_pOwner = nullptr;
    return nullptr;  // what was built dies with the autorelease pool; no hook was called
  }
  RefGuard holdRoot(root);
  // built holds plain pointers into the documents, so m_mapDocs is emptied only after the last of
  // these three steps.
  bindAll(built);
  loadedAll(built);
  attachTimelines(built);
  m_mapDocs.clear();
  m_pOwner = nullptr;
  return root;
}

void SceneReader::bindAll(const Built& b) {
  for (const BindItem& item : b.binds) {
    const Json::Value& v = *item.desc;
    RefGuard holdNode(item.node);
    for (const char* key : {"member", "callback"}) {
      if (!v.isMember(key)) continue;
      BindingSpec spec = bindingOf(v[key]);
      // "root" means the root of the file in which the binding is written. Any value other than
      // "owner" and "root" goes to the nearest custom node.
      Ref* target = spec.target == "owner" ? m_pOwner : spec.target == "root" ? item.fileRoot : item.classTarget;
      RefGuard holdTarget(target);
      bool member = key[0] == 'm';
      bool done = false;
      auto* menuItem = dynamic_cast<MenuItem*>(item.node);
      if (member) {
        // The target gets the first chance; the reader's own assigner is asked only when it
        // declines or is no assigner. Callbacks below follow the same order.
        if (auto* a = dynamic_cast<MemberAssigner*>(target)) done = a->onAssignCCBMemberVariable(target, spec.name.c_str(), item.node);
        if (!done && m_pAssigner) done = m_pAssigner->onAssignCCBMemberVariable(target, spec.name.c_str(), item.node);
        item.node->setMemberUnbound(!done);
      } else if (menuItem) {
        MenuHandler h;
        if (auto* r = dynamic_cast<SelectorResolver*>(target)) h = r->onResolveCCBCCMenuItemSelector(target, spec.name.c_str());
        if (!h && m_pResolver) h = m_pResolver->onResolveCCBCCMenuItemSelector(target, spec.name.c_str());
        done = static_cast<bool>(h);
        if (done) menuItem->setCallback(h);
        // Set in both cases, so an item without a handler can still tell which name was wanted.
        menuItem->setDeclaredCallback(spec.name, !done);
      }
      // A callback on a node that is not a menu item gets here with done still false, and so is
      // reported as well.
      if (done) continue;
      std::string targetClass = target ? classNameOf(target) : "none";
      log("SceneReader: %s: %s %s not %s (target %s)", item.doc->file.c_str(), member ? "member" : "callback",
          spec.name.c_str(), member ? "bound" : "resolved", targetClass.c_str());
      // A binding that fails does not fail the read; it is listed here until the next one.
      m_vecUnbound.push_back(Unbound{item.doc->file, item.nodePath, member ? "member" : "callback", targetClass, spec.name});
    }
  }
}

void SceneReader::loadedAll(const Built& b) {
  for (const auto& [node, loader] : b.loaded) {
    if (auto* l = dynamic_cast<NodeLoadedListener*>(node)) {
      RefGuard hold(node);
      l->onNodeLoaded(node, loader);
    }
  }
  // Comes after the nodes' own hooks, with the root of the whole tree.
  if (m_pListener) m_pListener->onNodeLoaded(b.root, b.rootLoader);
}

void SceneReader::attachTimelines(const Built& b) {
  // Stands in for files without timelines, so that they get a manager too.
  static const Json::Value kNone(Json::objectValue);
  for (const FileTimelines& f : b.files) {
    if (!f.root) continue;
    const Json::Value& all = f.doc->json.isMember("timelines") ? f.doc->json["timelines"] : kNone;
    TimelineManager* tm = TimelineManager::attach(f.root, all, f.ids);
    // The reader keeps a reference just to a manager attached to the root of the whole tree.
    if (f.root == b.root) assignRetained(m_pTimelines, tm);
    if (f.doc->json.isMember("autoPlay")) tm->runTimeline(f.doc->json["autoPlay"].asString());
  }
}

}  // namespace eng
