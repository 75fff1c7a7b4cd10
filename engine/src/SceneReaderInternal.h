#pragma once
// Shared between the scene reader's checking and building halves.
#include <json/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/SceneReader.h"

namespace eng {

struct SceneReader::Doc {
  std::string file;  // the path as the opener or the including file wrote it
  std::string full;  // the resolved path
  Json::Value json;
  std::vector<std::string> ids;
  uint64_t nodes = 0;  // the nodes a build of this file makes, its sub-files' included
  std::map<const Json::Value*, std::shared_ptr<Doc>> subDocs;  // by the SubFile node's description
};

// One node to bind, in document pre-order.
struct BindItem {
  Node* node;
  const Json::Value* desc;
  const SceneReader::Doc* doc;
  std::string nodePath;
  Node* fileRoot;     // the root of the file the binding is written in
  Node* classTarget;  // the nearest enclosing custom-class node of that file, else its root
};

struct FileTimelines {
  Node* root;
  const SceneReader::Doc* doc;
  std::map<std::string, Node*> ids;
};

struct SceneReader::Built {
  Node* root = nullptr;
  NodeLoader* rootLoader = nullptr;
  std::vector<BindItem> binds;
  std::vector<std::pair<Node*, NodeLoader*>> loaded;  // custom-class nodes, post-order
  std::vector<FileTimelines> files;
};

struct SceneReader::Ctx {
  Node* fileRoot = nullptr;
  Node* nearestCustom = nullptr;
  size_t fileIndex = 0;  // into Built::files
};

// A member or callback binding: {"name", "target"} from a text or an object.
struct BindingSpec {
  std::string name;
  std::string target = "class";
};
BindingSpec bindingOf(const Json::Value& v);

constexpr int kMaxSubFileDepth = 8;

}  // namespace eng
