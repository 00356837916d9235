#include "flight/KSMatchLink.h"

#include "match/KSGameView.h"

namespace {
std::function<KSMatchLink()>& testProvider() {
    static std::function<KSMatchLink()> provider;
    return provider;
}
}  // namespace

KSMatchLink KSMatchLink::current() {
    if (testProvider()) return testProvider()();
    KSMatchLink link;
    std::shared_ptr<KSGameView> game = KSGameView::currentGame();
    if (!game) return link;
    std::weak_ptr<KSGameView> weak = game;
    link.match = std::weak_ptr<const void>(game);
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
    link.setHealth = [weak](float health, int player) {
        if (auto g = weak.lock()) g->setHealth(health, player);
    };
    return link;
}

void KSMatchLink::setCurrentForTests(std::function<KSMatchLink()> provider) { testProvider() = std::move(provider); }
