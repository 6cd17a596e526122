#pragma once
// The designed contents of the main window: its menus, toolbars and popup
// menus, as one table of component names and captions.
#include <cstddef>

enum class TItemKind {
    Menu,      // a menu of the menu bar or a submenu (container is its parent, "" for the bar)
    Item,      // a menu item
    Separator, // a menu separator
    Button,    // a toolbar button
    Box,       // a combo or spin box on a toolbar
    Popup      // a popup menu of the window
};

struct TMainFormItem {
    TItemKind kind;
    const char* container; // the menu, toolbar or popup it belongs to
    const char* name;      // component name
    const char* caption;
};

// In designed order, containers before their contents.
const TMainFormItem* MainFormItems(std::size_t& count);
