#pragma once

// A stand-in for the match, for the figure and arrow tests: it owns an arrows layer, holds a targets list and
// writes down what the figures and arrows ask of it, with the run loop's time of each call.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "flight/KSArrow.h"
#include "flight/KSHitTarget.h"
#include "flight/KSMatchLink.h"
#include "platform/RunLoop.h"
#include "platform/View.h"

struct FakeMatch {
    std::shared_ptr<platform::View> arrowsLayer = platform::View::create(platform::Rect(0, 0, 5000, 1517));
    std::vector<std::weak_ptr<KSHitTarget>> targets;
    std::vector<platform::Point> followed;
    std::vector<double> shotEnds;
    std::vector<std::pair<float, int>> healthReports;

    // Makes this match the running one for as long as it lives, the way a real match registers itself.
    static void makeCurrent(const std::shared_ptr<FakeMatch>& match) {
        std::weak_ptr<FakeMatch> weak = match;
        KSMatchLink link;
        link.match = std::weak_ptr<const void>(weak);
        link.targets = [weak] {
            auto m = weak.lock();
            return m ? m->targets : std::vector<std::weak_ptr<KSHitTarget>>{};
        };
        link.followArrowAtLocation = [weak](platform::Point p) {
            if (auto m = weak.lock()) m->followed.push_back(p);
        };
        link.arrowHitTheGround = [weak] {
            if (auto m = weak.lock()) m->shotEnds.push_back(platform::RunLoop::main().now());
        };
        link.setHealth = [weak](float health, int player) {
            if (auto m = weak.lock()) m->healthReports.emplace_back(health, player);
        };
        KSMatchLink::setCurrent(std::move(link));
    }

    // Looses an arrow of this match from p, as the match's fire step does: the arrows layer owns it.
    std::shared_ptr<KSArrow> loose(platform::Point p, float power, float angle, const std::string& color = "red") {
        auto arrow = KSArrow::create(platform::Rect(p.x - 25, p.y, 61, 5), color);
        arrowsLayer->addSubview(arrow);
        arrow->setPower(power, angle);
        arrow->flyFrominitialPosition(p);
        return arrow;
    }
};

// A rectangle that counts its strikes.
struct FakeTarget : KSHitTarget {
    explicit FakeTarget(platform::Rect r) : rect(r) {}
    platform::Rect hitRect() const override { return rect; }
    void hitPoint(platform::Point p) override { hits.push_back(p); }
    platform::Rect rect;
    std::vector<platform::Point> hits;
};

// One flight tick of the shared timer is 1/80 s; tests step the virtual clock by whole ticks.
constexpr double kTick = 0.0125;
inline void advanceTicks(int n) {
    for (int i = 0; i < n; ++i) platform::RunLoop::main().advanceBy(kTick);
}
