#pragma once
// The window settings text of the reading program (book property
// "rdwindow"): nine decimal fields, each followed by a comma: size flag,
// no main menu, no toolbars, no top bar, width, height, X, Y, page-title
// flag. The book options dialog writes it; the reading program reads it.
#include <array>
#include <optional>
#include <string>

struct TRdWindowText {
    static constexpr int kFields = 9;
    // Each field as read; none when it is missing or no number.
    std::array<std::optional<int>, kFields> fields;
    // How many fields, from the first on, were read before the first one
    // that is missing or no number.
    int ReadInOrder() const;
};

TRdWindowText ParseRdWindowText(const std::string& text);
// The nine values, each followed by a comma.
std::string FormatRdWindowText(const std::array<int, TRdWindowText::kFields>& values);
