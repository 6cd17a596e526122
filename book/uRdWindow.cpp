/*
 * Converts between the comma-separated settings text and its positional fields; a field that can't
 * be read stays empty without shifting the ones after it.
 */
#include "book/uRdWindow.h"

#include <charconv>

int TRdWindowText::ReadInOrder() const
{
    int n = 0;
    while (n < kFields && fields[static_cast<size_t>(n)])
        ++n;
    return n;
}

TRdWindowText ParseRdWindowText(const std::string& text)
{
    TRdWindowText result;
    size_t at = 0;
    for (int i = 0; i < TRdWindowText::kFields && at < text.size(); ++i) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        const char* first = text.data() + at;
        const char* last = text.data() + end;
        int value = 0;
        const auto [stop, ec] = std::from_chars(first, last, value);
        // The number must fill the whole field, so "12a", " 5", "+5", an empty field and a value
        // too large for int all stay unset.
        if (first != last && ec == std::errc() && stop == last)
            result.fields[static_cast<size_t>(i)] = value;
        at = end + 1;
    }
    return result;
}

std::string FormatRdWindowText(const std::array<int, TRdWindowText::kFields>& values)
{
    std::string text;
    for (int v : values)
        text += std::to_string(v) + ",";
    return text;
}
