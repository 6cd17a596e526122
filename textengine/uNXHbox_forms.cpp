/*
 * Collects form objects by a depth-first walk in which each table cell is a box of its own, so
 * tables nested in cells are covered too. One list serves the whole recursion, setting the order
 * and keeping out duplicates.
 */
#include "textengine/uNXHbox_forms.h"

#include "book/uNXHoggetto.h"
#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"

#include <algorithm>
#include <functional>

namespace {

bool IsFormObject(const TNXHoggetto& o)
{
    const uint8_t type = o.Type();
    return type == 20 || type == 21 || type == 22 || type == 23;
}

} // namespace

std::vector<TNXHoggetto*> FindFormStart(TParagraphBox& box)
{
    std::vector<TNXHoggetto*> list;
    std::function<void(TParagraphBox&)> walk = [&](TParagraphBox& b) {
        for (int i = 0; i < b.ParagraphCount(); ++i) {
            TNXHparag& p = b.Paragraph(i);
            for (int at = 0; at < static_cast<int>(p.Records().size()); ++at) {
                TNXHoggetto* o = p.HasObjectAt(at) ? p.ObjectOf(at) : nullptr;
                // An object met at several positions is listed once, at its first. Tables met
                // again are walked again, but their objects already listed stop here.
                if (!o || std::find(list.begin(), list.end(), o) != list.end())
                    continue;
                if (IsFormObject(*o))
                    list.push_back(o);
                // Walking the cells here puts their objects before those later in the paragraph.
                if (TTableControl* table = TableControlOf(o))
                    for (int r = 0; r < table->GetRowCount(); ++r)
                        for (int c = 0; c < table->GetColCount(); ++c)
                            if (TParagraphBox* cell = table->GetCell(r, c))
                                walk(*cell);
            }
        }
    };
    walk(box);
    return list;
}
