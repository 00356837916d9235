#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flight/KSHitTarget.h"
#include "platform/ImageView.h"
#include "platform/Timer.h"
#include "platform/View.h"

// One archer on the field: its game state (draw power, aim, colour, id, health, bow type), the sprites that
// draw it, the bow's pose and the arm rig. The class keeps the registry of the match's figures and whose turn
// it is.
class KSPlayer : public platform::View, public KSHitTarget {
public:
    // Builds the figure in the given colour and enrols it in the registry (it becomes current if it is the
    // first one).
    static std::shared_ptr<KSPlayer> create(platform::Rect frame, std::string color);
    explicit KSPlayer(platform::Rect frame);

    // Registry (class-level). The registry holds its figures weakly; the match's layers own them.
    static void initNewGame();
    static std::vector<std::shared_ptr<KSPlayer>> players();  // live figures, registry order
    static std::shared_ptr<KSPlayer> currentPlayer();
    // The bow frames that may be decoded ahead: the shooter's, whose aim may come next; those of every other
    // figure, and every figure's while an arrow flies (a null shooter), wait until their aim can come.
    static void offerBowFrames(const KSPlayer* shooter);
    bool bowFramesHeldBack() const { return framesHeldBack_; }

    // State.
    float power() const { return power_; }
    void setPower(float p) { power_ = p; }
    float angle() const { return angle_; }
    void setAngle(float a) { angle_ = a; }
    const std::string& color() const { return color_; }
    void setColor(const std::string& c) { color_ = c; }
    int playerId() const { return playerId_; }
    float health() const { return health_; }
    const std::string& bowType() const { return bowType_; }
    void setBowType(const std::string& t) { bowType_ = t; }

    // Hits.
    platform::Rect hitRect() const override;
    void hitPoint(platform::Point p) override;

    // Bow.
    platform::Point bowOrigin(float offsetX, float offsetY, bool followArrow) const;
    platform::Point bowOrigin() const;  // (45, 0, true): where a new arrow starts
    // Where a new arrow would start if the figure held this power and angle (as it keeps them: the power one and a
    // half times what it was handed): bowOrigin() for that aim, which the computer uses to try out a shot.
    platform::Point launchPoint(float power, float angle) const;
    // The aim hand-over: the figure takes the aim a tenth of a second from now, unless it looses its arrow
    // first, since an aim handed over before a release belongs to the shot already gone. The aim is
    // [power, angle] or [power, angle, animate].
    void scheduleAim(platform::UserInfo aim);
    void setPowerAndAngle(platform::Timer& timer);  // takes the timer's user info as the aim
    void setPowerAndAngle(const platform::UserInfo& aim);
    // The power a figure keeps for a drag's: half again as much, or with a crossbow always 412.5.
    static float storedPower(float drag, bool crossbow);
    // The aim taken at once, in place of every hand-over still on its way: the release of a drag hands the
    // figure the drag's final aim, so that the arrow leaves with what the readouts showed, and a drag taken
    // away lowers the bow for good.
    void takeAimNow(const platform::UserInfo& aim);
    // The same with the power as the figure keeps it (storedPower's), exactly: another game's loosed shot.
    void takeShotNow(float keptPower, float angle);
    void releaseBow();
    void setArrowVisible(bool visible);

    // Arms and sprites.
    void updateArms();
    void updateColor();

    // Sprites, readable for tests and screenshots.
    const std::shared_ptr<platform::ImageView>& bodyView() const { return bodyView_; }
    const std::shared_ptr<platform::View>& bowView() const { return bowView_; }
    const std::shared_ptr<platform::ImageView>& bowImageView() const { return bowImageView_; }
    const std::shared_ptr<platform::ImageView>& arrowView() const { return arrowView_; }
    const std::shared_ptr<platform::ImageView>& upperLeftArmView() const { return upperLeftArmView_; }
    const std::shared_ptr<platform::ImageView>& lowerLeftArmView() const { return lowerLeftArmView_; }
    const std::shared_ptr<platform::ImageView>& upperRightArmView() const { return upperRightArmView_; }
    const std::shared_ptr<platform::ImageView>& lowerRightArmView() const { return lowerRightArmView_; }
    const std::shared_ptr<platform::ImageView>& shadow() const { return shadow_; }
    const std::vector<std::shared_ptr<platform::Image>>& animationImages() const { return animationImages_; }
    int shownFrameIndex() const { return shownFrame_; }  // the entry of animationImages the bow shows

    // The two-bone solution of one arm: the directions of the upper segment (from the shoulder) and of the
    // lower one (from the hand back to the elbow). bend is +1 for an elbow on the clockwise side of the
    // shoulder-to-hand line; a hand on the shoulder gives a straight arm along straightAngle.
    struct ArmAngles {
        float upper = 0;
        float lower = 0;
    };
    static ArmAngles solveArm(platform::Point shoulder, platform::Point hand, float bend, float straightAngle);

    // The bow's transform for an aim angle: turned by the angle and pushed forward along its own axis.
    platform::AffineTransform bowPose(float angle) const;

private:
    void takePose(float keptPower, float angle, bool animated);
    // How far the bow stands out from the figure along its own axis at an aim angle.
    float bowPush(float angle) const;
    platform::Point bowPoint(float power, float angle, float offsetX, float offsetY, bool followArrow) const;
    void cancelHandOvers();
    void buildSprites();
    void showFrame(int index);
    // The bow frames of the current colour: at creation always the bow art, on reload that of bowType.
    void loadBowFrames(bool reload);
    void poseArm(platform::ImageView& upper, platform::ImageView& lower, platform::Point shoulder,
                 platform::Point hand, float bend);

    float power_ = 0;
    float angle_ = 0;
    std::string color_;
    int playerId_ = 0;
    float health_ = 100;
    float bowOffset_ = 32;
    std::shared_ptr<platform::ImageView> bodyView_;
    std::shared_ptr<platform::View> bowView_;
    std::shared_ptr<platform::ImageView> bowImageView_;
    std::shared_ptr<platform::ImageView> arrowView_;
    std::shared_ptr<platform::ImageView> upperLeftArmView_;
    std::shared_ptr<platform::ImageView> lowerLeftArmView_;
    std::shared_ptr<platform::ImageView> upperRightArmView_;
    std::shared_ptr<platform::ImageView> lowerRightArmView_;
    std::shared_ptr<platform::ImageView> shadow_;
    std::vector<std::shared_ptr<platform::Image>> animationImages_;
    bool framesHeldBack_ = false;
    void holdBackFrames(bool held);
    int shownFrame_ = 0;
    std::string bowType_ = "bow";
    // The aim hand-overs not yet taken; the release cancels them.
    std::vector<std::weak_ptr<platform::Timer>> handOvers_;
};
