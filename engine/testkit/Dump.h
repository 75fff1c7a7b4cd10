#pragma once
// The tree as text: one line per node, two spaces per depth, fields in a fixed order.
#include <string>

namespace eng {
class Node;

namespace test {

// The node's line without indentation.
std::string dumpLine(const Node* n);
// The whole subtree; the running scene's first line carries "[transition]" inside a fade.
std::string dump(const Node* root);

}  // namespace test
}  // namespace eng
