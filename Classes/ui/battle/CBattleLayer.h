#pragma once
// The battle screen: the server computes a battle and sends it whole; this layer replays its own
// copy of it step by step on four roles (two a side) with their bars, a message ticker, attacks
// and skills with their effects, numbers and shakes, deaths, and at the end the result (or, at a
// suspended action, the fury-skill) pop-up, which then drives the battle on.
#include <set>
#include <string>
#include <vector>

#include "CBattleFx.h"
#include "CPlayerPose.h"
#include "CRequestTickets.h"
#include "CUiScreen.h"
#include "IObserver.h"
#include "eng/ProgressBar.h"

class CDialogLayer;
struct _GoodsShelvesCfg;

// The fury-skill pop-up as the battle opens it (the layer read from its scene file).
class IBattleFuryPopup {
public:
  virtual ~IBattleFuryPopup() = default;
  // The caster's portrait; faceDir 1 for the own player's figure, 0 for a creature picture.
  virtual void setRole(eng::Node* portrait, int faceDir) = 0;
  virtual void setSkillId(int actionId) = 0;
};

class CBattleLayer : public CUiScreen<CBattleLayer>, public IObserver, public IBattleStepper {
public:
  using Battle = com::brisvale::vesko::zav::protocol::PBBattleResponse;
  using Creature = com::brisvale::vesko::zav::protocol::PBBattleCreature;
  using Step = com::brisvale::vesko::zav::protocol::PBBattleStep;
  using ActionInfo = com::brisvale::vesko::zav::protocol::PBActionInfo;
  using CreatureEffect = com::brisvale::vesko::zav::protocol::PBCreatureEffect;

  static constexpr const char* CCBI = "ccbi/CBattleLayer.ccbi";
  static constexpr const char* RESULT_CCBI = "ccbi/CBattleResultLayer.ccbi";
  static constexpr const char* FURY_CCBI = "ccbi/CFurySkillLayer.ccbi";
  static constexpr int ROLE_COUNT = 4;
  // Child tags of the pop-ups; any of them stops the step loop.
  static constexpr int CAPTURE_TAG = 104;
  static constexpr int FURY_TAG = 106;
  static constexpr int RESULT_TAG = 107;
  // Z-orders on the layer.
  static constexpr int Z_CREATURE = 0;
  static constexpr int Z_FIGURE = 100;
  static constexpr int Z_EFFECT = 300;
  static constexpr int Z_NUMBER = 301;
  static constexpr int Z_BAR = 302;
  static constexpr int Z_LABEL = 303;
  static constexpr int Z_POPUP = 304;
  // The step loop's timing, in seconds.
  static constexpr float START_DELAY = 0.5f;      // startPlay -> first step; cfCallPlayBattleProc -> step
  static constexpr float NEXT_STEP_DELAY = 0.8f;  // the end of an effect -> next step
  static constexpr float PASS_DELAY = 0.1f;       // a step passed over -> cfCallPlayBattleProc
  static constexpr float IDLE_DELAY = 1.5f;       // a step without a known action -> cfCallPlayBattleProc
  static constexpr float TICKER_INTERVAL = 1.0f;
  static constexpr float BANNER_DELAY = 1.0f;
  static constexpr float HIDE_DEAD_DELAY = 0.1f;
  static constexpr float LEAVE_DELAY = 2.0f;  // no result screen: the battle leaves after this
  // The shake.
  static constexpr float SHAKE_DIS_X = 8.0f;
  static constexpr float SHAKE_DIS_Y = 8.0f;
  static constexpr float SHAKE_TIME = 0.05f;
  static constexpr int SHAKE_COUNT = 3;
  static constexpr int SCREEN_SHAKE_COUNT = 20;
  enum ShakeDir { SHAKE_DIR_LEFT_UP = 0, SHAKE_DIR_RIGHT_UP = 1, SHAKE_DIR_LEFT = 2, SHAKE_DIR_RIGHT = 3 };
  // Bounds on what one battle from the wire may hold; beyond them the rest is logged and left out.
  static constexpr int MAX_CREATURES = 16;
  static constexpr int MAX_STEPS = 2000;
  static constexpr int MAX_ACTIONS = 16;
  static constexpr int MAX_CREATURE_EFFECTS = 16;
  static constexpr int MAX_EFFECTS = 16;
  static constexpr size_t MAX_MESSAGES = 64;
  static constexpr size_t MESSAGE_MAX = 255;  // bytes of one ticker message
  static constexpr size_t EFFECT_TEXT_MAX = 127;
  static constexpr size_t NUMBER_TEXT_MAX = 31;

  // The battle scene of the battle held in the game state, as the openers push it. Null (logged)
  // when no battle is held or the scene file does not read or binds a member of the wrong kind.
  static eng::Scene* createScene();
  // Loads the battle's sheet, preloads its effects and pushes the battle scene; the layer, or null.
  static CBattleLayer* open(const char* caller);
  // The battle a pop-up lies on, as that battle took it when it began (not the game state's slot,
  // which a later answer may fill); null when the node is on no battle.
  static const Battle* ownBattleOf(eng::Node* popup);

  // (Re)starts the replay from step 0 with a copy of the battle held in the game state (the fury
  // layer calls it after a successful cast); with none held the battle scene is left.
  void startPlay();
  // Arms the next step after 0.8 s (the end of every effect).
  void nextStep() override;
  void removeSkillEffect(eng::Node* node);
  void removeSkillEffectAndNextStep(eng::Node* node);
  void hideAllRole();
  void popupResultLayer();
  void popupFurySkillLayer(int actionId);
  void cfRemoveDialog(eng::Ref* sender);
  // The quick battle: the button pays with a free quick battle, else a prop, else (after the
  // purchase dialog) the prop's price; the payment is taken once the server has accepted it, and
  // then the rest of the battle is applied at once and the result or fury pop-up opens.
  void quickBattleCallback(eng::Ref* sender);
  void cfSpendAndQuickBattle(eng::Ref* sender);
  void cfOpenShop(eng::Ref* sender);
  void cfQuickBattleAnswer(float elapsed);
  void updateQuickBattleProp();
  // Applies every HP and MP change of the steps left, as the replay counts them, without showing them.
  void quickSubHp();
  bool quickBattleAsked() const { return !m_quickAsks.empty(); }
  // The replay has taken its last step (or has none): a quick battle would skip nothing.
  bool lastStepBegun() const;
  CDialogLayer* dialog() const { return m_pDialog; }

  // The continuations of the step loop.
  void cfPlayBattleProc(float elapsed);
  void cfCallPlayBattleProc(float elapsed);
  void cfPlayBattleMsg(float elapsed);
  void cfDelayPlaySkill(float elapsed);
  void cfLeaveBattle(float elapsed);
  void cfNotify(float elapsed);

  // One step (the step loop), one creature effect, a role's drawing, a death.
  void playActions(const Step& step, int role);
  void playCreatureEffect(const CreatureEffect& effect);
  void updateRole(int role, int creatureIndex);
  void roleDie(int creatureIndex);
  void setRoleVisible(int role, bool visible);
  // The role showing the creature, or -1; the overload with the creature takes the lowest free
  // role of its side (drawn with the creature) when none shows it.
  int getRoleIndex(int creatureIndex) const;
  int getRoleIndex(int creatureIndex, const Creature& creature);
  std::string getCreatureName(const Creature& creature);
  // Skill effects and the shake.
  void playSkillEffect(int role, const std::string& name, const eng::Point& from, const eng::Point& to, bool banner);
  void playSpecialSkillEffect(int role, const std::string& name, int index, const eng::Point& from,
                              const eng::Point& to);
  void shake(eng::Node* node, int direction, int count = SHAKE_COUNT);
  CPlayerPose* createPlayerPose();
  void putOnEquipment(int partIndex, int equipId, CPlayerPose* figure);

  // What the replay shows (tests and the pop-ups).
  const Battle& battle() const { return m_battle; }
  int currentStep() const { return m_nCurStep; }
  int roleCreature(int role) const { return validRole(role) ? m_nRoleCreature[role] : -1; }
  int roleHp(int role) const { return validRole(role) ? m_nRoleHp[role] : 0; }
  int roleMp(int role) const { return validRole(role) ? m_nRoleMp[role] : 0; }
  int selfCount() const { return m_nSelfCount; }
  int rivalCount() const { return m_nRivalCount; }
  int furyActionId() const { return m_nFuryActionId; }
  const std::vector<Creature>& creatures() const { return m_vecCreature; }
  const std::vector<std::string>& waitingMessages() const { return m_vecMsg; }
  eng::SpriteNode* rolePicture(int role) const { return validRole(role) ? m_pRole[role].get() : nullptr; }
  eng::ProgressBar* hpBar(int role) const { return validRole(role) ? m_pHpBar[role].get() : nullptr; }
  eng::ProgressBar* mpBar(int role) const { return validRole(role) ? m_pMpBar[role].get() : nullptr; }
  CPlayerPose* selfPose() const { return m_pSelfPose; }
  CPlayerPose* rivalPose() const { return m_pRivalPose; }

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void onEnter() override;
  // Leaving the battle scene, by whatever way, lets the held battle go: an old battle is never
  // replayed and its rewards never applied again.
  void cleanup() override;
  // A member of the wrong kind fails the screen (one log line; createScene builds nothing)
  // instead of leaving it to run on with a null member.
  static constexpr bool REFUSES_WRONG_MEMBERS = true;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // The scene members of one role.
  struct RoleMembers {
    eng::Retained<eng::Label> name;
    eng::Retained<eng::Label> level;
    eng::Retained<eng::Label> hp;
    eng::Retained<eng::Label> mp;
    eng::Retained<eng::SpriteNode> hpBg;
    eng::Retained<eng::SpriteNode> mpBg;
    eng::Retained<eng::SpriteNode> pos;
  };
  // What the battle uses of a player-type rival, copied when the battle is set up.
  struct Rival {
    bool held = false;
    std::string nickName;
    int level = 0;
    std::vector<int> equipment;
  };

  static bool validRole(int role) { return role >= 0 && role < ROLE_COUNT; }
  static bool ownRole(int role) { return role == 0 || role == 1; }
  bool validCreature(int index) const { return index >= 0 && index < static_cast<int>(m_vecCreature.size()); }
  bool popupOpen(bool withFury) const;
  // What one effect changes of a role's values, as the replay counts them (HP and MP between 0 and
  // their maximum, the limits moving the maximum).
  enum class ValueChange { UNSEEN, SHOWN, DIED };
  ValueChange changeRoleValues(int role, int creatureIndex, int effectType, int variation);
  // The quick battle (CBattleQuick.cpp).
  enum class QuickPay { FREE, PROP, PRICE };
  struct QuickAsk {
    QuickPay pay = QuickPay::FREE;
    int propId = 0;
    bool ingots = false;
    int price = 0;
  };
  const _GoodsShelvesCfg* quickProp(int* propId);
  void askQuickBattle(const QuickAsk& ask);
  void payQuickBattle(const QuickAsk& ask);
  void finishQuickBattle();
  void openQuickDialog(const std::string& text, const char* okName, void (CBattleLayer::*ok)(eng::Ref*));
  void applyQuickStep(const Step& step);
  void logOnce(const std::string& text);
  void passStep(float delay);

  // Set-up (CBattleLayerSetup.cpp).
  bool takeHeldBattle();
  void beginReplay();
  void setUpScreen();
  void makeBars();
  void loadTables();
  void showBackground();
  void applyInitialStep();
  void giveOutRoles();
  void hideOneBar();
  void hideRoleMembers(int role);
  void copyRival();

  // Steps and effects (CBattleActions.cpp).
  bool playVisibleAction(const ActionInfo& action, int role, const Creature& actor);
  void playAttackOrSkill(const ActionInfo& action, int role, const Creature& actor);
  void applyEffects(const ActionInfo& action);
  eng::Point pointOf(int role) const;
  int targetRole(const ActionInfo& action);
  void shakeTarget(const ActionInfo& action);
  void showNumber(int role, const std::string& text, bool addition, int index);
  void queueMessage();
  void hideDead(int role, int creatureIndex);

  // Roles (CBattleRoles.cpp).
  std::string pictureOf(int role, const Creature& creature);
  void showCreaturePicture(int role, const std::string& file);
  void drawPlayer(int role);
  void makeOwnFigures(const eng::Point& at);
  void makeRivalFigures(const eng::Point& at);
  void makePlaceholder(int role, bool flipped);
  void showValues(int role, const Creature& creature);
  int levelShown(int role, const Creature& creature) const;
  void setHeadIcon(eng::SpriteNode* icon, int equipId);
  float nudeHeight() const;
  CPlayerPose* sideFigure(int role) const;

  // Skill effects (CBattleSkills.cpp).
  eng::SpriteNode* addEffectPicture(eng::SpriteNode* picture, const eng::Point& at, bool flip, int z = Z_EFFECT);
  eng::Action* endWithNextStep() ;
  eng::Action* endQuietly();
  void playNeedle(const char* frame, const std::string& name, int role, const eng::Point& from, const eng::Point& to);
  void playRain(int index, const std::string& name, int role, const eng::Point& to);
  void playLiequan(const std::string& name, int role, const eng::Point& from, const eng::Point& to);
  void playEffectNode(int index, int role, const eng::Point& to);
  void playBurst(const std::string& name, const eng::Point& at, const char* second);

  Battle m_battle;
  eng::Retained<eng::TimelineManager> m_pAnimationManager;

  // Scene members.
  eng::Retained<eng::SpriteNode> m_pBg;
  eng::Retained<eng::BitmapLabel> m_pLbBmfPresentQuickBattleCount;
  eng::Retained<eng::Label> m_pTtfQuickPropCount;
  eng::Retained<eng::Label> m_pLbTtfBattleDialog;
  eng::Retained<eng::SpriteNode> m_pMyBar;
  eng::Retained<eng::SpriteNode> m_pRivalBar;
  eng::Retained<eng::SpriteNode> m_pMyIcon;
  eng::Retained<eng::SpriteNode> m_pRivalIcon;
  eng::Retained<eng::SpriteNode> m_pVs;
  eng::Retained<eng::Menu> m_pMenu;
  RoleMembers m_roles[ROLE_COUNT];

  // Run-time members (children of the layer while the battle shows them).
  eng::Retained<eng::SpriteNode> m_pRole[ROLE_COUNT];
  eng::Retained<CPlayerPose> m_pSelfPose;
  eng::Retained<CPlayerPose> m_pRivalPose;
  eng::Retained<CPlayerPose> m_pSelfHead;   // not on the screen
  eng::Retained<CPlayerPose> m_pRivalHead;  // not on the screen
  eng::Retained<eng::ProgressBar> m_pHpBar[ROLE_COUNT];
  eng::Retained<eng::ProgressBar> m_pMpBar[ROLE_COUNT];
  int m_nCurStep = 0;
  int m_nSelfCount = 0;
  int m_nRivalCount = 0;
  int m_nRoleCreature[ROLE_COUNT] = {-1, -1, -1, -1};
  int m_nRoleHp[ROLE_COUNT] = {};
  int m_nRoleMp[ROLE_COUNT] = {};
  int m_nDieRole = 0;
  int m_nDieCreature = 0;
  std::string m_strAtkerName;
  std::vector<std::string> m_vecMsg;
  eng::Retained<CDialogLayer> m_pDialog;
  int m_nFuryActionId = -1;
  int m_nFuryCreature = -1;
  bool m_bFuryShown = false;
  std::vector<Creature> m_vecCreature;
  int m_nSkillRole = 0;
  int m_nAtkerType = 0;
  std::string m_strSkillEffect;
  eng::Point m_ptSkillFrom;
  eng::Point m_ptSkillTo;
  std::string m_strMsg;
  Rival m_rival;
  bool m_bNoBattle = false;
  CRequestTickets<QuickAsk> m_quickAsks;  // the quick battle that waits for the server's answer
  CReplyInbox m_replies;
  std::set<std::string> m_setReported;
};

class CBattleLayerLoader : public CUiLoader<CBattleLayerLoader, CBattleLayer> {};
