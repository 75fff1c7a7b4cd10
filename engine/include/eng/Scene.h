#pragma once
// Display scenes: the roots the director runs.
#include <string>

#include "eng/Node.h"

namespace eng {

class Scene : public Node {
public:
  static Scene* create();
  bool init() override;

protected:
  Scene() = default;
};

// The running screen's name: the running scene's class when it is a game class; otherwise
// the class of its first child (in children order) that is a game class; otherwise "Scene".
// A game class is one outside the engine. "" when no scene runs.
std::string runningScreenName();
bool isEngineClass(const Node* node);

}  // namespace eng
