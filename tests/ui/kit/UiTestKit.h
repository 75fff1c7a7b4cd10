#pragma once
// Shared set-up of the screen flow tests: a harness with the game's resources at the design
// size, a scripted entry server behind line 0 of the server list, node finders, real taps, and
// frame pumping that leaves the sockets time to deliver.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "ScriptedServer.h"
#include "eng/Director.h"
#include "eng/EditBox.h"
#include "eng/Label.h"
#include "eng/Menu.h"
#include "eng/Scene.h"

namespace uitest {

namespace pb = com::brisvale::vesko::zav::protocol;
using testnet::RecordedRequest;
using testnet::ScriptedServer;

// Every node below root (root included), depth first in children order.
std::vector<eng::Node*> allNodes(eng::Node* root);
// The nodes of a class below root, in that order.
template <class T>
std::vector<T*> allOf(eng::Node* root) {
  std::vector<T*> out;
  for (eng::Node* node : allNodes(root))
    if (T* typed = dynamic_cast<T*>(node)) out.push_back(typed);
  return out;
}
template <class T>
T* firstOf(eng::Node* root) {
  std::vector<T*> all = allOf<T>(root);
  return all.empty() ? nullptr : all.front();
}
// A node whose scene-file member name is the name.
eng::Node* findMember(eng::Node* root, const std::string& member);
// A menu item whose callback name is the name or ends with "::" + name.
eng::MenuItem* findCallback(eng::Node* root, const std::string& name);
// The texts of the labels that are direct children of a node.
std::vector<std::string> labelTexts(eng::Node* node);
// A login answer and a server list as the entry server sends them.
pb::PBLoginResponse loginAnswer(int64_t userId, const std::string& token);
pb::PBServer server(const std::string& name, int port, pb::PBServerState state = pb::FLUENT, bool recommended = false,
                    bool isNew = false);
// What the save file on the disk holds, read as the next start reads it: the remembered accounts
// (name and digest, newest first) and the pending account change ("account>name:digest", empty
// when none).
using SavedAccount = std::pair<std::string, std::string>;
std::vector<SavedAccount> savedAccounts();
std::string savedPendingChange();

class UiFlowTest : public ::testing::Test {
protected:
  void SetUp() override;
  // A fresh harness on the 480x320 design size, reading scene files from the ccbi folder (the
  // options' resources are the game's).
  void startHarness(eng::test::HarnessOptions options = eng::test::HarnessOptions());
  // The string table, the entry-server list naming this test's entry server, and the
  // connection's dialogs and toasts (every engine restart purges the tables).
  void loadScreenText();
  void TearDown() override;

  eng::test::Harness& harness() { return *m_pHarness; }
  eng::Scene* scene() const;
  std::string screen() const;

  // Runs the scene as the first one and steps one frame.
  void runScene(eng::Scene* scene);
  // The login scene, connected to the entry server, as the loading screen leaves it.
  void startAtLogin();
  // Frames one at a time, each followed by a short real pause, until pred() holds.
  bool pump(const std::function<bool()>& pred, int maxFrames = 600);
  // Frames until the server holds a request of the type that no earlier call returned.
  std::optional<RecordedRequest> nextRequest(ScriptedServer& server, pb::PBClientRequestType type,
                                             int maxFrames = 600);
  std::optional<RecordedRequest> nextRequest(pb::PBClientRequestType type) { return nextRequest(m_entry, type); }
  // Sends a heartbeat and steps frames until the server has it (false when it does not come).
  // The connection keeps its order, so what the client sent before has arrived too: a request
  // not there by then was never sent, with no wait for one that does not come.
  bool heartbeatArrived(ScriptedServer& server);
  // Sends the packet on the request's connection and steps frames until the screen has read it.
  // The record the client asks for again after an answer no screen waited for, answered with the
  // server's record, or without one (what the client holds is the server's already).
  void answerRecordAskedAgain(ScriptedServer& server, const pb::PBPlayerInfo* record = nullptr);
  void replyAndSettle(ScriptedServer& from, const RecordedRequest& request, pb::PBPayloadType type,
                      const google::protobuf::Message* body = nullptr, int code = -1);
  void replyAndSettle(const RecordedRequest& request, pb::PBPayloadType type,
                      const google::protobuf::Message* body = nullptr, int code = -1) {
    replyAndSettle(m_entry, request, type, body, code);
  }
  void settle(int frames = 4);
  // Answers the login (or registration) request with the user and token; the server-list request
  // that follows, if any.
  std::optional<RecordedRequest> answerLogin(const RecordedRequest& login, int64_t userId, const std::string& token);
  // Answers the server-list request with the one server "s1"; true once the server choice shows.
  bool answerServerList(const RecordedRequest& list);

  // A real touch (began and ended) at the centre of the node.
  void tapNode(eng::Node* node);
  // Taps the menu item with the callback name; fails the test when there is none.
  void tap(const std::string& callbackName);
  // The edit boxes of the running scene, in document order.
  std::vector<eng::EditBox*> editBoxes() const { return allOf<eng::EditBox>(scene()); }
  // The texts of the newest dialog of the running scene ("" when there is none).
  std::string dialogText() const;
  int dialogCount() const;

  std::unique_ptr<eng::test::Harness> m_pHarness;
  ScriptedServer m_entry;
  std::string m_strTempDir;
};

}  // namespace uitest
