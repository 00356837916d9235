#include <gtest/gtest.h>

#include <numbers>

#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/RunLoop.h"
#include "platform/View.h"
#include "tests/support/PlatformExpect.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

using expect::kPi;

class ViewTest : public testing::Test {
protected:
    void SetUp() override { testworld::reset(); }
    void TearDown() override { testworld::reset(); }
};

}  // namespace

TEST_F(ViewTest, FrameCentreAndBoundsAgree) {
    auto v = View::create(Rect(190, 150, 80, 145));
    EXPECT_EQ(v->frame(), Rect(190, 150, 80, 145));
    EXPECT_EQ(v->center(), (Point{230, 222.5f}));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 80, 145));
    v->setCenter({100, 100});
    EXPECT_EQ(v->frame(), Rect(60, 27.5f, 80, 145));
    v->setBounds(Rect(0, 0, 20, 10));
    EXPECT_EQ(v->frame(), Rect(90, 95, 20, 10));
    EXPECT_EQ(v->center(), (Point{100, 100}));
    // A frame that does not survive a trip through the centre in floats still reads back as it was set.
    v->setFrame(Rect(0.1f, 0.7f, 0.3f, 1.9f));
    EXPECT_EQ(v->frame(), Rect(0.1f, 0.7f, 0.3f, 1.9f));
}

TEST_F(ViewTest, FrameOfATransformedViewIsTheBoxAroundItsBounds) {
    // A figure struck while turned: its hit area is the box around the turned rectangle, about the same centre.
    auto v = View::create(Rect(190, 150, 80, 145));
    v->setTransform(AffineTransform::makeRotation(kPi / 2));
    expect::near(v->frame(), Rect(230 - 72.5f, 222.5f - 40, 145, 80));
    EXPECT_EQ(v->center(), (Point{230, 222.5f}));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 80, 145));

    v->setTransform(AffineTransform::makeRotation(kPi / 4));
    float side = (80 + 145) / std::sqrt(2.f);
    expect::near(v->frame(), Rect(230 - side / 2, 222.5f - side / 2, side, side));

    // Mirroring keeps the frame; a translation in the transform moves it.
    v->setTransform(AffineTransform::makeScale(-1, 1).translated(-7, 0));
    expect::near(v->frame(), Rect(197, 150, 80, 145));
}

TEST_F(ViewTest, PointsConvertThroughEveryTransformAndBack) {
    auto root = View::create(Rect(0, 0, 480, 320));
    auto world = View::create(Rect(-1000, -50, 5000, 800));
    auto figure = View::create(Rect(2500, 150, 80, 145));
    auto arm = View::create(Rect(10, 20, 40, 10));
    root->addSubview(world);
    world->addSubview(figure);
    figure->addSubview(arm);
    figure->setTransform(AffineTransform::makeScale(-1, 1));  // the second figure faces left
    arm->setTransform(AffineTransform::makeRotation(kPi / 2));

    // The arm's own (0, 0) corner: rotated about the arm's centre (30, 25), mirrored about the figure's centre
    // (40, 72.5 in the figure), then shifted by the world.
    // (0, 0) is (−20, −5) from the arm's bounds centre; a quarter turn makes that (5, −20) from (30, 25).
    Point inFigure{30 + 5, 25 - 20};
    Point inWorld{2540 - (inFigure.x - 40), 150 + inFigure.y};
    Point onScreen{inWorld.x - 1000, inWorld.y - 50};
    expect::near(arm->convertPointToView({0, 0}, figure.get()), inFigure);
    expect::near(arm->convertPointToView({0, 0}, world.get()), inWorld);
    expect::near(arm->convertPointToView({0, 0}, nullptr), onScreen);
    expect::near(arm->convertPointFromView(onScreen, nullptr), {0, 0});
    expect::near(arm->convertPointFromView(inWorld, world.get()), {0, 0});

    // Between branches of the tree, and a round trip.
    auto sibling = View::create(Rect(3000, 100, 50, 50));
    world->addSubview(sibling);
    Point p = arm->convertPointToView({12, 3}, sibling.get());
    expect::near(sibling->convertPointToView(p, arm.get()), {12, 3});

    // The bounds origin scrolls the content: the children move the other way.
    world->setBounds(Rect(100, 0, 5000, 800));
    expect::near(sibling->convertPointToView({0, 0}, nullptr), {3000 - 1000 - 100, 100 - 50});
}

TEST_F(ViewTest, SubviewsOwnershipAndOrder) {
    auto a = View::create(), b = View::create();
    auto c1 = View::create(), c2 = View::create(), c3 = View::create();
    a->addSubview(c1);
    a->addSubview(c2);
    a->addSubview(c3);
    a->addSubview(c1);  // already a child: it comes to the front
    EXPECT_EQ(a->subviews(), (std::vector<View::Ptr>{c2, c3, c1}));
    a->insertSubview(c1, 0);
    EXPECT_EQ(a->subviews(), (std::vector<View::Ptr>{c1, c2, c3}));

    b->addSubview(a->subviews()[1]);  // moves c2, even given by a reference into a's own list
    EXPECT_EQ(a->subviews(), (std::vector<View::Ptr>{c1, c3}));
    EXPECT_EQ(b->subviews(), (std::vector<View::Ptr>{c2}));
    EXPECT_EQ(c2->superview(), b.get());
    EXPECT_TRUE(c2->isDescendantOf(b.get()));
    EXPECT_FALSE(c2->isDescendantOf(a.get()));

    // A view cannot become its own ancestor's parent.
    c2->addSubview(b);
    EXPECT_EQ(b->superview(), nullptr);

    std::weak_ptr<View> weak = c3;
    c3.reset();
    ASSERT_FALSE(weak.expired()) << "the parent owns its children";
    weak.lock()->removeFromSuperview();
    EXPECT_TRUE(weak.expired()) << "removing a view drops the parent's ownership";
    EXPECT_EQ(a->subviews(), (std::vector<View::Ptr>{c1}));

    // Children held elsewhere outlive a dead parent without pointing back at it.
    a.reset();
    EXPECT_EQ(c1->superview(), nullptr);
    EXPECT_EQ(c1->rootAncestor(), c1.get());
}

TEST_F(ViewTest, ImageViewTakesThePicturesSizeAndKeepsItsFrameOnANewPicture) {
    auto empty = ImageView::create(nullptr);
    EXPECT_EQ(empty->frame(), Rect(0, 0, 0, 0));
    EXPECT_EQ(empty->image(), nullptr);

    // A 2x picture of 64 × 32 pixels is 32 × 16 points.
    auto picture = std::make_shared<Image>("health/bar.png", nullptr, 64, 32, 2);
    auto view = ImageView::create(picture);
    EXPECT_EQ(view->frame(), Rect(0, 0, 32, 16));
    view->setFrame(Rect(5, 6, 100, 8));
    view->setImage(std::make_shared<Image>("health/other.png", nullptr, 10, 10, 1));
    EXPECT_EQ(view->frame(), Rect(5, 6, 100, 8));
    EXPECT_EQ(view->image()->path(), "health/other.png");
    view->setImage(nullptr);
    EXPECT_EQ(view->frame(), Rect(5, 6, 100, 8));
}
