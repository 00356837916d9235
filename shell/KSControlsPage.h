#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Pads.h"
#include "platform/View.h"

// The page that shows how to play: the mouse or a finger, the keys, and a controller, as pictures with a word or
// two each. It covers the whole screen over a dimmed view of what lies below; the controller's pictures and button
// names are those of the pad in use (an Xbox pad until one is seen). Its close button takes it away; every other
// touch on it does nothing, so nothing below it answers while it shows.
class KSControlsPage : public platform::View {
public:
    static std::shared_ptr<KSControlsPage> create();
    explicit KSControlsPage(platform::Rect frame);

    // Shows the pictures and names of platform::padLayoutInUse(), an Xbox pad when none was ever seen. Called by
    // create() and whenever the page is shown again, since a pad may have been plugged in since.
    void refreshLayout();
    // Shows those of `layout` (the same nullopt meaning an Xbox pad).
    void refreshLayout(std::optional<platform::PadLayout> layout);
    platform::PadLayout layout() const { return layout_; }

    // The close button, in screen points, and its centre.
    platform::Rect closeFrame() const;
    platform::Point closePoint() const;

    void touchesBegan(const platform::TouchSet&) override {}
    void touchesMoved(const platform::TouchSet&) override {}
    void touchesEnded(const platform::TouchSet& touches) override;
    void touchesCancelled(const platform::TouchSet&) override {}

    // The parts that change with the pad.
    std::shared_ptr<platform::ImageView> close_;
    std::shared_ptr<platform::ImageView> pad_;
    std::shared_ptr<platform::Label> padName_;
    std::shared_ptr<platform::ImageView> loose_, letGo_;
    std::shared_ptr<platform::Label> bumpers_[2], triggers_[2];
    std::shared_ptr<platform::Label> start_, back_;

private:
    platform::PadLayout layout_ = platform::PadLayout::Xbox;

    std::shared_ptr<platform::ImageView> picture(const std::string& path, platform::Point at);
    std::shared_ptr<platform::Label> label(const platform::Rect& frame, const std::string& text, float size,
                                           platform::Color colour,
                                           platform::TextAlignment alignment = platform::TextAlignment::Left);
    // A key cap with its name on it; the cap's width follows the name's length. Returns the x just right of it.
    float key(const std::string& name, platform::Point at);
    // A plus sign between two keys pressed together, from x; returns the x just right of it.
    float plus(float x, float y);
    // A row's words, from x to the card's right edge `right`, beside pictures 17 points tall at y.
    void words(float x, float y, float right, const std::string& text);
    void buildMouse();
    void buildKeys();
    void buildController();
};
