// The figure's sprites: the files they come from, their layout, the colour and bow changes, missing pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/Bundle.h"
#include "platform/Image.h"
#include "tests/support/PlayerWorld.h"

using platform::AffineTransform;
using platform::Rect;

namespace {

class KSPlayerSprites : public PlayerWorld {
protected:
    // A missing view or picture becomes an empty string, so a comparison fails with a readable
    // message where a null dereference would stop the test.
    static std::string path(const std::shared_ptr<platform::ImageView>& v) {
        return v && v->image() ? v->image()->path() : "";
    }
    // Null entries stay in the list as empty strings, which keeps every later frame at its own
    // index.
    static std::vector<std::string> framePaths(const KSPlayer& f) {
        std::vector<std::string> paths;
        for (const auto& image : f.animationImages()) paths.push_back(image ? image->path() : "");
        return paths;
    }
    // Number 15 is skipped, so 21 numbers give 20 frames, and from index 14 on the file number is
    // two ahead of the index: index 13 is bow-14, index 14 is bow-16.
    static std::vector<std::string> bowFrames(const std::string& color) {
        std::vector<std::string> paths;
        for (int n = 1; n <= 21; ++n)
            if (n != 15) paths.push_back(platform::format("colors/%@/bow-%02d.png", color, n));
        return paths;
    }
    // Holds for a figure with the bow, since it compares the bow's frames. All four arm segments
    // share one picture, and the shadow lies outside the colour folders.
    static void expectColour(const KSPlayer& f, const std::string& color) {
        std::string dir = "colors/" + color + "/";
        EXPECT_EQ(path(f.bodyView()), dir + "body.png");
        EXPECT_EQ(path(f.arrowView()), dir + "arrow.png");
        for (const auto& arm : {f.upperLeftArmView(), f.lowerLeftArmView(), f.upperRightArmView(),
                                f.lowerRightArmView()})
            EXPECT_EQ(path(arm), dir + "non-rotated-arm.png");
        EXPECT_EQ(path(f.shadow()), "shadow.png");
        EXPECT_EQ(framePaths(f), bowFrames(color));
    }
};

TEST_F(KSPlayerSprites, ColourNamesTheFolder) {
    auto f = red();
    expectColour(*f, "red");
    EXPECT_EQ(path(f->bowImageView()), "colors/red/bow-01.png");

    // The figure is aimed first so that its pose differs from the one it was built with; otherwise
    // a recolouring that reset the pose would go unnoticed.
    f->setPowerAndAngle(platform::UserInfo{100.f, 0.3f});
    auto pose = f->bowView()->transform();
    auto arm = f->upperLeftArmView()->transform();
    auto arrowFrame = f->arrowView()->frame();
    f->setColor("green");
    f->updateColor();
    expectColour(*f, "green");
    EXPECT_EQ(f->shownFrameIndex(), 0);
    EXPECT_EQ(f->bowImageView()->frame(), Rect(0, 0, 23, 103));
    // A new colour changes pictures only, not the pose.
    EXPECT_EQ(f->bowView()->transform(), pose);
    EXPECT_EQ(f->upperLeftArmView()->transform(), arm);
    EXPECT_EQ(f->arrowView()->frame(), arrowFrame);
}

// The frames and the image view's frame have to change together, in both directions: a bow picture
// left in the crossbow's 80 by 15 frame would not have its 23 by 103 size.
TEST_F(KSPlayerSprites, CrossbowAndBackToTheBow) {
    auto f = red();
    f->setBowType("crossbow");
    f->updateColor();
    std::vector<std::string> crossbow;
    for (int n = 1; n <= 18; ++n) crossbow.push_back(platform::format("colors/red/crossbow%02d.png", n));
    EXPECT_EQ(framePaths(*f), crossbow);
    EXPECT_EQ(f->bowImageView()->frame(), Rect(-20, 45, 80, 15));
    EXPECT_EQ(path(f->bowImageView()), "colors/red/crossbow01.png");

    f->setBowType("bow");
    f->updateColor();
    EXPECT_EQ(framePaths(*f), bowFrames("red"));
    EXPECT_EQ(f->bowImageView()->frame(), Rect(0, 0, 23, 103));
}

TEST_F(KSPlayerSprites, LayoutOfTheFigure) {
    auto r = red();
    auto b = blue();
    // Back to front: shadow, the arms behind the body, the bow in front of everything.
    std::vector<platform::View*> order;
    // Raw pointers are compared, so the test checks that these very views stand in this order, not
    // just views that look alike.
    for (const auto& v : r->subviews()) order.push_back(v.get());
    std::vector<platform::View*> expected{r->shadow().get(),          r->upperLeftArmView().get(),
                                          r->lowerLeftArmView().get(), r->upperRightArmView().get(),
                                          r->lowerRightArmView().get(), r->bodyView().get(),
                                          r->bowView().get()};
    EXPECT_EQ(order, expected);
    ASSERT_EQ(r->bowView()->subviews().size(), 2u);
    EXPECT_EQ(r->bowView()->subviews()[0], r->bowImageView());
    EXPECT_EQ(r->bowView()->subviews()[1], r->arrowView());

    // The second figure's body is mirrored by the -1 scale. Mirroring about the view's centre
    // leaves the frame's width alone, so the two frames differ in their x offset only.
    EXPECT_EQ(r->bodyView()->transform(), (AffineTransform{1, 0, 0, 1, -7, 0}));
    EXPECT_EQ(b->bodyView()->transform(), (AffineTransform{-1, 0, 0, 1, 7, 0}));
    platform::Size body = r->bodyView()->image()->size();
    EXPECT_EQ(r->bodyView()->frame(), Rect(-7, 0, body.width, body.height));
    EXPECT_EQ(b->bodyView()->frame(), Rect(7, 0, body.width, body.height));

    EXPECT_EQ(r->shadow()->frame(), Rect(-37, 104, 71, 15));
    // A new figure's arrow lies at x 7, the place it also takes after a release. Aiming with power
    // 0 puts it at 14 instead.
    EXPECT_EQ(r->arrowView()->frame(), Rect(7, 47, 61, 5));
    EXPECT_EQ(r->bowView()->center(), platform::Point(19, 31.5f));
    EXPECT_EQ(r->bowView()->bounds().size, platform::Size(38, 103));
    EXPECT_EQ(r->bowView()->transform(), AffineTransform::makeTranslation(32, 0));
    EXPECT_EQ(r->shownFrameIndex(), 0);

    // The arms get their first pose while the figure is built: level, at rest, facing right.
    std::vector<AffineTransform> built;
    for (const auto* f : {r.get(), b.get()})
        for (const auto& arm : {f->upperLeftArmView(), f->lowerLeftArmView(), f->upperRightArmView(),
                                f->lowerRightArmView()}) {
            // Without this check the comparison below would also pass if neither the building of
            // the figure nor updateArms posed anything, as both lists would hold identities.
            EXPECT_FALSE(arm->transform().isIdentity());
            built.push_back(arm->transform());
        }
    std::vector<AffineTransform> posed;
    for (auto* f : {r.get(), b.get()}) {
        // Posing again with an unchanged aim must give the same transforms, so updateArms may be
        // called repeatedly without the arms creeping.
        f->updateArms();
        for (const auto& arm : {f->upperLeftArmView(), f->lowerLeftArmView(), f->upperRightArmView(),
                                f->lowerRightArmView()})
            posed.push_back(arm->transform());
    }
    EXPECT_EQ(built, posed);
}

TEST_F(KSPlayerSprites, MissingPicturesGiveEmptySpritesAndOneLineEach) {
    // The process id keeps test processes running side by side from sharing, and deleting, one
    // another's folder.
    auto empty = std::filesystem::temp_directory_path() / ("kestrin-no-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    // The folder goes with the test, however the test ends.
    struct RemovedAfter {
        std::filesystem::path path;
        // A failed ASSERT returns from the test early, and this destructor still runs. It uses the
        // overload with an error code because an exception leaving a destructor would end the
        // program.
        ~RemovedAfter() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removedAfter{empty};
    platform::Bundle::setResourceDirectory(empty.string());
    // Pictures loaded by earlier tests could still be served from the cache, so it is emptied once
    // the folder has been switched and before the figure is made.
    platform::Image::clearCache();

    auto f = red();
    EXPECT_EQ(logMentions("colors/red/body.png"), 1);
    // Number 15 is not part of the bow's frames, so it is never asked for and never reported as
    // missing.
    EXPECT_EQ(logMentions("colors/red/bow-15.png"), 0);
    EXPECT_GE(logMentions("colors/red/bow-21.png"), 1);
    EXPECT_FALSE(f->bodyView()->image());
    // Frames that failed to load keep their places as nulls, so the frame index worked out from
    // the power stays within the list.
    ASSERT_EQ(f->animationImages().size(), 20u);
    for (const auto& image : f->animationImages()) EXPECT_FALSE(image);

    // Aiming, loosing and recolouring go on with nothing to show.
    f->setPowerAndAngle(platform::UserInfo{120.f, 0.2f});
    // The request of 120 becomes a power of 180, and 1 + 180 / 20 = 10.
    EXPECT_EQ(f->shownFrameIndex(), 10);
    EXPECT_FALSE(f->bowImageView()->image());
    f->releaseBow();
    f->setBowType("crossbow");
    f->updateColor();
    EXPECT_EQ(f->animationImages().size(), 18u);
    EXPECT_EQ(logMentions("colors/red/crossbow18.png"), 1);
    std::filesystem::remove_all(empty);
}

}  // namespace
