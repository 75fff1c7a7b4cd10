/*
 * Finds nodes by walking the tree once for each step of a query. splitSteps cuts the query at " >
 * ", parseStep turns each piece into a key, a value and an optional index, and collect gathers the
 * matching nodes below a scope. queryAll narrows to a single scope between steps and reports an
 * ambiguous step as an error, while queryEvery carries all matches forward as scopes. queryOne
 * builds on queryAll and demands exactly one result.
 */
#include "Query.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "eng/EditBox.h"
#include "eng/FileUtils.h"
#include "eng/Label.h"
#include "eng/Menu.h"
#include "eng/Node.h"
#include "eng/Selector.h"

namespace eng {
namespace test {
namespace {

struct Step {
  std::string key, value;
  // -1 means that the step has no index.
  long index = -1;
};

bool parseStep(const std::string& text, Step* out, std::string* error) {
  // The first colon splits the step, so the value may hold more of them: "text:12:30" looks for
  // "12:30".
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) {
    *error = "bad query step '" + text + "' (key:value expected)";
    return false;
  }
  out->key = text.substr(0, colon);
  out->value = text.substr(colon + 1);
  if (!out->value.empty() && out->value.back() == ']') {
    size_t open = out->value.rfind('[');
    std::string digits = open == std::string::npos ? "" : out->value.substr(open + 1, out->value.size() - open - 2);
    // Brackets count as an index only when they hold one to eight digits, which fit a long of any
    // size; otherwise they stay part of the value. "text:OK[2]" gives the value "OK" and index 2,
    // while "text:[x]" looks for "[x]".
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 9) {
      out->index = std::strtol(digits.c_str(), nullptr, 10);
      out->value.erase(open);
    }
  }
  static const char* const keys[] = {"member", "cb", "tag", "class", "text", "id", "file"};
  for (const char* k : keys) {
    if (out->key == k) return true;
  }
  *error = "unknown query key '" + out->key + "'";
  return false;
}

bool isFileRoot(const Node* n, const std::string& file) {
  if (n->sourceFile().empty()) return false;
  // A node whose parent came from the same file is inside that file's tree, so only the topmost
  // node matches.
  if (n->getParent() && n->getParent()->sourceFile() == n->sourceFile()) return false;
  FileUtils* fu = FileUtils::get();
  // The names are compared as written first; resolving both lets different spellings of one file
  // match.
  return n->sourceFile() == file || fu->fullPath(n->sourceFile()) == fu->fullPath(file);
}

bool matches(const Node* n, const Step& s) {
  if (s.key == "member") return n->memberName() == s.value;
  if (s.key == "cb") {
    auto* item = dynamic_cast<const MenuItem*>(n);
    return item && callbackNameMatches(item->callbackName(), s.value);
  }
  if (s.key == "tag") {
    char* end = nullptr;
    long tag = std::strtol(s.value.c_str(), &end, 10);
    // The whole value must be a number, so "tag:10x" matches nothing.
    return !s.value.empty() && *end == '\0' && n->getTag() == tag;
  }
  if (s.key == "class") return n->className() == s.value;
  if (s.key == "text") {
    std::string text;
    return nodeText(n, &text) && text == s.value;
  }
  if (s.key == "id") return n->fileId() == s.value;
  // Only "file" is left here, because parseStep has refused unknown keys.
  return isFileRoot(n, s.value);
}

void collect(Node* n, const Step& s, bool includeSelf, std::vector<Node*>* out) {
  // The first step may match the root itself. Later steps pass false, so a scope never matches as
  // its own descendant.
  if (includeSelf && matches(n, s)) out->push_back(n);
  for (Node* c : n->getChildren()) collect(c, s, true, out);
}

std::vector<std::string> splitSteps(const std::string& q) {
  std::vector<std::string> steps;
  size_t start = 0;
  // The separator is three characters long with its spaces, so a ">" without them stays in the
  // value.
  for (size_t pos; (pos = q.find(" > ", start)) != std::string::npos; start = pos + 3) {
    steps.push_back(q.substr(start, pos - start));
  }
  steps.push_back(q.substr(start));
  return steps;
}

}  // namespace

bool nodeText(const Node* n, std::string* out) {
  if (auto* l = dynamic_cast<const Label*>(n)) {
    *out = l->getString();
    return true;
  }
  if (auto* b = dynamic_cast<const BitmapLabel*>(n)) {
    *out = b->getString();
    return true;
  }
  if (auto* e = dynamic_cast<const EditBox*>(n)) {
    *out = e->getText();
    return true;
  }
  return false;
}

std::vector<Node*> queryAll(Node* root, const std::string& query, std::string* error) {
  std::string err;
  std::vector<Node*> current;
  if (!root) err = "no running scene";
  std::vector<std::string> steps = splitSteps(query);
  Node* scope = root;
  for (size_t i = 0; err.empty() && i < steps.size(); ++i) {
    Step s;
    if (!parseStep(steps[i], &s, &err)) break;
    current.clear();
    collect(scope, s, i == 0, &current);
    bool last = i + 1 == steps.size();
    if (s.index >= 0) {
      // Indexes count from 0: with two matches, [1] is the last valid one and [2] is an error.
      if (static_cast<size_t>(s.index) >= current.size()) {
        err = "'" + steps[i] + "' has " + std::to_string(current.size()) + " matches";
        current.clear();
        break;
      }
      current = {current[static_cast<size_t>(s.index)]};
    } else if (!last && current.size() != 1) {
      err = "'" + steps[i] + "' matches " + std::to_string(current.size()) + " nodes";
      current.clear();
      break;
    }
    // The one node left becomes the scope of the next step. A last step that matches nothing is no
    // error here; the result is just empty.
    if (!current.empty()) scope = current[0];
  }
  if (error) *error = err;
  return err.empty() ? current : std::vector<Node*>();
}

std::vector<Node*> queryEvery(Node* root, const std::string& query, std::string* error) {
  std::string err;
  std::vector<Node*> scopes;
  if (root) scopes.push_back(root);
  if (!root) err = "no running scene";
  std::vector<std::string> steps = splitSteps(query);
  for (size_t i = 0; err.empty() && i < steps.size(); ++i) {
    Step s;
    if (!parseStep(steps[i], &s, &err)) break;
    std::vector<Node*> next;
    for (Node* scope : scopes) {
      std::vector<Node*> found;
      collect(scope, s, i == 0, &found);
      for (size_t k = 0; k < found.size(); ++k) {
        // The index is applied to the matches of each scope separately, and a scope with too few
        // of them adds nothing.
        bool picked = s.index < 0 || k == static_cast<size_t>(s.index);
        // When one scope lies inside another, both reach the same descendants, so a node already
        // in the list is not added again.
        if (picked && std::find(next.begin(), next.end(), found[k]) == next.end()) next.push_back(found[k]);
      }
    }
    scopes.swap(next);
  }
  if (error) *error = err;
  return err.empty() ? scopes : std::vector<Node*>();
}

Node* queryOne(Node* root, const std::string& query, std::string* error) {
  std::string err;
  std::vector<Node*> all = queryAll(root, query, &err);
  // This catches what queryAll allows in the last step: no match, or several.
  if (err.empty() && all.size() != 1) err = "'" + query + "' matches " + std::to_string(all.size()) + " nodes";
  if (error) *error = err;
  return err.empty() ? all[0] : nullptr;
}

}  // namespace test
}  // namespace eng
