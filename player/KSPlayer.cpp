#include "player/KSPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "flight/KSMatchLink.h"
#include "platform/Format.h"
#include "platform/Pads.h"
#include "sound/KSSoundManager.h"

using platform::AffineTransform;
using platform::Color;
using platform::Image;
using platform::ImageView;
using platform::Point;
using platform::Rect;
using platform::View;

namespace {

constexpr double kPi = std::numbers::pi;

// The figures of the match being played, in registry order. The match's layers own the figures; the
// registry only names them.
std::vector<std::weak_ptr<KSPlayer>>& registry() {
    static std::vector<std::weak_ptr<KSPlayer>> list;
    return list;
}

std::weak_ptr<KSPlayer>& current() {
    static std::weak_ptr<KSPlayer> player;
    return player;
}

void pruneRegistry() {
    auto& list = registry();
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
}

// The bow frames skip image 15: the art goes from 14 straight to 16.
std::vector<int> bowFrameNumbers() {
    std::vector<int> numbers;
    for (int n = 1; n <= 21; ++n)
        if (n != 15) numbers.push_back(n);
    return numbers;
}

// The arm art is 30 by 10 points and untransformed sits at the figure's origin, so its centre is (15, 5); the
// joint end of a segment lies 12 points left of that centre.
constexpr float kArmCentreX = 15;
constexpr float kArmCentreY = 5;
constexpr float kJointOffset = 12;
constexpr double kSegment = 23;
constexpr float kShoulderY = 32;

}  // namespace

KSPlayer::KSPlayer(Rect frame) : View(frame) {}

std::shared_ptr<KSPlayer> KSPlayer::create(Rect frame, std::string color) {
    auto player = std::make_shared<KSPlayer>(frame);
    pruneRegistry();
    player->color_ = std::move(color);
    player->playerId_ = static_cast<int>(registry().size());
    player->health_ = 100;
    player->bowOffset_ = 32;
    player->bowType_ = "bow";
    player->buildSprites();
    // The newest figure goes to the front and the turn stays with the last entry, so the first figure of a
    // match shoots first however many follow it.
    registry().insert(registry().begin(), player);
    current() = registry().back();
    offerBowFrames(current().lock().get());
    return player;
}

void KSPlayer::initNewGame() {
    current().reset();
    registry().clear();
}

std::vector<std::shared_ptr<KSPlayer>> KSPlayer::players() {
    std::vector<std::shared_ptr<KSPlayer>> live;
    for (const auto& w : registry())
        if (auto p = w.lock()) live.push_back(std::move(p));
    return live;
}

std::shared_ptr<KSPlayer> KSPlayer::currentPlayer() { return current().lock(); }

void KSPlayer::offerBowFrames(const KSPlayer* shooter) {
    // Two figures of one colour share their frames: the shooter's are let go last.
    const auto live = players();
    for (const auto& p : live)
        if (p.get() != shooter) p->holdBackFrames(true);
    for (const auto& p : live)
        if (p.get() == shooter) p->holdBackFrames(false);
}

void KSPlayer::holdBackFrames(bool held) {
    framesHeldBack_ = held;
    for (const auto& image : animationImages_)
        if (image) image->setHeldBack(held);
}

// ---- Hits ----------------------------------------------------------------------------------------------

Rect KSPlayer::hitRect() const {
    Rect own = frame();
    Rect body = bodyView_ ? bodyView_->frame() : Rect();
    return Rect(own.x() + body.x(), own.y() + body.y(), body.width(), body.height());
}

void KSPlayer::hitPoint(Point p) {
    // The point comes relative to the hit rectangle, so the head is the top 27 points of that rectangle
    // whichever way the body is mirrored.
    Rect head(0, 0, hitRect().width(), 27);
    const bool onTheHead = platform::rectContainsPoint(head, p);
    health_ -= onTheHead ? 50.f : 20.f;
    KSSoundManager::playSoundWithId(health_ > 0 ? "VB01_22_03_Grunt_Winded" : "Male_Death_Grunt01");
    // The players on controllers feel the hit land: harder on the head, hardest for the blow that ends it.
    platform::rumblePads(health_ <= 0 ? 1.f : onTheHead ? 0.75f : 0.45f, health_ <= 0 ? 0.5 : 0.25);
    KSMatchLink match = KSMatchLink::current();
    if (match.setHealth) match.setHealth(health_, playerId_);
}

// ---- Bow -----------------------------------------------------------------------------------------------

float KSPlayer::bowPush(float angle) const {
    // Aimed up or down the bow is pushed five points further out, clear of the head and the feet.
    return static_cast<float>(bowOffset_ + 5.0 * std::fabs(std::sin(static_cast<double>(angle))));
}

AffineTransform KSPlayer::bowPose(float angle) const {
    return AffineTransform::identity().rotated(angle).translated(bowPush(angle), 0);
}

Point KSPlayer::bowOrigin(float offsetX, float offsetY, bool followArrow) const {
    return bowPoint(power_, angle_, offsetX, offsetY, followArrow);
}

Point KSPlayer::bowPoint(float power, float angle, float offsetX, float offsetY, bool followArrow) const {
    double f = followArrow ? 1.0 : 0.0;
    float x = static_cast<float>(f * (static_cast<double>(power) / -20.0) - 6.0 + offsetX);
    float y = offsetY - 3;
    double a = angle;
    float k = bowPush(angle);
    // The bow view's centre is (19, 31.5) in the figure; the point is given relative to that centre and
    // carried through the bow's pose.
    double c = std::cos(a), s = std::sin(a);
    float px = static_cast<float>(19.0 + (static_cast<double>(x) + k) * c - static_cast<double>(y) * s);
    float py = static_cast<float>(31.5 + (static_cast<double>(x) + k) * s + static_cast<double>(y) * c);
    Rect own = frame();
    return {own.x() + px, own.y() + py};
}

Point KSPlayer::bowOrigin() const { return bowOrigin(45, 0, true); }

Point KSPlayer::launchPoint(float power, float angle) const { return bowPoint(power, angle, 45, 0, true); }

void KSPlayer::scheduleAim(platform::UserInfo aim) {
    std::erase_if(handOvers_, [](const std::weak_ptr<platform::Timer>& w) {
        auto live = w.lock();
        return !live || !live->isValid();
    });
    handOvers_.push_back(schedule(0.1, &KSPlayer::setPowerAndAngle, std::move(aim)));
}

void KSPlayer::setPowerAndAngle(platform::Timer& timer) { setPowerAndAngle(timer.userInfo()); }

float KSPlayer::storedPower(float drag, bool crossbow) {
    // A crossbow is always spanned to the full: the drag only aims it.
    return crossbow ? 412.5f : drag * 1.5f;
}

void KSPlayer::setPowerAndAngle(const platform::UserInfo& aim) {
    if (aim.size() < 2) return;
    float p = storedPower(aim[0].floatValue(), bowType_ == "crossbow");
    float a = aim[1].floatValue();
    takePose(p, a, aim.size() == 3 && aim[2].boolValue());
}

void KSPlayer::takeShotNow(float keptPower, float angle) {
    cancelHandOvers();
    takePose(keptPower, angle, false);
}

void KSPlayer::takePose(float p, float a, bool animated) {
    // A figure never takes an aim that is not finite: its arrow would fly for ever.
    if (!std::isfinite(p) || !std::isfinite(a)) return;
    power_ = p;
    angle_ = a;

    if (animated) {
        View::beginAnimations("animated arrow");
        View::setAnimationDuration(0.1);
    }
    arrowView_->setFrame(Rect(static_cast<float>(static_cast<double>(p) / -20.0 + 14.0), 47, 61, 5));
    if (animated) View::commitAnimations();

    AffineTransform pose = bowPose(a);
    int n = static_cast<int>(std::fmax(1.0, std::fmin(19.0, static_cast<double>(p / 20.f + 1.f))));
    if (bowType_ == "crossbow") n = 0;
    showFrame(n);

    if (animated) {
        View::beginAnimations("animated rotating bow");
        View::setAnimationDuration(0.1);
    }
    bowView_->setTransform(pose);
    if (animated) View::commitAnimations();

    updateArms();
}

void KSPlayer::cancelHandOvers() {
    for (const auto& weak : handOvers_)
        if (auto handOver = weak.lock()) handOver->invalidate();
    handOvers_.clear();
}

void KSPlayer::takeAimNow(const platform::UserInfo& aim) {
    cancelHandOvers();
    setPowerAndAngle(aim);
}

void KSPlayer::releaseBow() {
    cancelHandOvers();
    showFrame(5);
    power_ = 0;
    arrowView_->setFrame(Rect(7, 47, 61, 5));
    updateArms();
    KSSoundManager::playSoundWithId("BowAndArrow1_SS01_20_1");

    // The turn passes at the launch: the shooter (the last entry) moves to the front.
    pruneRegistry();
    auto& list = registry();
    if (list.empty()) return;
    std::weak_ptr<KSPlayer> shooter = list.back();
    list.insert(list.begin(), shooter);
    list.pop_back();
    current() = list.back();
    // Nobody aims while the arrow flies: the next shooter's frames are decoded once it has come down.
    offerBowFrames(nullptr);
}

void KSPlayer::setArrowVisible(bool visible) {
    arrowView_->setHidden(!visible);
    showFrame(5);
    power_ = 0;
}

void KSPlayer::showFrame(int index) {
    shownFrame_ = index;
    std::shared_ptr<Image> image;
    if (index >= 0 && static_cast<size_t>(index) < animationImages_.size()) image = animationImages_[index];
    bowImageView_->setImage(image);
}

// ---- Arm rig -------------------------------------------------------------------------------------------

void KSPlayer::updateArms() {
    angle_ = static_cast<float>(std::fmod(static_cast<double>(angle_), 2 * kPi));
    float a2 = static_cast<float>(std::fmod(static_cast<double>(angle_) + kPi / 2, 2 * kPi));
    bool facingRight = static_cast<double>(a2) <= kPi;
    float v = facingRight ? 5.f : -5.f;

    Point bowHand, drawingHand;
    if (bowType_ == "bow") {
        bowHand = bowOrigin(7, v, false);
        drawingHand = bowOrigin(1, 0, true);
    } else {
        bowHand = bowOrigin(20, v, false);
        drawingHand = bowOrigin(4, v, false);
    }
    Point origin = frame().origin;
    bowHand = {bowHand.x - origin.x, bowHand.y - origin.y};
    drawingHand = {drawingHand.x - origin.x, drawingHand.y - origin.y};

    // The second figure's body is mirrored and sits further right in its frame, and its shoulders with it.
    Point rightShoulder{playerId_ == 0 ? 5.f : 15.f, kShoulderY};
    Point leftShoulder{playerId_ == 0 ? 25.f : 35.f, kShoulderY};
    // The front arm holds the bow and the back arm draws the string, whichever way the figure faces.
    Point rightHand = facingRight ? drawingHand : bowHand;
    Point leftHand = facingRight ? bowHand : drawingHand;
    float bend = facingRight ? 1.f : -1.f;

    if (upperRightArmView_ && lowerRightArmView_)
        poseArm(*upperRightArmView_, *lowerRightArmView_, rightShoulder, rightHand, bend);
    if (upperLeftArmView_ && lowerLeftArmView_)
        poseArm(*upperLeftArmView_, *lowerLeftArmView_, leftShoulder, leftHand, bend);
}

KSPlayer::ArmAngles KSPlayer::solveArm(Point shoulder, Point hand, float bend, float straightAngle) {
    float dx = hand.x - shoulder.x;
    float dy = hand.y - shoulder.y;
    float d = std::sqrt(dx * dx + dy * dy);
    float phi;
    float alpha;
    if (d == 0) {
        // A hand on its shoulder has no direction: the arm lies straight along the given angle.
        phi = straightAngle;
        alpha = 0;
    } else {
        float slope = dy / dx;
        double direction = std::atan(static_cast<double>(slope));
        if (!(hand.x >= shoulder.x)) direction += kPi;
        phi = static_cast<float>(direction);
        // A hand beyond the arm's reach gets an arm stretched straight towards it.
        double reach = std::clamp(static_cast<double>(d) * 0.5 / kSegment, -1.0, 1.0);
        alpha = static_cast<float>(std::acos(reach));
    }
    ArmAngles angles;
    angles.upper = static_cast<float>(static_cast<double>(phi) + bend * static_cast<double>(alpha));
    angles.lower = static_cast<float>(static_cast<double>(phi) + kPi - bend * static_cast<double>(alpha));
    return angles;
}

void KSPlayer::poseArm(ImageView& upper, ImageView& lower, Point shoulder, Point hand, float bend) {
    ArmAngles angles = solveArm(shoulder, hand, bend, angle_);
    float thetaUpper = angles.upper;
    float thetaLower = angles.lower;

    AffineTransform upperPose = AffineTransform::identity()
                                    .translated(shoulder.x - kArmCentreX, shoulder.y - kArmCentreY)
                                    .rotated(thetaUpper)
                                    .translated(kJointOffset, 0);
    AffineTransform lowerPose = AffineTransform::identity()
                                    .translated(hand.x - kArmCentreX, hand.y - kArmCentreY)
                                    .rotated(thetaLower)
                                    .translated(kJointOffset, 0);
    upper.setTransform(upperPose);
    lower.setTransform(lowerPose);
}

// ---- Sprites -------------------------------------------------------------------------------------------

void KSPlayer::loadBowFrames(bool reload) {
    animationImages_.clear();
    animationImages_.reserve(20);
    if (!reload) {
        for (int n : bowFrameNumbers())
            animationImages_.push_back(Image::named(platform::format("colors/%@/bow-%02d.png", color_, n)));
    } else if (bowType_ == "bow") {
        for (int n : bowFrameNumbers())
            animationImages_.push_back(Image::named(platform::format("colors/%@/%@-%02d.png", color_, bowType_, n)));
    } else {
        for (int n = 1; n <= 18; ++n)
            animationImages_.push_back(Image::named(platform::format("colors/%@/%@%02d.png", color_, bowType_, n)));
    }
    holdBackFrames(framesHeldBack_);
}

void KSPlayer::buildSprites() {
    bodyView_ = ImageView::create(platform::format("colors/%@/%@", color_, "body.png"));
    // The first figure faces right; the second is the same body mirrored, so that it faces the first.
    AffineTransform bodyTransform = playerId_ == 0 ? AffineTransform::makeScale(1, 1).translated(-7, 0)
                                                   : AffineTransform::makeScale(-1, 1).translated(-7, 0);
    bodyView_->setTransform(bodyTransform);

    bowView_ = View::create(Rect(0, -20, 38, 103));
    bowImageView_ = ImageView::create(platform::format("colors/%@/%@.png", color_, bowType_));
    arrowView_ = ImageView::create(platform::format("colors/%@/%@", color_, "arrow.png"));
    std::string arm = platform::format("colors/%@/%@", color_, "non-rotated-arm.png");
    upperLeftArmView_ = ImageView::create(arm);
    lowerLeftArmView_ = ImageView::create(arm);
    upperRightArmView_ = ImageView::create(arm);
    lowerRightArmView_ = ImageView::create(arm);
    updateArms();

    shadow_ = ImageView::create(std::string("shadow.png"));
    shadow_->setFrame(Rect(-37, 104, 71, 15));
    shadow_->setBackgroundColor(Color::clear());

    arrowView_->setFrame(Rect(7, 47, 61, 5));
    loadBowFrames(false);
    showFrame(0);
    bowView_->addSubview(bowImageView_);
    bowView_->addSubview(arrowView_);
    bowView_->setBackgroundColor(Color::clear());
    bowView_->setTransform(AffineTransform::makeTranslation(bowOffset_, 0));

    addSubview(shadow_);
    addSubview(upperLeftArmView_);
    addSubview(lowerLeftArmView_);
    addSubview(upperRightArmView_);
    addSubview(lowerRightArmView_);
    addSubview(bodyView_);
    addSubview(bowView_);
    setBackgroundColor(Color::clear());
}

void KSPlayer::updateColor() {
    bodyView_->setImage(platform::format("colors/%@/%@", color_, "body.png"));
    loadBowFrames(true);
    bowImageView_->setFrame(bowType_ == "bow" ? Rect(0, 0, 23, 103) : Rect(-20, 45, 80, 15));
    showFrame(0);
    arrowView_->setImage(platform::format("colors/%@/%@", color_, "arrow.png"));
    std::string arm = platform::format("colors/%@/%@", color_, "non-rotated-arm.png");
    upperLeftArmView_->setImage(arm);
    lowerLeftArmView_->setImage(arm);
    upperRightArmView_->setImage(arm);
    lowerRightArmView_->setImage(arm);
}
