#pragma once

namespace quorix {

// Tells assistive technology what the window's own kinds of control are: a link label is a link
// with a Press action, a separator line a separator, a plain widget shown as a window a window.
// Installing twice does no harm.
void installAccessibleControls();

} // namespace quorix
