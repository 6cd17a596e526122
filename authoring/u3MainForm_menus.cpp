// The main window's menus, toolbars, popup menus and status bar, built
// from the designed table. An entry whose command handler is not in place
// yet is there, and disabled, so that the window keeps its shape.
#include "authoring/u3MainForm.h"

#include "authoring/u3MainForm_items.h"
#include "authoring/uToolbarIcons.h"
#include "authoring/uToolbarRowKeeper.h"
#include "authoring/uPopupMenus.h"
#include "foundation/Fontcomb.h"
#include "foundation/KoSpin.h"
#include "foundation/uTB97ext.h"
#include "platform/IconTheme.h"
#include "platform/MenuBarLetters.h"
#include "pageview/uNXHCornice.h"

#include <QAction>
#include <QWidgetAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>

#include <set>
#include <string>

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

struct TToolbarDesign {
    const char* name;
    const char* caption;
    Qt::ToolBarArea area;
    bool breakBefore;
};

const TToolbarDesign kToolbars[] = {
    {"ToolbarFile", "Principal", Qt::TopToolBarArea, false},
    {"ToolbarEdit", "Página", Qt::TopToolBarArea, false},
    {"ToolbarHistory", "Páginas navegadas", Qt::TopToolBarArea, false},
    // One row for the toolbars of the edited control: the one of a table,
    // a picture or a floating frame comes and goes beside the text ones
    // without adding a row.
    {"ToolbarTable", "Tabla", Qt::TopToolBarArea, true},
    {"ToolBarImage", "Imágen", Qt::TopToolBarArea, false},
    {"ToolbarFloating", "Marcos flotantes", Qt::TopToolBarArea, false},
    {"ToolbarFormato", "Formato", Qt::TopToolBarArea, false},
    {"ToolbarParag", "Párrafos", Qt::TopToolBarArea, false},
    {"ToolbarInserimenti", "Inserciones", Qt::TopToolBarArea, false},
};

// The toolbars of the edited control's row, which the row keeper holds open.
const char* const kEditedControlRow[] = {"ToolbarTable", "ToolBarImage", "ToolbarFloating",
                                         "ToolbarFormato", "ToolbarParag", "ToolbarInserimenti"};

} // namespace

QAction* TMainForm::Item(const std::string& name) const
{
    const auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second.data();
}

QMenu* TMainForm::Menu(const std::string& name) const
{
    const auto it = m_menus.find(name);
    return it == m_menus.end() ? nullptr : it->second.data();
}

QToolBar* TMainForm::Toolbar(const std::string& name) const
{
    const auto it = m_toolbars.find(name);
    return it == m_toolbars.end() ? nullptr : it->second.data();
}

QMenu* TMainForm::Popup(const std::string& name) const
{
    const auto it = m_popups.find(name);
    return it == m_popups.end() ? nullptr : it->second.data();
}

void TMainForm::BuildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    // The menus of the menu bar and their submenus: their entries' keys
    // belong to the window.
    std::set<std::string> barMenus;
    std::size_t count = 0;
    const TMainFormItem* items = MainFormItems(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TMainFormItem& d = items[i];
        const std::string container = d.container;
        if (d.kind == TItemKind::Popup) {
            auto* popup = new QMenu(this);
            popup->setObjectName(Q(d.name));
            m_popups[d.name] = popup;
            continue;
        }
        if (d.kind == TItemKind::Button || d.kind == TItemKind::Box)
            continue;
        if (d.kind == TItemKind::Separator && m_toolbars.count(container))
            continue;
        QMenu* parentMenu = nullptr;
        if (!container.empty()) {
            parentMenu = Menu(container);
            if (!parentMenu)
                parentMenu = Popup(container);
            if (!parentMenu)
                continue;
        }
        QAction* action = nullptr;
        switch (d.kind) {
        case TItemKind::Menu: {
            QMenu* menu = parentMenu ? parentMenu->addMenu(Q(d.caption)) : menuBar()->addMenu(Q(d.caption));
            menu->setObjectName(Q(d.name));
            m_menus[d.name] = menu;
            action = menu->menuAction();
            if (container.empty() || barMenus.count(container))
                barMenus.insert(d.name);
            break;
        }
        case TItemKind::Separator:
            action = parentMenu->addSeparator();
            break;
        default:
            action = parentMenu->addAction(Q(d.caption));
            action->setEnabled(false);
            // The entry's key works wherever the entry stands: in its menu,
            // or in a popup that holds it for now (the shared Insert
            // entries move into the popups as they open). A key is one
            // shortcut of the action, however many widgets show it.
            if (barMenus.count(container))
                addAction(action);
            break;
        }
        if (*d.name) {
            action->setObjectName(Q(d.name));
            m_items[d.name] = action;
            m_itemOrder.push_back(d.name);
        }
    }
    m_fileMenu = Menu("FileMenu");
    m_recentSeparator = Item("Nrecent");
    new platform::TMenuBarLetters(menuBar());
}

void TMainForm::BuildToolbars()
{
    platform::EnsureIconTheme();
    for (const TToolbarDesign& design : kToolbars) {
        auto* bar = new TKoToolBar97(this);
        bar->setObjectName(Q(design.name));
        bar->setWindowTitle(Q(design.caption));
        if (design.breakBefore)
            addToolBarBreak(design.area);
        addToolBar(design.area, bar);
        m_toolbars[design.name] = bar;
    }
    m_rowKeeper = new TToolbarRowKeeper(this);
    for (const char* name : kEditedControlRow)
        m_rowKeeper->Keep(m_toolbars[name].data());
    addToolBar(Qt::TopToolBarArea, m_rowKeeper);
    std::size_t count = 0;
    const TMainFormItem* items = MainFormItems(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TMainFormItem& d = items[i];
        TKoToolBar97* bar = m_toolbars.count(d.container) ? m_toolbars[d.container].data() : nullptr;
        if (!bar)
            continue;
        QAction* action = nullptr;
        if (d.kind == TItemKind::Separator) {
            action = bar->addSeparator();
        } else if (d.kind == TItemKind::Button) {
            // The caption is the button's hint: its tool tip, and what it
            // shows when the theme has no picture for it.
            action = bar->addAction(Q(d.caption));
            action->setToolTip(Q(d.caption));
            ShowToolbarIcon(action, d.name);
            action->setEnabled(false);
        } else if (d.kind == TItemKind::Box) {
            QWidget* box = nullptr;
            const std::string name = d.name;
            if (name == "FontName") {
                box = new TFFontComboBox(bar);
                box->setToolTip(QStringLiteral("Cambia el font"));
            } else if (name == "FontColor") {
                auto* colors = new TFColorComboBox(bar);
                colors->SetDisplayNames(false);
                colors->setMinimumWidth(48);
                box = colors;
            } else if (name == "FontSize") {
                auto* size = new TKoSpinEdit(bar);
                size->setFixedWidth(48);
                box = size;
            } else if (name == "PageNumber") {
                auto* number = new TKoSpinEdit(bar);
                number->setFixedWidth(64);
                box = number;
            } else {
                auto* combo = new QComboBox(bar);
                if (name == "ParStyle") {
                    combo->setEditable(true);
                    combo->setInsertPolicy(QComboBox::NoInsert);
                    combo->setMinimumWidth(140);
                    combo->setEditText(QStringLiteral("[sin estilo...]"));
                }
                box = combo;
            }
            box->setObjectName(Q(d.name));
            action = bar->addWidget(box);
            action->setEnabled(false);
        } else {
            continue;
        }
        if (*d.name) {
            action->setObjectName(Q(d.name));
            m_items[d.name] = action;
            m_itemOrder.push_back(d.name);
        }
    }

    // Docked upright, the format toolbar shows its font button in place of
    // the font boxes, and the paragraph toolbar its style button in place of
    // the style box.
    auto slaves = [this](const char* barName, std::vector<const char*> boxes, const char* button) {
        QToolBar* bar = Toolbar(barName);
        auto apply = [this, boxes, button](Qt::Orientation orientation) {
            const bool upright = orientation == Qt::Vertical;
            for (const char* box : boxes)
                Item(box)->setVisible(!upright);
            Item(button)->setVisible(upright);
        };
        apply(bar->orientation());
        connect(bar, &QToolBar::orientationChanged, this, apply);
    };
    slaves("ToolbarFormato", {"FontName", "FontColor", "FontSize"}, "FontButton");
    slaves("ToolbarParag", {"ParStyle"}, "StyleParButton");

    // Tab goes through the toolbars' boxes as they stand, row by row and
    // toolbar by toolbar, whatever order the boxes were made in.
    QWidget* previous = nullptr;
    for (const TToolbarDesign& design : kToolbars) {
        QToolBar* bar = Toolbar(design.name);
        for (QAction* action : bar->actions())
            if (qobject_cast<QWidgetAction*>(action))
                if (QWidget* box = bar->widgetForAction(action)) {
                    if (previous)
                        QWidget::setTabOrder(previous, box);
                    previous = box;
                }
    }
}

void TMainForm::BuildPopups()
{
    // The popup of the page header opens only when asked.
    Popup("PopupHeader")->setProperty("AutoPopup", false);

    // Each popup keeps the control it opens on, for as long as it lives.
    // The Insert submenu, the quick special link and the plug-in link move
    // into a popup as it opens (the popup menu commands).
    for (auto& [name, popup] : m_popups)
        KeepPopupControl(popup);
}

void TMainForm::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    const int widths[] = {100, 80, 80, 50};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        if (i == 1)
            panel->setAlignment(Qt::AlignCenter);
        bar->addWidget(panel, i == 3 ? 1 : 0);
        m_statusPanels.push_back(panel);
    }
    m_statusSimple = new QLabel(bar);
    m_statusSimple->setObjectName(QStringLiteral("StatusSimple"));
    bar->addWidget(m_statusSimple, 1);
    m_statusSimple->setVisible(false);
}

QLabel* TMainForm::StatusPanel(int index) const
{
    return index >= 0 && index < static_cast<int>(m_statusPanels.size()) ? m_statusPanels[index].data() : nullptr;
}

bool TMainForm::StatusSimple() const { return m_statusSimple && !m_statusSimple->isHidden(); }

void TMainForm::ShowStatusSimple(const QString& text)
{
    for (const auto& panel : m_statusPanels)
        panel->setVisible(false);
    m_statusSimple->setText(text);
    m_statusSimple->setVisible(true);
}

void TMainForm::ShowStatusPanels()
{
    m_statusSimple->setVisible(false);
    for (const auto& panel : m_statusPanels)
        panel->setVisible(true);
}

void TMainForm::ConfigureMenus()
{
    // The page view's menus.
    using P = TNXHCustomFrameSet;
    const std::pair<P::TPopupSlot, const char*> popupSlots[] = {
        {P::PopupSpell, "PopupMenuSpell"},        {P::PopupSpecLink, "PopupSpecLink"},
        {P::PopupGenLink, "PopupGenLink"},        {P::PopupComment, "PopupMenuCommenti"},
        {P::PopupJava, "PopupMenuCommenti"},      {P::PopupImage, "PopupMenuImmagine"},
        {P::PopupMapZone, "PopupMenuZona"},       {P::PopupTable, "PopupMenuTabella"},
        {P::PopupTableChild, "PopupMenuTabella"}, {P::PopupFrameChild, "PopupMenuCorniceFiglia"},
        {P::PopupFrame, "PopupMenuCorniceUnica"}, {P::PopupInactive, "PopupHeader"},
        {P::PopupButton, "PopupMenuButton"},      {P::PopupMultimedia, "PopupMenuInput"},
        {P::PopupInput, "PopupMenuInput"},        {P::PopupDin, "PopupMenuInput"},
        {P::PopupFormStart, "PopupMenuInput"},    {P::PopupFloating, "PopupMenuFloating"},
        {P::PopupMenu, "PopupMenuSemplice"},
    };
    for (const auto& [slot, name] : popupSlots)
        m_editor->SetPopup(slot, Popup(name));
    // The header and footer popup is opened by the text it is asked for,
    // not by itself: the view's slot does not switch that back.
    Popup("PopupHeader")->setProperty("AutoPopup", false);

    // This program's menu configuration.
    for (const char* name : {"Prendiipertestodallarete2", "Internet2", "Mostrademo1", "Moduli1", "Internet1", "Meta1",
                             "Html1", "Html2", "EmbedpluginactiveX1", "Collegamentoautokey1", "Internetftp1",
                             "Linktoshoppingcart1", "Stampacorrentecornice1", "InputsButton", "ButtonButton", "BCDROM",
                             "BinsDBloc", "CustomButton", "BInternet"})
        Item(name)->setVisible(false);
    for (const char* name : {"SaveSFXebook1", "SaveMobiEpub1", "BEbook", "Passwords1", "Seetree1",
                             "Imagegalleryphotoalbum1", "Newebookimportingdocrtf1", "Indice1", "Linktofollowingpage1",
                             "Slides1", "Vaiaprossimaslide1"})
        Item(name)->setVisible(true);
    for (const char* name : {"Flash1", "Controlloortografia1", "Controlloortografiaipertesto1"})
        Item(name)->setEnabled(false);
    const std::pair<const char*, const char*> captions[] = {
        {"FileSaveItem", "Saveebook1"},
        {"FileOpenItem", "Openebook1"},
        {"FileNewItem", "Newebook1"},
        {"Ripetinellipertesto1", "Repeatintheebook1"},
    };
    // The items that only hold these captions are no commands of their
    // own: shown beside the commands they would double them.
    for (const auto& [item, from] : captions) {
        Item(item)->setText(Item(from)->text());
        Item(from)->setVisible(false);
    }
    Item("LealtreversionidiVorta1")->setText(QStringLiteral("Otros programas de Brightmoor (online)..."));
}

void TMainForm::ConnectLifecycleItems()
{
    QAction* exitItem = Item("FileExitItem");
    exitItem->setEnabled(true);
    connect(exitItem, &QAction::triggered, this, [this] { close(); });
    QAction* demo = Item("Mostrademo1");
    demo->setEnabled(true);
    connect(demo, &QAction::triggered, this, [this] { ShowPresentation(); });
}
