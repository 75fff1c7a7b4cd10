#pragma once
// The friends panel as its tabs (the friend list, the search, the applications) and their lists
// see it: the tabs send their requests through it, show the selected player on its card, lock
// its buttons while they wait and hand it a whisper or a mail to a friend. A tab finds the panel
// as its parent with a checked cast.
#include <cstdint>
#include <string>

struct _BriefPlayerInfo;

class IFriendPanel {
public:
  // The sprite sheet of the panel and its tabs.
  static constexpr const char* SHEET = "ccbi/friend.plist";
  // The operation of a friend fight among the friend operations of a request.
  static constexpr int FIGHT = 100;

  // A request of the panel or a tab and what its answer acts on.
  struct Ask {
    int operation = -1;     // PBFriendOperation, or FIGHT
    int64_t playerId = 0;   // the friend, player or applier it concerns
    bool switchValue = false;
    std::string keyword;    // a search
    int answer = 0;         // PBFriendApplicationOperation
    int page = 0;
    size_t friendsBefore = 0;  // friends held when a page was asked
  };

  virtual ~IFriendPanel() = default;

  // Sends the request and keeps it with its target; false (nothing sent) when the game is not
  // connected, too many requests are unanswered or the panel is closing.
  virtual bool sendRequest(const Ask& ask) = 0;
  // A tab's spinner timed out (0 the friend list, 1 the search, 2 the applications): what it
  // waited for is given up, and its late answer changes nothing.
  virtual void giveUpTab(int tab) = 0;
  // The card: the player given, or the empty card.
  virtual void setPlayerInfo(const _BriefPlayerInfo* player) = 0;
  virtual void initPlayerInfo() = 0;
  // The panel's own buttons only (a tab's spinner locks them with its own).
  virtual void setPanelMenuEnable(bool enable) = 0;
  // A whisper to a friend (handed to the chat ticker below) and a mail to a friend.
  virtual void onPrivateMessage(const std::string& nickName) = 0;
  virtual void onEmailSelected(const std::string& nickName) = 0;
  // The friend list tab drawn again, when the panel has made it (an application approved).
  virtual void updateFriendList() = 0;
};
