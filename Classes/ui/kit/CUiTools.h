#pragma once
// Helpers shared by the screens: reading scene files with their loaders, pushing screens, the
// binding assertion and the login-phase requests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "eng/Action.h"
#include "eng/Director.h"
#include "eng/EditBox.h"
#include "eng/FileUtils.h"
#include "eng/FrameCache.h"
#include "eng/JavaBridge.h"
#include "eng/Label.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/Menu.h"
#include "eng/MessageBox.h"
#include "eng/NinePatch.h"
#include "eng/Scene.h"
#include "eng/SceneReader.h"
#include "eng/Scheduler.h"
#include "eng/ScrollView.h"
#include "eng/SpriteNode.h"
#include "eng/TableView.h"
#include "eng/Timeline.h"
#include "eng/Transition.h"

// A screen that can tell whether its scene file bound every member to a node of its kind.
class IWellFormed {
public:
  virtual ~IWellFormed() = default;
  virtual bool isWellFormed() const = 0;
};

// The replies a screen was told of, oldest first, for its next-frame continuation. Each reply
// keeps its own payload type and code, so that a second reply in the same frame (a reconnect's
// enter-game answer) never hides the one the screen waits for. Main thread.
class CReplyInbox {
public:
  struct Reply {
    int payloadType;
    int code;
    uint64_t ticket = 0;  // the ledger's ticket of the request it answers; 0: none (unasked)
  };
  // Replies a screen has not read yet, kept at most; the oldest goes first.
  static constexpr size_t MAX_HELD = 64;

  // Called from the observer's update(): the reply keeps the ticket of the request it answers.
  void push(int payloadType, int code);
  // Every reply held, oldest first; the inbox is empty afterwards.
  std::vector<Reply> take() {
    std::vector<Reply> out;
    out.swap(m_replies);
    return out;
  }

private:
  std::vector<Reply> m_replies;
};

// The paging arrows of a horizontal strip of equal cells, of which `shown` fit in its view: each
// press moves the strip one cell (animated, y kept at 0); at the end of the strip it shows the last
// (or the first) cells and that arrow goes off. The strip can be dragged by hand as well: the
// arrows start from wherever the offset is.
struct CStripPaging {
  float cellWidth;
  int shown;
  void pageLeft(eng::ScrollView* view, eng::MenuItem* left, eng::MenuItem* right, int count) const;
  void pageRight(eng::ScrollView* view, eng::MenuItem* left, eng::MenuItem* right, int count) const;
};

class CUiTools {
public:
  CUiTools() = delete;

  // Seconds a busy spinner waits for a reply before it gives up silently.
  static constexpr float SPINNER_TIMEOUT = 45.0f;
  // The longest assertion text a screen shows, in bytes.
  static constexpr size_t ASSERT_TEXT_MAX = 255;

  using LoaderList = std::initializer_list<std::pair<const char*, eng::NodeLoader*>>;

  // A fresh registry with the given loaders, one reader, one read; null when the file does not
  // read. The timeline manager of the root is handed out when asked for.
  static eng::Node* readNode(const std::string& path, LoaderList loaders, eng::Ref* owner,
                             eng::TimelineManager** timelines = nullptr);
  template <class T>
  static T* readLayer(const std::string& path, LoaderList loaders, eng::Ref* owner) {
    return dynamic_cast<T*>(readNode(path, loaders, owner));
  }
  // A new display scene holding the layer read from the file, pushed on the scene stack.
  // Returns the layer (null when nothing was read; the empty scene is pushed all the same).
  static eng::Node* pushScreen(const std::string& path, LoaderList loaders);

  // Ends a member binding: on a node of the wrong kind shows the "Assert error" message box
  // naming the source, the hook and the line. Returns whether the name belonged to the screen.
  static bool finishBinding(const eng::MemberBinder& binder, const char* source, const char* hook);
  // The one log line of a screen that refuses a member of the wrong kind (CUiScreen.h).
  static void logWrongMember(const std::string& screen, const eng::MemberBinder& binder, const eng::Node* node);
  // Makes the layer modal: a cover that claims every touch at the modal priority comes first
  // among its children, so it registers before the layer's own menus, which (at the same
  // priority, registered later) are served before it; nothing under the layer can be tapped.
  static void makeModal(eng::Node* layer, int coverZ, int coverTag);
  // Shows the button's selected picture (true) or its normal one; nothing for null.
  static void showSelected(eng::MenuItem* item, bool selected);
  // The longest prefix of the text that fits in maxBytes and ends on a character boundary.
  static std::string cutUtf8(const std::string& text, size_t maxBytes);

  // The string-table key of a failed account or password check, or null when the text passes.
  static const char* accountCheckKey(const std::string& account);
  static const char* passwordCheckKey(const std::string& password);
  // The string-table key that tells the player why the server refused a request: the refusal
  // code's own text where the table has one, else "badRequest".
  static const char* refusalKey(int code);

  // The update request with this client's versions, platform, language and window size.
  static void sendUpdateRequest(bool onlyConnect);
  // The server-list request for the logged-in account.
  static void requestServerList();
  // Forgets the logged-in account on the way back to login: its id, token and guide progress in
  // the run-time data, and the game-state slots of the player.
  static void forgetLogin();
  // Connects by address to line 0 of the entry-server list; false (logged) when there is none.
  static bool connectEntryServer();

  // The create() of every screen: construct, init, autorelease; null when init fails.
  template <class T>
  static T* createNode() {
    T* node = new T();
    if (!node->init()) {
      delete node;
      return nullptr;
    }
    node->autorelease();
    return node;
  }
};

// The screens' words: the string table's text of a key, and the fixed toast (CNotifyLayer::tips)
// of a text as it stands or of a key's text. A screen file takes them with
// `using uikit::text;` and `using uikit::tips;`.
namespace uikit {
std::string text(const char* key);
void tips(const std::string& message);
void tips(const char* key);
}  // namespace uikit

// The layer loader of one screen class: loader() gives a new autoreleased loader whose nodes are
// made by the screen's create(); &CShopLayerLoader::loader is a CUiKit::LoaderMaker as it stands.
template <class TLoader, class TLayer>
class CUiLoader : public eng::LayerLoader {
public:
  static eng::NodeLoader* loader() {
    TLoader* loader = new TLoader();
    loader->autorelease();
    return loader;
  }
  eng::Node* createNode(eng::Node*, eng::SceneReader*) override { return TLayer::create(); }
};
