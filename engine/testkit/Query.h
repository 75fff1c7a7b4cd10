#pragma once
// Node queries: "member:m_pMiiGo", "cb:loginCallback", "tag:101", "class:CDialogLayer",
// "text:OK", "id:panel", "file:ccbi/CSetLayer.ccbi", chained with " > " and indexed with "[i]".
#include <string>
#include <vector>

namespace eng {
class Node;

namespace test {

// Every node the query names, in document order (depth-first pre-order, children order),
// starting at root (root included). Without an index a step must match exactly one node,
// except the last step of findAll. error explains a failure ("" when none).
std::vector<Node*> queryAll(Node* root, const std::string& query, std::string* error = nullptr);
// Like queryAll, but a step that matches several nodes goes on below each of them (an index picks
// within each scope): every node the steps can lead to, in the order found. error only for a
// malformed query or no root.
std::vector<Node*> queryEvery(Node* root, const std::string& query, std::string* error = nullptr);
// Exactly one node, or null with the reason in error.
Node* queryOne(Node* root, const std::string& query, std::string* error = nullptr);

// The text a query's "text:" key compares: a label's or bitmap label's string, an edit box's
// text; false for other nodes.
bool nodeText(const Node* n, std::string* out);

}  // namespace test
}  // namespace eng
