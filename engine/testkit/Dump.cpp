/*
 * Turns a node tree into text, one line per node. dump walks the children through dumpInto, and
 * dumpLine builds each line out of fields joined by add; pictureField, stateFields and
 * runtimeFields append what depends on the node's kind or on the running engine. Class, position
 * and size are in each line built by dumpLine; the other fields appear only when they differ from
 * a default or apply to the node, which keeps the lines short.
 */
#include "Dump.h"

#include <cstdio>

#include "Query.h"
#include "eng/Action.h"
#include "eng/Director.h"
#include "eng/EditBox.h"
#include "eng/Label.h"
#include "eng/Menu.h"
#include "eng/NinePatch.h"
#include "eng/ProgressBar.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"
#include "eng/Shader.h"
#include "eng/SpriteNode.h"
#include "eng/TableView.h"

namespace eng {
namespace test {
namespace {

// %g gives up to six significant digits without trailing zeros: 0.5 stays 0.5, 1234567 becomes
// 1.23457e+06.
std::string num(float v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

std::string pair(float a, float b, const char* sep) { return num(a) + sep + num(b); }

// The anchor a node kind starts with.
Point defaultAnchor(const Node* n) {
  // Must agree with the anchors the nodes are built with, or else dumpLine would print an anchor
  // field for untouched nodes. Subclasses of these kinds match too.
  if (dynamic_cast<const SpriteNode*>(n) || dynamic_cast<const NinePatch*>(n) || dynamic_cast<const Label*>(n) ||
      dynamic_cast<const BitmapLabel*>(n) || dynamic_cast<const MenuItem*>(n) ||
      dynamic_cast<const ProgressBar*>(n) || dynamic_cast<const EditBox*>(n))
    return {0.5f, 0.5f};
  return {0, 0};
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A raw newline would split the node's line in two. Quotes and backslashes pass unchanged, so
    // the text cannot be turned back without doubt.
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

void add(std::string& line, const std::string& field) {
  if (!line.empty()) line += ' ';
  line += field;
}

void pictureField(std::string& line, const Node* n) {
  std::string frame, file;
  bool placeholder = false;
  if (auto* s = dynamic_cast<const SpriteNode*>(n)) {
    frame = s->displayFrameName();
    file = s->fileName();
    placeholder = s->isPlaceholder();
  } else if (auto* p = dynamic_cast<const NinePatch*>(n)) {
    frame = p->frameName();
    file = p->file();
    placeholder = p->isPlaceholder();
  } else {
    return;
  }
  std::string mark = placeholder ? "(placeholder)" : "";
  // The frame name wins over the file; with neither, nothing is written, not even the placeholder
  // mark.
  if (!frame.empty()) {
    add(line, "frame=" + frame + mark);
  } else if (!file.empty()) {
    add(line, "file=" + file + mark);
  }
}

void stateFields(std::string& line, const Node* n) {
  // Separate casts rather than an else chain, since a node may match more than one kind and then
  // gets the fields of each.
  auto* item = dynamic_cast<const MenuItem*>(n);
  auto* menu = dynamic_cast<const Menu*>(n);
  auto* box = dynamic_cast<const EditBox*>(n);
  if ((item && !item->isEnabled()) || (menu && !menu->isEnabled()) || (box && !box->isEnabled())) add(line, "disabled");
  if (item && item->isSelected()) add(line, "selected");
  if (auto* l = dynamic_cast<const Layer*>(n)) {
    if (l->isTouchEnabled()) add(line, "touch");
  }
  if (auto* t = dynamic_cast<const MenuItemToggle*>(n)) add(line, "index=" + std::to_string(t->selectedIndex()));
  if (auto* p = dynamic_cast<const ProgressBar*>(n)) add(line, "percent=" + num(p->percentage()));
  if (auto* s = dynamic_cast<const ScrollView*>(n)) {
    Point o = s->getContentOffset();
    Size c = s->getContentSize();
    add(line, "offset=" + pair(o.x, o.y, ",") + " content=" + pair(c.width, c.height, "x"));
  }
  if (auto* t = dynamic_cast<const TableView*>(n)) add(line, "cells=" + std::to_string(t->cellCount()));
  // A node drawn with a shader program of its own (the engine's standard ones are never set).
  if (n->shaderProgram()) add(line, n->shaderProgram()->isLinked() ? "shader" : "shader(unlinked)");
}

void runtimeFields(std::string& line, const Node* n) {
  Director* d = Director::existing();
  // Without a director there is no scheduler to ask, so both fields are left out.
  if (!d) return;
  size_t actions = n->numberOfRunningActions();
  if (actions) add(line, "actions=" + std::to_string(actions));
  std::vector<TimerInfo> timers = d->scheduler()->entries(const_cast<Node*>(n));
  if (timers.empty()) return;
  std::string names;
  for (const TimerInfo& t : timers) names += (names.empty() ? "" : ",") + t.name;
  add(line, "timers=" + names);
}

void dumpInto(const Node* n, int depth, std::string& out) {
  out += std::string(static_cast<size_t>(depth) * 2, ' ') + dumpLine(n) + "\n";
  for (const Node* c : n->getChildren()) dumpInto(c, depth + 1, out);
}

}  // namespace

std::string dumpLine(const Node* n) {
  // A plain node might give: Node #3 z=1 @10,20 64x32 scale=2 hidden. The order of the calls is
  // the order of the fields. n must not be null.
  std::string line = n->className();
  if (n->getTag() != Node::kNoTag) add(line, "#" + std::to_string(n->getTag()));
  if (n->getZOrder() != 0) add(line, "z=" + std::to_string(n->getZOrder()));
  add(line, "@" + pair(n->getPositionX(), n->getPositionY(), ","));
  auto* scroll = dynamic_cast<const ScrollView*>(n);
  // For a scroll view the visible size is meant here; its content size is added by stateFields
  // under content=.
  Size s = scroll ? scroll->viewSize() : n->getContentSize();
  add(line, pair(s.width, s.height, "x"));
  Point a = n->getAnchorPoint();
  if (a != defaultAnchor(n)) add(line, "anchor=" + pair(a.x, a.y, ","));
  if (n->getScaleX() != 1 || n->getScaleY() != 1) {
    add(line, n->getScaleX() == n->getScaleY() ? "scale=" + num(n->getScaleX())
                                               : "scale=" + pair(n->getScaleX(), n->getScaleY(), ","));
  }
  if (n->getRotation() != 0) add(line, "rot=" + num(n->getRotation()));
  if (!n->isVisible()) add(line, "hidden");
  if (!n->memberName().empty()) add(line, "member=" + n->memberName() + (n->isMemberUnbound() ? "(unbound)" : ""));
  if (auto* item = dynamic_cast<const MenuItem*>(n)) {
    std::string cb = item->callbackName();
    if (!cb.empty()) add(line, "cb=" + cb + (item->isCallbackUnresolved() ? "(unresolved)" : ""));
  }
  std::string text;
  // Asked before nodeText, so that an edit box shows its displayText, and shows it even when
  // empty.
  if (auto* box = dynamic_cast<const EditBox*>(n)) {
    add(line, "text=\"" + escaped(box->displayText()) + "\"");
  } else if (nodeText(n, &text)) {
    add(line, "text=\"" + escaped(text) + "\"");
  }
  pictureField(line, n);
  stateFields(line, n);
  runtimeFields(line, n);
  return line;
}

std::string dump(const Node* root) {
  if (!root) return "";
  std::string out;
  if (dynamic_cast<const Scene*>(root)) {
    // A scene's line is its class alone: its place and size are the window's.
    Director* d = Director::existing();
    bool fading = d && root == d->runningScene() && d->isInTransition();
    out = root->className() + (fading ? " [transition]" : "") + "\n";
    // The children start at depth 1, so they are indented under the scene's line, which dumpInto
    // did not write.
    for (const Node* c : root->getChildren()) dumpInto(c, 1, out);
    return out;
  }
  dumpInto(root, 0, out);
  return out;
}

}  // namespace test
}  // namespace eng
