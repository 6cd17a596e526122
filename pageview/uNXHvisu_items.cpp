/*
 * Cuts the text of a list field into items and fills a list box or combo box with them. Both
 * LoadListItems overloads let Read do the parsing on plain strings and only then touch the widget,
 * with its signals blocked, so that listeners do not take the refill for a choice of the user.
 * GetItemValue works apart from Read and splits lines by a wider rule, so it also accepts lone
 * carriage returns and a last line without an end.
 */
#include "pageview/uNXHvisu_items.h"

#include "book/uNXHtext.h"
#include "foundation/uNXHbox_hint.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

namespace ListItems {

std::vector<std::string> Lines(const std::string& data)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t lf = data.find('\n'); lf != std::string::npos; lf = data.find('\n', from)) {
        std::string line = data.substr(from, lf - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        from = lf + 1;
    }
    return lines;
}

bool IsSelectedFlag(const std::string& flag) { return !(flag.empty() || flag == "n" || flag == "N"); }

TListItems Read(const std::string& data, const std::string& value, bool combo, bool multiple)
{
    TListItems items;
    if (combo)
        items.selected = 0;
    const std::vector<std::string> lines = Lines(data);
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t item = i / 3;
        const size_t line = i % 3;
        if (!value.empty()) {
            if (line != 1)
                continue;
            items.texts.push_back(lines[i - 1]);
            items.flags.push_back(false);
            if (BookText::EqualNoCase(lines[i], value))
                items.selected = static_cast<int>(item);
        } else {
            if (line != 2)
                continue;
            const bool flagged = IsSelectedFlag(lines[i]);
            items.texts.push_back(lines[i - 2]);
            items.flags.push_back(multiple && flagged);
            if (!multiple && flagged)
                items.selected = static_cast<int>(item);
        }
    }
    return items;
}

std::string GetItemValue(const std::string& data, int n)
{
    // Carriage return, line feed and the pair of them each end a line.
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
            open = true;
        }
    }
    // Text after the last line end counts only when there is some: "a\r\nb" gives two lines,
    // "a\r\n" one.
    if (open)
        lines.push_back(line);
    if (n < 0)
        return {};
    const size_t at = static_cast<size_t>(n) * 3 + 1;
    return at < lines.size() ? lines[at] : std::string();
}

} // namespace ListItems

void LoadListItems(const std::string* data, QListWidget& list, const std::string& value)
{
    if (!data || !list.parentWidget() || !list.parentWidget()->parentWidget())
        return;
    const bool multiple = list.selectionMode() == QAbstractItemView::MultiSelection;
    const TListItems items = ListItems::Read(*data, value, false, multiple);
    const QSignalBlocker block(&list);
    list.clear();
    for (const std::string& text : items.texts)
        list.addItem(HintTextFromBook(text));
    if (items.selected >= 0 && items.selected < list.count())
        list.setCurrentRow(items.selected);
    if (multiple)
        for (int i = 0; i < list.count() && i < static_cast<int>(items.flags.size()); ++i)
            list.item(i)->setSelected(items.flags[static_cast<size_t>(i)]);
}

void LoadListItems(const std::string* data, QComboBox& combo, const std::string& value)
{
    if (!data || !combo.parentWidget() || !combo.parentWidget()->parentWidget())
        return;
    const TListItems items = ListItems::Read(*data, value, true, false);
    const QSignalBlocker block(&combo);
    combo.clear();
    for (const std::string& text : items.texts)
        combo.addItem(HintTextFromBook(text));
    // The count matters for an empty combo box, whose selected index is 0 although it has no item.
    if (items.selected >= 0 && items.selected < combo.count())
        combo.setCurrentIndex(items.selected);
}
