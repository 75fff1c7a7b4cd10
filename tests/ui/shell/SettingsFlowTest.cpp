// The settings panel opened from the function frame: the three switches kept in the user
// defaults, the about and profile panels, closing back to the home, and logging out to login.
#include "CAboutLayer.h"
#include "CConstants.h"
#include "CFunctionFrameLayer.h"
#include "CHomeLayer.h"
#include "CLoginScene.h"
#include "CModifyPlayerInfoLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSetLayer.h"
#include "CSetting.h"
#include "HomeTestKit.h"
#include "eng/AudioEngine.h"
#include "eng/UserDefaults.h"

using namespace hometest;

namespace {

// Runs the settings panel by taps on a home that each test enters for itself, then reads the
// result back from the places the panel writes to. A tap passes through openSettings to the live
// panel, and its effect is checked in the user defaults, the audio engine, the protocol client's
// observer and the menus' enabled state. The panel is looked up afresh on each use, so one
// accessor serves for the open, the closed and the reopened panel. Tests that need a stored value
// set it before the home or the panel opens, because those read it on the way in.
class Settings : public HomeFlowTest {
protected:
  // Opens the bar, waits for its slide, and opens the settings panel.
  void openSettings() {
    tap("menuCallback");
    harness().advance(0.8f);
    tap("setCallback");
    settle(1);
    // A fatal assertion can only stand in a function returning void, so callers fetch the panel
    // through panel() instead of getting it from here.
    ASSERT_NE(panel(), nullptr);
  }
  CSetLayer* panel() { return firstOf<CSetLayer>(scene()); }
  // The cast gives null for a member that is not a menu item.
  eng::MenuItem* switchItem(const char* member) { return dynamic_cast<eng::MenuItem*>(findMember(panel(), member)); }
  // The search starts at the given root because a callback name is not unique: closeCallback
  // exists on this panel and on the about panel.
  void tapIn(eng::Node* root, const std::string& callback) { tapNode(findCallback(root, callback)); }
};

TEST_F(Settings, SwitchesPersistInTheUserDefaultsAndShowOnTheNextOpening) {
  enterHome(player(10));
  openSettings();
  EXPECT_FALSE(menuEnabled("m_pMenu"));  // the home's own menu
  // All three start on, so the single tap on each below must turn it off.
  for (const char* member : {"m_pMiiMusic", "m_pMiiSound", "m_pMiiVibrate"}) EXPECT_TRUE(switchItem(member)->isSelected());

  const struct {
    const char* callback;
    const char* member;
    const char* key;
  } switches[] = {{"musicCallback", "m_pMiiMusic", CSetting::KEY_BGMUSIC},
                  {"soundCallback", "m_pMiiSound", CSetting::KEY_SOUNDEFFECT},
                  {"vibrateCallback", "m_pMiiVibrate", CSetting::KEY_VIBRATE}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.key);
    tapIn(panel(), s.callback);
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check. The later check for sound uses false for the same reason.
    EXPECT_FALSE(eng::UserDefaults::get()->getBool(s.key, true));
    EXPECT_FALSE(switchItem(s.member)->isSelected());
  }
  EXPECT_TRUE(eng::AudioEngine::get()->isBackgroundMusicPaused());
  // Sound back on: the paused home music goes on.
  tapIn(panel(), "soundCallback");
  EXPECT_TRUE(eng::UserDefaults::get()->getBool(CSetting::KEY_SOUNDEFFECT, false));

  // Closing gives the home its menus and the observer back; a new panel shows the stored values.
  tapIn(panel(), "closeCallback");
  settle(1);
  EXPECT_EQ(panel(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu"));
  // The cast compares the same base pointer on both sides; a layer with several bases can have a
  // different address as an observer.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
  tap("setCallback");
  settle(1);
  ASSERT_NE(panel(), nullptr);
  // Off, on, off: the mixed values show that each switch reads its own key.
  EXPECT_FALSE(switchItem("m_pMiiMusic")->isSelected());
  EXPECT_TRUE(switchItem("m_pMiiSound")->isSelected());
  EXPECT_FALSE(switchItem("m_pMiiVibrate")->isSelected());
  tapIn(panel(), "musicCallback");
  EXPECT_TRUE(eng::AudioEngine::get()->isBackgroundMusicPlaying());
}

TEST_F(Settings, MusicTurnedOnBeforeAnyMusicPlaysTheHomeMusic) {
  // Must come before entering the home, which would otherwise start its music. With no track
  // loaded there is nothing to resume, so the switch has to start one.
  CSetting::sharedSetting()->setBgMusic(false);
  enterHome(player(10));
  EXPECT_TRUE(eng::AudioEngine::get()->currentMusic().empty());
  openSettings();
  tapIn(panel(), "musicCallback");
  EXPECT_NE(eng::AudioEngine::get()->currentMusic().find("bgm_home"), std::string::npos);
}

TEST_F(Settings, AboutShowsTheVersionAndGivesTheMenuBack) {
  enterHome(player(10));
  openSettings();
  tapIn(panel(), "aboutCallback");
  settle(1);
  CAboutLayer* about = firstOf<CAboutLayer>(scene());
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(about, "m_pTtfVersion"))->getString(), "Ver: " + CConstants::VERSION);
  // The panel is passed as the root because the home has a menu member of the same name.
  EXPECT_FALSE(menuEnabled("m_pMenu", panel()));
  tapIn(about, "closeCallback");
  settle(1);
  EXPECT_EQ(firstOf<CAboutLayer>(scene()), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", panel()));
}

TEST_F(Settings, LogoutQuitsForgetsThePlayerFadesToLoginAndReconnects) {
  enterHome(player(10));
  // A chat list is stored to show that logging out drops the player but keeps received chat.
  CPbModel::sharedPbModel()->setData(CPbModel::MODEL_CHAT_INCOMING, new ChatMessageList());
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  rt->setDataInt64(CRunTimeData::RT_USER_ID, 501);
  // Set to true so that the false at the end proves a reset.
  rt->setDataBool(CRunTimeData::RT_RECONNECT_DONE, true);
  openSettings();
  // Both counts are taken before the tap: the entry server's must grow afterwards, the game
  // server's must not.
  const int connections = m_entry.connectionCount();
  const int gameConnections = m_game.connectionCount();
  tapIn(panel(), "logoutCallback");
  // The observer is gone right after the tap, before the quit request has been seen.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), nullptr);
  EXPECT_TRUE(nextRequest(m_game, pb::QUIT_GAME_REQUEST, 60).has_value());
  harness().advance(0.5f);
  EXPECT_EQ(rt->getDataInt64(CRunTimeData::RT_USER_ID), -1);
  EXPECT_EQ(CPbModel::sharedPbModel()->player(), nullptr);
  EXPECT_EQ(rt->getDataInt(CRunTimeData::RT_GUIDE_ID), CRunTimeData::MISSING_INT);
  EXPECT_NE(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_CHAT_INCOMING), nullptr);
  ASSERT_FALSE(harness().director().transitions().empty());
  EXPECT_EQ(harness().director().transitions().back().duration, CSetLayer::LOGIN_FADE);
  harness().advance(1.1f);
  EXPECT_EQ(screen(), "CLoginScene");
  // A depth of one means the login scene replaced the home rather than being pushed over it.
  EXPECT_EQ(harness().stackDepth(), 1u);
  // The next login is answered by the entry server: the login scene connects there.
  ASSERT_TRUE(pump([&] { return m_entry.connectionCount() > connections; }, 300));
  EXPECT_EQ(m_game.connectionCount(), gameConnections);
  EXPECT_FALSE(rt->getDataBool(CRunTimeData::RT_RECONNECT_DONE));
}

TEST_F(Settings, ProfilePanelTakesTheObserverAndGivesTheMenuBackOnCancel) {
  enterHome(player(10));
  openSettings();
  tapIn(panel(), "modifyCallback");
  settle(1);
  auto* profile = firstOf<CModifyPlayerInfoLayer>(scene());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(profile));
  EXPECT_FALSE(menuEnabled("m_pMenu", panel()));
  tapIn(profile, "cancelCallback");
  settle(1);
  EXPECT_EQ(firstOf<CModifyPlayerInfoLayer>(scene()), nullptr);
  // Unlike closing the settings panel, which hands the observer to the home, cancelling here
  // leaves none.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu", panel()));
}

}  // namespace
