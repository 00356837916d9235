#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flight/KSHitTarget.h"
#include "flight/KSMatchLink.h"
#include "match/KSComputerAim.h"
#include "match/KSComputerLevel.h"
#include "platform/ImageView.h"
#include "platform/Keys.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/View.h"

class KSArrow;
class KSPlayer;
class KSOptionsScreen;

// The match: one full-screen view per match, holding the world (moved behind the screen by the camera), the
// health strip, the aiming marks, the turn pictures and the options overlay. It is driven by touches, timers and
// the arrows' callbacks; its flags decide which state receives a touch.
//
// One class in several files by concern: scene (KSGameView.cpp), turns, aim, camera, health, opponent, options.
class KSGameView : public platform::View {
public:
    static std::shared_ptr<KSGameView> create(platform::Rect frame);
    explicit KSGameView(platform::Rect frame);

    // The match most recently built (held weakly: null once that match is gone).
    static std::shared_ptr<KSGameView> currentGame();

    // Scene.
    void load();
    void addPlayer();
    void addTarget();
    // Turns.
    void enableAI();
    // The computer's level; Classic unless set (before the computer's first move).
    void setComputerLevel(KSComputerLevel level) { computerLevel_ = level; }
    KSComputerLevel computerLevel() const { return computerLevel_; }
    void update();  // one clock tick
    void fireArrow();
    void arrowHitTheGround();
    // Camera.
    void followArrowAtLocation(platform::Point p);
    // Health and the end of the match.
    void showHealth();
    void setHealth(float health, int player);
    void gameOver(bool won);
    // Computer opponent.
    void opponentsMove();
    void updateOpponent(platform::Timer& timer);
    // Options overlay.
    void toggleOptions();
    void showOptions();
    void hideOptions();
    void optionsIsGone();

    // The keys (KSGameViewKeys.cpp): where Esc taps (the options button), where Space or Enter taps to
    // dismiss a turn banner or the end of the match, and where and from which aim the keys draw the bow.
    platform::Point optionsButtonPoint() const;
    std::optional<platform::Point> confirmPoint() const;
    std::optional<platform::KeyAimStart> keyAimStart() const;
    // Keeps the aim a figure looses, which the keys take up again on its next turn.
    void noteLoosedAim(const KSPlayer& shooter);

    const std::vector<std::weak_ptr<KSHitTarget>>& targets() const { return targets_; }

    // Online (KSGameViewOnline.cpp): a two-player match against another machine, where this side aims only
    // `localPlayer`'s figure and the online session plays the other's from what its player sends.
    void setOnline(int localPlayer);
    bool isOnline() const { return localPlayer_ >= 0; }
    int localPlayer() const { return localPlayer_; }
    // The shots loosed in this match so far.
    std::uint32_t shots() const { return shots_; }
    // Whether the other player may loose now: their turn, nothing in flight, the match not over.
    bool awaitsRemoteShot() const;
    // The other player draws their bow (the figure and the readouts follow), or looses.
    void remoteAim(float power, float angle);
    void remoteRelease(float power, float angle);
    void remoteOptions(int player, const std::string& bow, const std::string& color);
    // The pause while the other side is silent: "Waiting for your opponent..." with the seconds left, or gone.
    void showWaiting(std::optional<double> secondsLeft);
    bool isWaitingShown() const { return waitingView_ && !waitingView_->isHidden(); }
    // The figure the options overlay sets the bow and colour of: this side's own online, else the one whose
    // turn it is.
    static std::shared_ptr<KSPlayer> optionsFigure();

    void touchesBegan(const platform::TouchSet& touches) override;
    void touchesMoved(const platform::TouchSet& touches) override;
    void touchesEnded(const platform::TouchSet& touches) override;
    void touchesCancelled(const platform::TouchSet& touches) override;

    bool isGameOver() const { return gameOver_; }
    bool isAgainstComp() const { return againstComp_; }
    bool isOpponentsMove() const { return opponentsMove_; }
    bool isOptions() const { return options_; }
    bool isPaused() const { return paused_; }
    int timer() const { return timer_; }
    float startx() const { return startx_; }
    float starty() const { return starty_; }
    // The mode for the state line: "practice" once a target is added, "computer" against the computer,
    // otherwise "two".
    std::string mode() const;

    // The match's views and state, in declaration order. Public so that the state line, screenshots and
    // tests can read them; only the match writes them.
    std::shared_ptr<platform::ImageView> startLineNubView_;
    std::shared_ptr<platform::View> lineView_;
    std::shared_ptr<platform::View> endLineNumbView_;
    std::shared_ptr<platform::View> controlsView_;
    std::shared_ptr<platform::Label> angleLabel_;
    std::shared_ptr<platform::Label> powerLabel_;
    float startx_ = 0;
    float starty_ = 0;
    std::shared_ptr<platform::View> players_;
    std::shared_ptr<platform::View> arrows_;
    std::weak_ptr<KSArrow> currentArrow_;
    std::shared_ptr<platform::View> ground_;
    std::shared_ptr<platform::View> sky_;
    std::shared_ptr<platform::ImageView> sun_;
    std::shared_ptr<platform::View> gameView_;
    std::shared_ptr<platform::View> healthView_;
    std::shared_ptr<platform::ImageView> redHealth_, redHealthBar_, redHealthLeftCap_, redHealthRightCap_;
    std::shared_ptr<platform::ImageView> blueHealth_, blueHealthBar_, blueHealthLeftCap_, blueHealthRightCap_;
    std::shared_ptr<platform::Label> time_;
    std::vector<std::weak_ptr<KSHitTarget>> targets_;
    std::shared_ptr<platform::View> targetsView_;
    std::shared_ptr<KSOptionsScreen> optionsScreen_;
    std::shared_ptr<platform::ImageView> optionsButton_;
    std::shared_ptr<platform::View> pausedView_;
    bool gameOver_ = false;
    bool againstComp_ = false;
    KSComputerLevel computerLevel_ = KSComputerLevel::Classic;
    bool opponentsMove_ = false;
    bool options_ = false;
    bool paused_ = false;
    float targetPower_ = 0, targetAngle_ = 0, oldPower_ = 0, oldAngle_ = 0, targetAnimation_ = 0;
    std::weak_ptr<KSPlayer> opponent_;
    // What the computer keeps of its own shots in this match, at the levels that aim at the person.
    KSComputerAim::Memory computerMemory_;
    int timer_ = 0;

private:
    std::shared_ptr<KSGameView> self();
    // A draw of the game's random numbers as a fraction in [0, 1): where the blue figure stands, how high the
    // computer aims.
    static float randomFraction();
    // An aim read from a finger's place: what the readouts show and what the figure is handed.
    struct AimReading {
        float direction = 0;  // of the drag, from the touch-down point towards the finger
        float lineLength = 0;
        float power = 0;  // as handed to the figure: the line's length, or 275 with a crossbow
        double degrees = 0;
    };
    AimReading readAim(platform::Point finger, const KSPlayer& shooter) const;
    // What the aim readouts must not cover, in the match view's points: the health strip while it shows, and the
    // options button.
    std::vector<platform::Rect> readoutsKeepClear() const;
    void hideAimMarks();
    void beginAim(const platform::TouchSet& touches);
    void moveAim(const platform::TouchSet& touches);
    // Looses the arrow if the drag that just ended was long enough, with the aim its readouts showed.
    void endAim(KSPlayer& shooter, platform::UserInfo shownAim, const platform::TouchSet& touches);
    // Ends the gesture of the touch now down, whatever ends it: its marks go and the knob is let go. Returns the
    // figure the gesture was aiming for this turn, if it was.
    std::shared_ptr<KSPlayer> endGesture();
    void showTurnPicture(const std::shared_ptr<platform::Image>& picture);
    void dismissTurnPicture();
    // Starts the computer's move if it owes one and nothing stands in its way (see the definition).
    void startOwedMove();
    // The computer's shot at a level that aims at the person, after a look at where its last arrow lies.
    KSComputerAim::Shot aimedShot(const KSPlayer& shooter);
    void panToFigure(const KSPlayer& figure, const std::string& animationName);
    // What this match's figures and arrows report to.
    KSMatchLink link();

    // The aim of the touch now down: set when the match accepted its beginning as an aim for that figure.
    std::weak_ptr<KSPlayer> aimingFor_;
    // The aim the readouts show, as it is handed to the figure; empty until the drag's first move.
    platform::UserInfo shownAim_;
    // Against the computer: the person has loosed, and the computer's one move in answer has not yet begun.
    bool computerOwesMove_ = false;
    // The computer's newest arrow, which it looks at before its next shot.
    std::weak_ptr<KSArrow> computerArrow_;
    // When the newest arrow was loosed, on the run loop's clock.
    double lastLaunch_ = 0;
    // The turn picture of a shot that ended while the overlay was up; it is shown once the overlay has gone.
    std::shared_ptr<platform::Image> waitingTurnPicture_;
    // Every close of the options overlay still pending.
    std::vector<std::weak_ptr<platform::Timer>> closings_;
    bool targetAdded_ = false;
    // The last aim each figure loosed, by player id: drag length and shot angle in degrees.
    std::optional<platform::KeyAimStart> loosed_[2];
    // Online: the player id this side plays (-1: not online), the shots loosed, the other player's readouts and
    // the waiting panel.
    int localPlayer_ = -1;
    std::uint32_t shots_ = 0;
    std::shared_ptr<platform::View> waitingView_;
    std::shared_ptr<platform::Label> waitingLabel_;
    std::shared_ptr<platform::Timer> bannerTimer_;
    void onlineShotAtRest();
    void onlineTurnBanner(const KSPlayer& next);
    bool onlineGateRefuses(const KSPlayer& shooter) const;
};
