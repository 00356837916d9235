#pragma once

// Figures live in a layer owned by the test, as they live in the match's figure layer; the registry only
// names them.

#include <memory>
#include <string>

#include "platform/View.h"
#include "player/KSPlayer.h"
#include "tests/support/FakeMatch.h"
#include "tests/support/FlightWorld.h"

class PlayerWorld : public FlightWorld {
protected:
    void SetUp() override {
        FlightWorld::SetUp();
        FakeMatch::makeCurrent(match);
    }

    std::shared_ptr<KSPlayer> addFigure(platform::Rect frame, const std::string& color) {
        auto figure = KSPlayer::create(frame, color);
        layer->addSubview(figure);
        return figure;
    }
    std::shared_ptr<KSPlayer> red() { return addFigure(platform::Rect(190, 150, 80, 145), "red"); }
    std::shared_ptr<KSPlayer> blue() { return addFigure(platform::Rect(2600, 150, 80, 145), "blue"); }

    std::shared_ptr<FakeMatch> match = std::make_shared<FakeMatch>();
    std::shared_ptr<platform::View> layer = platform::View::create(platform::Rect(0, 0, 5000, 800));
};
