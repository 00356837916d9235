#pragma once

#include <memory>

#include "platform/View.h"
#include "platform/Window.h"
#include "shell/KestrinViewController.h"

// Assembles the first screen at launch and keeps the window, the view controller and the root view, the
// full-screen container that holds either the home screen or a match.
class KestrinAppDelegate {
public:
    // The application's delegate: one object for the life of the process.
    static KestrinAppDelegate& shared();

    // What the platform does at launch: makes the window and the view controller, then runs the launch step.
    std::shared_ptr<platform::Window> launch();
    void applicationDidFinishLaunching();

    const std::shared_ptr<platform::Window>& window() const { return window_; }
    const std::shared_ptr<KestrinViewController>& viewController() const { return viewController_; }
    const std::shared_ptr<platform::View>& rootView() const { return rootView_; }
    void setRootView(std::shared_ptr<platform::View> v) { rootView_ = std::move(v); }

private:
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<KestrinViewController> viewController_;
    std::shared_ptr<platform::View> rootView_;
};
