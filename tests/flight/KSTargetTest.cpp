// The practice target: its hit rectangle, and a strike with its sound.

#include <gtest/gtest.h>

#include "flight/KSTarget.h"
#include "tests/support/FakeMatch.h"
#include "tests/support/FlightWorld.h"

using platform::Point;
using platform::Rect;

namespace {

// The tests compare this sound's play count with one read just before the strike, so earlier plays
// don't matter.
const char* const kThud = "AXE_SINGLE_AXE_H_HB010903";

class KSTargetTest : public FlightWorld {};

TEST_F(KSTargetTest, HitRectangleIsTheFaceAndMovesWithTheTarget) {
    auto target = KSTarget::create(Rect(1500, 150, 100, 150));
    // The face is the right-hand quarter of the frame, x from 1500 + 75 = 1575 to 1600, and its
    // top 83 points, y from 150 to 233.
    EXPECT_EQ(target->hitRect(), Rect(1575, 150, 25, 83));
    target->setFrame(Rect(1000, 100, 100, 150));
    EXPECT_EQ(target->hitRect(), Rect(1075, 100, 25, 83));
    ASSERT_EQ(target->subviews().size(), 1u);
    auto face = std::dynamic_pointer_cast<platform::ImageView>(target->subviews()[0]);
    ASSERT_TRUE(face && face->image());
    EXPECT_EQ(face->image()->path(), "target.png");
}

// An arrow loosed with no power at a point is tested there at its first tick, before it falls.
TEST_F(KSTargetTest, ArrowsStrikeTheFaceOnly) {
    struct Case {
        Point p;
        // The left and top edges count as hits and the right and bottom edges don't: 1575,150
        // strikes, while x = 1600 and y = 150 + 83 = 233 miss. The point at x = 1560 is inside the
        // frame but left of the face.
        bool hit;
    } cases[] = {{{1580, 200}, true}, {{1575, 150}, true}, {{1560, 200}, false}, {{1580, 233}, false},
                 {{1600, 200}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        // The run loop, the arrows and the sounds are shared by the whole process, so each case
        // clears them before it builds its own match and target.
        platform::RunLoop::main().reset();
        KSArrow::resetForTests();
        KSSoundManager::stopAllSounds();
        log.clear();
        auto match = std::make_shared<FakeMatch>();
        FakeMatch::makeCurrent(match);
        auto target = KSTarget::create(Rect(1500, 150, 100, 150));
        match->targets.push_back(target);
        int thuds = plays(kThud);

        auto arrow = match->loose(c.p, 0, 0);
        advanceTicks(1);
        // A strike ends the flight within that one tick; a miss leaves the arrow in the air.
        EXPECT_EQ(arrow->isFlying(), !c.hit);
        EXPECT_EQ(logCount("Hit Target"), c.hit ? 1 : 0);
        EXPECT_EQ(plays(kThud), thuds + (c.hit ? 1 : 0));
        // The rest of the flight strikes nothing more.
        platform::RunLoop::main().advanceBy(3);
        EXPECT_EQ(plays(kThud), thuds + (c.hit ? 1 : 0));
    }
}

TEST_F(KSTargetTest, EachStrikeSoundsOnce) {
    auto target = KSTarget::create(Rect(1500, 150, 100, 150));
    for (int strike = 1; strike <= 3; ++strike) {
        // Silences the previous thud, so that each strike starts with nothing sounding.
        KSSoundManager::stopAllSounds();
        int thuds = plays(kThud);
        // Called directly with no arrow loosed, which shows that the sound comes from hitPoint
        // itself.
        target->hitPoint({5, 5});
        EXPECT_EQ(plays(kThud), thuds + 1);
    }
}

}  // namespace
