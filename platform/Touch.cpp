/*
 * Converts a touch's stored screen points into a view's coordinates; without a view they are
 * returned unchanged.
 */
#include "platform/Touch.h"

#include "platform/View.h"

namespace platform {

Point Touch::locationInView(const View* view) const {
    return view ? view->convertPointFromView(screen_, nullptr) : screen_;
}

Point Touch::previousLocationInView(const View* view) const {
    return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

}  // namespace platform
