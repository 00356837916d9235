// The match scene: the world with its layers, the screen-fixed strips and marks, the figures and the target.

#include "match/KSGameView.h"

#include <algorithm>
#include <cmath>

#include "flight/KSTarget.h"
#include "overlay/KSOptionsScreen.h"
#include "platform/Random.h"
#include "player/KSPlayer.h"
#include "shell/KSSettings.h"
#include "sound/KSSoundManager.h"

using platform::AffineTransform;
using platform::Color;
using platform::ImageView;
using platform::Label;
using platform::Rect;
using platform::View;

namespace {
// Held weakly: the root view owns the match, and a match that has left the screen must be free to go.
std::weak_ptr<KSGameView> currentGame_;

// The farthest the camera can show to the right. The longest flight is a full-power arrow (450) loosed up and
// to the right, about 44 degrees above level, by the blue figure at the rightmost place addPlayer can give it,
// x 3520: it is followed as far as x 7274 before it rests, and with that point at the screen's centre the view
// ends 240 further on. (To the left, red's full-power arrow from x 190 is followed no further than x -3526, so the
// view never passes x -3766, well inside the tiles; up and down, the camera's height limit and the ground line
// keep the view inside the sky and ground strips.)
constexpr double kFarthestViewRight = 7514;

// Carries a strip's landscape on to the right of its last tile with further tiles of the same picture, every 959
// points as the tiles are, until the farthest view is covered. The tiles are drawn to repeat at that step, so the
// joins show no seam, and the new tiles share the last tile's picture, so they cost no memory; off screen they are
// skipped. They go in behind the last tile, nearest first: where the last tile overlaps the first of them it keeps
// showing its own edge, as it did when nothing lay beyond it.
void extendBackdrop(View& strip) {
    const auto& tiles = strip.subviews();
    const auto last = std::static_pointer_cast<ImageView>(tiles.back());
    const Rect frame = last->frame();
    const int lastStep = static_cast<int>(std::lround(frame.x() / 959.0));
    for (int k = 1; frame.maxX() + (k - 1) * 959.0 < kFarthestViewRight; ++k) {
        auto tile = ImageView::create(last->image());
        tile->setFrame(Rect(static_cast<float>((lastStep + k) * 959.0), 0, frame.width(), frame.height()));
        strip.insertSubview(tile, strip.subviews().size() - 1);
    }
}

// A figure as its player last chose it: their colour and bow, kept between matches and runs. The figure's id is
// the number of figures made before it in this match (red 0, blue 1).
std::shared_ptr<KSPlayer> keptFigure(Rect frame) {
    const size_t id = KSPlayer::players().size();
    const KSSettings& kept = KSSettings::current();
    const std::string defaultColor = id == 0 ? "red" : "blue";
    const std::string color = id < 2 && KSSettings::isColorName(kept.color[id]) ? kept.color[id] : defaultColor;
    auto figure = KSPlayer::create(frame, color);
    if (id < 2 && kept.bow[id] == "crossbow") {
        figure->setBowType("crossbow");
        figure->updateColor();
        // The hands take the crossbow's grip at once, not only at the first aim.
        figure->updateArms();
    }
    return figure;
}

void styleLabel(Label& label, float size) {
    label.setFont("Marker Felt", size);
    label.setShadowColor(Color::white());
    label.setShadowOffset({0, 1});
    label.setTextAlignment(platform::TextAlignment::Center);
    label.setBackgroundColor(Color::clear());
}

// The aim readouts move over everything the match shows (sky, meadow, the figures, the bars), so they are lettered
// as the game's pictures are: heavy, light letters in the dark ink every drawn thing is outlined in.
void styleReadout(Label& label) {
    label.setFont("Marker Felt-Wide", 13);
    label.setTextColor(Color{1, 0.984f, 0.91f, 1});
    label.setOutlineColor(Color{0.18f, 0.125f, 0.094f, 1});
    label.setOutlineWidth(1);
    label.setTextAlignment(platform::TextAlignment::Center);
    label.setBackgroundColor(Color::clear());
}
}  // namespace

std::shared_ptr<KSGameView> KSGameView::create(Rect frame) { return std::make_shared<KSGameView>(frame); }

KSGameView::KSGameView(Rect frame) : View(frame) {}

std::shared_ptr<KSGameView> KSGameView::currentGame() { return currentGame_.lock(); }

float KSGameView::randomFraction() {
    // 2^-31 turns a draw of platform::random() into a fraction in [0, 1).
    return static_cast<float>(platform::random()) * 4.656612873077393e-10f;
}

std::shared_ptr<KSGameView> KSGameView::self() { return std::static_pointer_cast<KSGameView>(shared_from_this()); }

KSMatchLink KSGameView::link() {
    std::weak_ptr<KSGameView> weak = self();
    KSMatchLink link;
    link.match = std::weak_ptr<const void>(weak);
    link.targets = [weak]() -> std::vector<std::weak_ptr<KSHitTarget>> {
        if (auto g = weak.lock()) return g->targets();
        return {};
    };
    link.followArrowAtLocation = [weak](platform::Point p) {
        if (auto g = weak.lock()) g->followArrowAtLocation(p);
    };
    link.arrowHitTheGround = [weak]() {
        if (auto g = weak.lock()) g->arrowHitTheGround();
    };
    link.shotAtRest = [weak]() {
        if (auto g = weak.lock(); g && g->isOnline()) g->onlineShotAtRest();
    };
    link.setHealth = [weak](float health, int player) {
        if (auto g = weak.lock()) g->setHealth(health, player);
    };
    return link;
}

std::string KSGameView::mode() const {
    if (targetAdded_) return "practice";
    if (againstComp_) return "computer";
    return "two";
}

void KSGameView::load() {
    currentGame_ = self();
    // Arrows loosed and figures struck from now on belong to this match.
    KSMatchLink::setCurrent(link());
    becomeFirstResponder();
    setFrame(Rect(0, 0, 480, 320));
    setBackgroundColor(Color::white());

    targets_.clear();
    KSPlayer::initNewGame();

    startLineNubView_ = ImageView::create("circle.png");
    endLineNumbView_ = View::create(Rect(0, 0, 10, 10));
    lineView_ = View::create(Rect(0, 0, 100, 1));
    // The aim line is shaped by its transform alone, which acts about this centre.
    lineView_->setCenter({0, 2.5f});

    // Each readout's frame is its outlined text and no more (wide enough for "270.0˚"), so that keeping the frame on
    // the screen keeps the text there; the aim places it by its centre (see moveAim).
    angleLabel_ = Label::create(Rect(20, 35, 50, 20));
    powerLabel_ = Label::create(Rect(20, 35, 50, 20));

    // Taller than wide on purpose; it never clips, so what lies beyond x 320 is still drawn.
    controlsView_ = View::create(Rect(0, 0, 320, 480));
    gameView_ = View::create(Rect(0, 0, 5000, 800));
    targetsView_ = View::create(Rect(0, 0, 5000, 800));
    players_ = View::create(Rect(0, 0, 5000, 800));

    auto red = keptFigure(Rect(190, 150, 80, 145));
    players_->addSubview(red);
    targets_.push_back(red);

    // The overlay must exist before the ambience starts: the sound manager reads its volume from it.
    optionsScreen_ = KSOptionsScreen::create(Rect(0, 0, 480, 320));

    ground_ = View::create(Rect(0, 265.5f, 5000, 305));
    sky_ = View::create(Rect(0, -1250, 5000, 1517));
    arrows_ = View::create(Rect(0, 0, 5000, 1517));
    healthView_ = View::create(Rect(0, 290, 480, 30));

    redHealth_ = ImageView::create("health/health_bounds.png");
    redHealthBar_ = ImageView::create("health/health_red_middle.png");
    redHealthLeftCap_ = ImageView::create("health/health_red_tips.png");
    redHealthRightCap_ = ImageView::create("health/health_red_tips.png");
    blueHealth_ = ImageView::create("health/health_bounds.png");
    blueHealthBar_ = ImageView::create("health/health_blue_middle.png");
    blueHealthLeftCap_ = ImageView::create("health/health_blue_tip.png");
    blueHealthRightCap_ = ImageView::create("health/health_blue_tip.png");
    redHealth_->setFrame(Rect(5, 7, 192, 15));
    redHealthLeftCap_->setFrame(Rect(5, 7, 5, 14));
    redHealthBar_->setFrame(Rect(10, 7, 182, 14));
    redHealthRightCap_->setFrame(Rect(192, 7, 5, 14));
    redHealthRightCap_->setTransform(AffineTransform::makeScale(-1, 1));
    blueHealth_->setFrame(Rect(283, 7, 192, 15));
    blueHealthLeftCap_->setFrame(Rect(283, 7, 5, 14));
    blueHealthBar_->setFrame(Rect(288, 7, 182, 14));
    blueHealthRightCap_->setFrame(Rect(470, 7, 5, 14));
    blueHealthRightCap_->setTransform(AffineTransform::makeScale(-1, 1));

    // Built leftwards from the blue outline: the label covers the gap x 197 to 283 between the two bars.
    time_ = Label::create(Rect(283, 7, -86, 16));
    time_->setText("23:59");
    styleLabel(*time_, 16);

    healthView_->addSubview(redHealthLeftCap_);
    healthView_->addSubview(redHealthRightCap_);
    healthView_->addSubview(blueHealthLeftCap_);
    healthView_->addSubview(blueHealthRightCap_);
    healthView_->addSubview(redHealthBar_);
    healthView_->addSubview(blueHealthBar_);
    healthView_->addSubview(redHealth_);
    healthView_->addSubview(blueHealth_);
    healthView_->addSubview(time_);
    healthView_->setHidden(true);
    // The bars stand still on screen while the field moves under them: a window keeps them drawn together, the
    // glassy outlines over the bars, and redraws them only when a bar changes. The clock changes every second and
    // is drawn on its own.
    for (const auto& part : healthView_->subviews())
        if (part != time_) part->setRasterized(true);

    sun_ = ImageView::create("sunwithcloud.png");
    sun_->setFrame(Rect(12, 30, 221, 123));
    auto moon = ImageView::create("moon.png");
    moon->setFrame(Rect(500, -1100, moon->frame().width(), moon->frame().height()));

    pausedView_ = View::create(Rect(0, 0, 480, 320));

    gameView_->setBackgroundColor(Color::clear());
    startLineNubView_->setBackgroundColor(Color::clear());
    lineView_->setBackgroundColor(Color::black());
    endLineNumbView_->setBackgroundColor(Color::clear());
    styleReadout(*angleLabel_);
    styleReadout(*powerLabel_);
    ground_->setBackgroundColor(Color::clear());

    // Thirteen tiles, each overlapping the next by a point, reach past both ends of the field; each strip then
    // carries the landscape on as far to the right as a full-power shot can take the camera.
    for (int i = -6; i <= 6; ++i) {
        const float x = static_cast<float>(i * 959.0);
        auto skyTile = ImageView::create("background.jpg");
        skyTile->setFrame(Rect(x, 0, 960, 1517));
        sky_->addSubview(skyTile);
        auto groundTile = ImageView::create("background_bottom.jpg");
        groundTile->setFrame(Rect(x, 0, 960, 305));
        ground_->addSubview(groundTile);
    }
    extendBackdrop(*sky_);
    extendBackdrop(*ground_);
    // The sky with its sun and moon, and the ground, never change during a match: a window keeps them drawn and
    // only moves them with the camera.
    sky_->setRasterized(true);
    sun_->setRasterized(true);
    moon->setRasterized(true);
    ground_->setRasterized(true);

    startLineNubView_->setHidden(true);
    lineView_->setHidden(true);
    endLineNumbView_->setHidden(true);
    angleLabel_->setHidden(true);
    powerLabel_->setHidden(true);

    controlsView_->addSubview(lineView_);
    controlsView_->addSubview(startLineNubView_);
    controlsView_->addSubview(endLineNumbView_);
    controlsView_->addSubview(angleLabel_);
    controlsView_->addSubview(powerLabel_);
    controlsView_->addSubview(pausedView_);

    gameView_->addSubview(sky_);
    gameView_->addSubview(sun_);
    gameView_->addSubview(moon);
    gameView_->addSubview(targetsView_);
    gameView_->addSubview(arrows_);
    gameView_->addSubview(ground_);
    gameView_->addSubview(players_);

    controlsView_->addSubview(optionsScreen_);
    optionsButton_ = ImageView::create("options/optionsbutton.png");
    const platform::Size button = optionsButton_->frame().size;
    optionsButton_->setFrame(Rect(470 - button.width, 5, button.width, button.height));
    controlsView_->addSubview(optionsButton_);
    optionsScreen_->setHidden(true);

    addSubview(gameView_);
    addSubview(healthView_);
    addSubview(controlsView_);

    schedule(1.0, &KSGameView::update, {}, true);

    KSSoundManager::playSoundWithId("light-wind-and-birds-loop");
}

void KSGameView::addPlayer() {
    const float x = randomFraction() * 1000.0f + 2520.0f;
    auto blue = keptFigure(Rect(x, 150, 80, 145));

    // A tenth of a second later the blue figure turns towards the red one, without animating.
    blue->scheduleAim(platform::UserInfo{0.0f, 3.1415927f, false});

    players_->addSubview(blue);
    targets_.push_back(blue);
}

void KSGameView::addTarget() {
    auto back = ImageView::create("target_back.png");
    const platform::Size backSize = back->frame().size;
    auto target = KSTarget::create(Rect(1500, 150, 100, 150));
    const Rect face = target->frame();
    back->setFrame(Rect(face.x() + face.width() + 3.5f, face.y(), backSize.width, backSize.height));

    // The face lies behind the arrow layer and the back piece in front of it, so a struck arrow shows on the
    // face and disappears behind the back.
    players_->addSubview(back);
    targetsView_->addSubview(target);
    targets_.push_back(target);
    targetAdded_ = true;
}
