#pragma once
// The item list of a list or drop-down form field (three lines per item in
// the object's data stream: the text shown, the value sent, the selection
// flag) read into a list box or combo box, and the value of one item.
#include <string>
#include <vector>

class QComboBox;
class QListWidget;

// The items as a list or combo box takes them.
struct TListItems {
    std::vector<std::string> texts;
    std::vector<bool> flags; // per item: selected (multiple-selection lists)
    int selected = -1;       // the selected index; -1 none
};

namespace ListItems {
// The lines of the item text: each ended by a line feed inside the data;
// one carriage return before the line feed is not part of the line. The
// text after the last line feed is no line.
std::vector<std::string> Lines(const std::string& data);
// Reads the items. With a value, an item is taken when its value line is
// read and is selected when the value matches (case ignored); without one,
// an item is taken when its flag line is read and the flags decide (the
// last flagged item in a single-selection list). A combo box starts at the
// first item.
TListItems Read(const std::string& data, const std::string& value, bool combo, bool multiple);
// The value line of item n; empty out of range.
std::string GetItemValue(const std::string& data, int n);
// A flag line that marks an item selected: not empty, "n" or "N".
bool IsSelectedFlag(const std::string& flag);
} // namespace ListItems

// Fills the control from the data (the texts shown in the book's code
// page) and sets its selection; nothing without data.
void LoadListItems(const std::string* data, QListWidget& list, const std::string& value);
void LoadListItems(const std::string* data, QComboBox& combo, const std::string& value);
