#include "shell/KSMenuFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

using platform::FocusMove;

namespace {

bool focusShown = false;

// Items whose middles lie closer than this in height read as one row.
constexpr float kRowTolerance = 16;
// How much a step aside costs against a step the way asked: an item straight that way wins over a nearer one
// off to the side.
constexpr float kAsideWeight = 2.5f;

}  // namespace

KSMenuFocus::KSMenuFocus(std::string defaultItem) : default_(std::move(defaultItem)), focused_(default_) {}

bool KSMenuFocus::isShown() { return focusShown; }
void KSMenuFocus::setShown(bool shown) { focusShown = shown; }

void KSMenuFocus::setItems(std::vector<KSFocusItem> items) {
    items_ = std::move(items);
    auto has = [this](const std::string& name) {
        return std::any_of(items_.begin(), items_.end(), [&](const KSFocusItem& i) { return i.name == name; });
    };
    if (has(focused_)) return;
    if (has(default_)) {
        focused_ = default_;
    } else if (!items_.empty()) {
        focused_ = readingOrder(items_).front()->name;
    }
}

const KSFocusItem* KSMenuFocus::focused() const {
    for (const auto& item : items_) {
        if (item.name == focused_) return &item;
    }
    return nullptr;
}

void KSMenuFocus::focus(const std::string& name) { focused_ = name; }

std::vector<const KSFocusItem*> KSMenuFocus::readingOrder(const std::vector<KSFocusItem>& items) {
    std::vector<const KSFocusItem*> order;
    for (const auto& item : items) order.push_back(&item);
    std::stable_sort(order.begin(), order.end(),
                     [](const KSFocusItem* a, const KSFocusItem* b) { return a->frame.center().y < b->frame.center().y; });
    // Rows from the top; an item joins the row of the one above it when their middles are level enough.
    std::vector<std::vector<const KSFocusItem*>> rows;
    for (const KSFocusItem* item : order) {
        if (!rows.empty() && item->frame.center().y - rows.back().front()->frame.center().y < kRowTolerance)
            rows.back().push_back(item);
        else
            rows.push_back({item});
    }
    order.clear();
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(),
                         [](const KSFocusItem* a, const KSFocusItem* b) { return a->frame.center().x < b->frame.center().x; });
        order.insert(order.end(), row.begin(), row.end());
    }
    return order;
}

bool KSMenuFocus::move(FocusMove move) {
    const KSFocusItem* from = focused();
    if (!from || items_.size() < 2) return false;

    if (move == FocusMove::Next || move == FocusMove::Previous) {
        const auto order = readingOrder(items_);
        const auto at = std::find(order.begin(), order.end(), from) - order.begin();
        const auto n = static_cast<long>(order.size());
        const long to = (at + (move == FocusMove::Next ? 1 : n - 1)) % n;
        focused_ = order[static_cast<size_t>(to)]->name;
        return true;
    }

    // The way asked as a unit step: (dx, dy).
    const float wx = move == FocusMove::Left ? -1.f : move == FocusMove::Right ? 1.f : 0.f;
    const float wy = move == FocusMove::Up ? -1.f : move == FocusMove::Down ? 1.f : 0.f;
    const platform::Point c = from->frame.center();
    // Whether an item lies across the way the focus goes: beside it, level with it, for Left and Right; above or
    // below it for Up and Down. Those come first, so that a button goes to the button beside it rather than to
    // a nearer one off to the side.
    auto inLine = [&](const KSFocusItem& item) {
        if (wy != 0) return item.frame.minX() < from->frame.maxX() && from->frame.minX() < item.frame.maxX();
        return item.frame.minY() < from->frame.maxY() && from->frame.minY() < item.frame.maxY();
    };
    const KSFocusItem* best = nullptr;
    // First the items that way, the nearest most in line; when there are none, round to the far side: the
    // farthest back, again the most in line, so that a column or a row goes round in itself.
    for (int pass = 0; pass < 4 && !best; ++pass) {
        const bool round = pass >= 2, lineOnly = pass % 2 == 0;
        float bestScore = std::numeric_limits<float>::infinity();
        for (const auto& item : items_) {
            if (&item == from || (lineOnly && !inLine(item))) continue;
            const platform::Point o = item.frame.center();
            const float along = (o.x - c.x) * wx + (o.y - c.y) * wy;
            const float aside = std::fabs((o.x - c.x) * wy) + std::fabs((o.y - c.y) * wx);
            if (!round && along <= 1) continue;
            const float score = along + kAsideWeight * aside;
            if (score < bestScore) {
                bestScore = score;
                best = &item;
            }
        }
    }
    if (!best) return false;
    focused_ = best->name;
    return true;
}
