#pragma once
// Return in a list whose double click is its action: as on the platform the
// programs replace, Return (or Enter) on the list's current item does what
// a double click on that item does, and goes no further. While the double
// click would do nothing (the action it runs is not offered now), Return
// goes on to the window, which gives it to its default button.
#include <functional>

class QAbstractItemView;

namespace platform {

// `acts` tells whether a double click does something now; empty for always.
void returnActsAsDoubleClick(QAbstractItemView* view, std::function<bool()> acts = {});

} // namespace platform
