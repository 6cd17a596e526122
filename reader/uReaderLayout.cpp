#include "reader/uReaderLayout.h"

#include <charconv>
#include <vector>

namespace {

std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

int Number(const std::vector<std::string>& fields, std::size_t i, int fallback)
{
    if (i >= fields.size())
        return fallback;
    const std::string& f = fields[i];
    int value = 0;
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
    if (ec != std::errc() || end != f.data() + f.size() || f.empty())
        return fallback;
    return value;
}

} // namespace

TRdWindow ParseRdWindow(const std::string& text)
{
    const std::vector<std::string> f = Fields(text);
    TRdWindow w;
    w.sizeFlag = Number(f, 0, 0) != 0;
    w.noMenu = Number(f, 1, 0) != 0;
    w.noToolbars = Number(f, 2, 0) != 0;
    w.borderless = Number(f, 3, 0) != 0;
    w.width = Number(f, 4, 100);
    w.height = Number(f, 5, 100);
    w.left = Number(f, 6, 0);
    w.top = Number(f, 7, 0);
    return w;
}

TReaderLayout ComputeReaderLayout(int mode, const std::string& rdwindow)
{
    TReaderLayout l;
    l.maximised = mode == 1 || mode == 10;
    if (!rdwindow.empty()) {
        const TRdWindow w = ParseRdWindow(rdwindow);
        l.sizeFlag = w.sizeFlag;
        l.noMenu = w.noMenu;
        l.noToolbars = w.noToolbars;
        l.borderless = w.borderless;
        l.width = w.width;
        l.height = w.height;
        l.left = w.left;
        l.top = w.top;
    } else {
        l.noMenu = l.noToolbars = l.borderless = l.maximised;
    }
    switch (mode) {
    case 1:
        l.fullScreenMode = true;
        break;
    case 2:
        l.placement = TLayoutPlacement::Centre;
        break;
    case 3:
        l.placement = TLayoutPlacement::AtPosition;
        break;
    case 10:
        l.forcedFullScreen = true;
        l.systemMenuOnly = true;
        break;
    default:
        break;
    }
    return l;
}
