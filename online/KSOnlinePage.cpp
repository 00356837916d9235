#include "online/KSOnlinePage.h"

// The page is being built; until then it is never shown.
void KSOnlinePage::present(const std::string&) {}
std::shared_ptr<KSOnlinePage> KSOnlinePage::shown() { return nullptr; }
KSOnlinePage::KSOnlinePage(platform::Rect frame) : View(frame) {}
std::shared_ptr<KSOnlinePage> KSOnlinePage::create(platform::Rect frame) { return std::make_shared<KSOnlinePage>(frame); }
void KSOnlinePage::setMessage(const std::string& message) { message_ = message; }
std::string KSOnlinePage::stateJson() { return "null"; }
std::vector<KSFocusItem> KSOnlinePage::focusItems() const { return {}; }
