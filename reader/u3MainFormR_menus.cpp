// The reading main window: main menu, toolbars, popup menus and the
// recent books under the File menu. Commands that other parts of the
// program have yet to provide are present and disabled.
#include "reader/u3MainFormR.h"
#include "foundation/uMenuText.h"
#include "reader/uReaderSearch.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHorderedTree.h"
#include "foundation/WKoSplit.h"
#include "foundation/uTB97ext.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_form.h"
#include "pageview/uNXHvisu_image.h"
#include "platform/MenuBarLetters.h"
#include "platform/ToolbarOverflowKeys.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidgetItem>

namespace {

// Builds the main window's menu bar, toolbars and popup menus in code, then keeps the recent books
// and the table of contents panel up to date. Commands get an object name when they are made, and
// other methods reach them through Item by that name, so the names are keys that must stay in step
// with their users, ConnectPrintCommands among them. BuildMenus has to run before
// RebuildRecentItems, which needs the File menu and its last separator, and BuildToolbars before
// ShowQuickSearch. BuildPopups uses Editor at once, so the page view must exist by then; the menu
// and toolbar handlers read it only when clicked.
struct TItemDef {
    // Becomes the action's object name, read as Latin-1, and is what Item searches for.
    const char* name;
    // Read as UTF-8, since captions such as "Próximo" hold accented letters.
    const char* caption;
};

} // namespace

// The menu becomes the parent of the action and so owns it, which also puts the action within
// reach of the search in Item. The returned pointer lets callers chain a further setting, such as
// setVisible or setCheckable.
QAction* TMainForm::AddItem(QMenu* menu, const char* name, const QString& caption, bool enabled)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setEnabled(enabled);
    return item;
}

// Searches all descendants of the window by exact, case-sensitive name, so it finds menu entries,
// toolbar buttons and popup entries alike. The result is null for an unknown name, and
// ConnectPrintCommands relies on that to skip entries that do not exist.
QAction* TMainForm::Item(const std::string& name) const
{
    return findChild<QAction*>(QString::fromStdString(name));
}

// Looks only through the popups made by BuildPopups and gives null for any other name. BuildPopups
// uses several results without a check, so the names it asks for must match its own table letter
// for letter.
QMenu* TMainForm::PopupMenu(const std::string& name) const
{
    for (QMenu* popup : m_popups)
        if (popup->objectName().toStdString() == name)
            return popup;
    return nullptr;
}

void TMainForm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    m_fileMenu = bar->addMenu(QStringLiteral("Archi&vo"));
    m_fileMenu->setObjectName(QStringLiteral("FileMenu"));
    QAction* open = AddItem(m_fileMenu, "FileOpenItem", QStringLiteral("&Abrir..."), false);
    open->setStatusTip(QString());
    AddItem(m_fileMenu, "AutomaticUpdate1", QStringLiteral("Automatic &Update..."), false)->setVisible(false);
    AddItem(m_fileMenu, "SemiAutomaticUpdate1", QStringLiteral("&Semi-Automatic Update..."), false)->setVisible(false);
    m_fileMenu->addSeparator();
    AddItem(m_fileMenu, "Impostastampante1", QStringLiteral("Configuración de la im&presora..."), false);
    AddItem(m_fileMenu, "Impostamargini1", QStringLiteral("Configuración de los &márgenes..."), false);
    // Starts disabled and without a handler; ConnectPrintCommands later finds it by name, connects
    // it and enables it if the print dialog is registered. The same goes for the other print
    // entries of this menu.
    AddItem(m_fileMenu, "FilePrintItem", QStringLiteral("&Imprimir..."), false);
    AddItem(m_fileMenu, "Stampacorrente1", QStringLiteral("Imprimir &corriente"), false);
    AddItem(m_fileMenu, "Stampatutte1", QStringLiteral("Imprimir todo"), false);
    AddItem(m_fileMenu, "Printoptions1", QStringLiteral("Opzioni di stampa..."), false);
    m_fileMenu->addSeparator();
    QAction* exitItem = AddItem(m_fileMenu, "FileExitItem", QStringLiteral("&Salir"), true);
    connect(exitItem, &QAction::triggered, this, &QWidget::close);
    // Has to stay the last entry made here: RebuildRecentItems appends the books to the end of the
    // menu, so anything added after this line would stand between the separator and the books.
    m_recentSeparator = m_fileMenu->addSeparator();
    m_recentSeparator->setObjectName(QStringLiteral("Nrecent"));

    QMenu* edit = bar->addMenu(QStringLiteral("C&opiar"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    AddItem(edit, "EditCopyItem", QStringLiteral("&Copiar"), false);
    AddItem(edit, "Selezionabrano1", QStringLiteral("&Seleccionar todo"), false);
    // Greys out the menu's title on the bar as well, so enabling one of its entries is not enough
    // to make it reachable.
    edit->setEnabled(false);

    QMenu* find = bar->addMenu(QStringLiteral("&Buscar"));
    find->setObjectName(QStringLiteral("Cerca1"));
    AddItem(find, "Cercasostituisci1", QStringLiteral("&Buscar..."), false);
    AddItem(find, "Ripetiultimaricerca1", QStringLiteral("&Buscar de nuevo en la página"), false);
    AddItem(find, "Ripetinellipertesto1", QStringLiteral("Buscar de nuevo en el ebook/elibro..."), false);
    AddItem(find, "Cercaperparolachiave1", QStringLiteral("Buscar por palabra clave..."), false);
    AddItem(find, "Cercaconoperatori1", QStringLiteral("Búsqueda &Booleana..."), false);

    QMenu* book = bar->addMenu(QStringLiteral("&Ebook / elibro"));
    book->setObjectName(QStringLiteral("Ipertesto1"));
    AddItem(book, "Proprietaipertesto1", QStringLiteral("Propiedades del Hipertexto &Corriente..."), false);
    book->addSeparator()->setObjectName(QStringLiteral("NProprieta"));
    QAction* cover = AddItem(book, "Copertina1", QStringLiteral("&Tapa"), true);
    connect(cover, &QAction::triggered, this, [this] { Editor->ShowCoverPage(); });
    QAction* summary = AddItem(book, "Sommario1", QStringLiteral("&Contenidos"), true);
    connect(summary, &QAction::triggered, this, [this] { Editor->ShowSummaryPage(); });
    QAction* see = AddItem(book, "SeeTree1", QStringLiteral("Vedi &TOC"), false);
    see->setCheckable(true);
    // The signal triggered comes from a user's click, after the check mark has changed, so
    // SeeTree1Click reads the new state. Setting the mark from code with setChecked does not run
    // the handler.
    connect(see, &QAction::triggered, this, [this] { SeeTree1Click(); });
    // Checkable because AddShowremarks1Click reads the mark to decide whether the remarks panel is
    // shown.
    AddItem(book, "AddShowremarks1", QStringLiteral("Aggiungi/Mostra c&ommenti"), false)->setCheckable(true);
    AddItem(book, "Mostracornici1", QStringLiteral("Mostrar Marcos"), false)->setCheckable(true);
    AddItem(book, "Naumenta", QStringLiteral("Zoom &+"), false);
    AddItem(book, "Ndiminuisci", QStringLiteral("Zoom &-"), false);
    AddItem(book, "Indietro1", QStringLiteral("Página P&revia"), false);
    AddItem(book, "Avanti1", QStringLiteral("&Próxia Página"), false);
    AddItem(book, "Vaiapagina1", QStringLiteral("&Pasar a la página..."), false);

    QMenu* tools = bar->addMenu(QStringLiteral("&Herramientas"));
    tools->setObjectName(QStringLiteral("ToolsMenu"));
    // The menu has no entries of its own; what is named and hidden here is its title on the bar.
    // With a name on that action, Item("Opzioni1") can find it and show it again.
    QAction* options = tools->menuAction();
    options->setObjectName(QStringLiteral("Opzioni1"));
    options->setVisible(false);

    QMenu* help = bar->addMenu(QStringLiteral("&?"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QAction* contents = AddItem(help, "HelpContentsItem", QStringLiteral("&Index"), true);
    // Does no more than give the keyboard back to the page view, as does the search entry below.
    connect(contents, &QAction::triggered, this, [this] { Editor->Refocus(); });
    QAction* helpSearch = AddItem(help, "HelpSearchItem", QStringLiteral("&Buscar ayudar sobre..."), true);
    connect(helpSearch, &QAction::triggered, this, [this] { Editor->Refocus(); });
    AddItem(help, "HelpAboutItem", QStringLiteral("&Info..."), false);
    AddItem(help, "Resetpasswords1", QStringLiteral("&Reconfigurar contraseñas"), false);
    AddItem(help, "Emailoptions1", QStringLiteral("&Email options..."), false)->setVisible(false);
    AddItem(help, "Skin1", QStringLiteral("&Skin"), false)->setVisible(false);
    AddItem(help, "Opzionidelprogramma1", QStringLiteral("&Opciones del Programa..."), false);

    QMenu* maker = bar->addMenu(QStringLiteral("&Brightmoor"));
    maker->setObjectName(QStringLiteral("Brightmoor7"));
    AddItem(maker, "N21", QStringLiteral("?"), false);
    new platform::TMenuBarLetters(bar);
}

void TMainForm::BuildToolbars()
{
    ToolbarFile = new TKoToolBar97(this);
    ToolbarFile->setObjectName(QStringLiteral("ToolbarFile"));
    ToolbarFile->SetVisibleMode(vmEverVisible);
    addToolBar(Qt::TopToolBarArea, ToolbarFile);
    // The order of the table is the order of the buttons from left to right.
    const TItemDef buttons[] = {{"BPrecedente", "Previo"}, {"Bseguente", "Próximo"}, {"BFileOpen", "Abrir"},
                                {"PrintButton", "Imprimir"}, {"CoverButton", "Tapa"}, {"SummaryButton", "Contenidos"},
                                {"CercaKeyButton", "Buscar"}, {"NestedButton", "Mostrar Marcos"}};
    for (const TItemDef& b : buttons) {
        QAction* button = ToolbarFile->addAction(QString::fromUtf8(b.caption));
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromUtf8(b.caption));
        button->setStatusTip(QString::fromUtf8(b.caption));
        button->setEnabled(false);
    }
    // Used without a null check, which holds as long as the name stands in the table above and the
    // toolbar is a child of this window.
    Item("NestedButton")->setCheckable(true);
    QAction* coverButton = Item("CoverButton");
    coverButton->setEnabled(true);
    connect(coverButton, &QAction::triggered, this, [this] { Editor->ShowCoverPage(); });
    QAction* summaryButton = Item("SummaryButton");
    summaryButton->setEnabled(true);
    connect(summaryButton, &QAction::triggered, this, [this] { Editor->ShowSummaryPage(); });

    ToolbarHistory = new TKoToolBar97(this);
    ToolbarHistory->setObjectName(QStringLiteral("ToolbarHistory"));
    ToolbarHistory->setWindowTitle(QStringLiteral("Páginas Navegadas"));
    ToolbarHistory->SetVisibleMode(vmEverVisible);
    addToolBar(Qt::TopToolBarArea, ToolbarHistory);
    HistoryCombo = new QComboBox(ToolbarHistory);
    HistoryCombo->setObjectName(QStringLiteral("HistoryCombo"));
    HistoryCombo->setToolTip(QStringLiteral("URL"));
    HistoryCombo->setMinimumWidth(200);
    HistoryCombo->setEnabled(false);
    ToolbarHistory->addWidget(HistoryCombo);
    new platform::TToolbarOverflowKeys(this);
}

// Makes the search box at the first call only; later calls return at once. The box is handed to
// m_search only in that first call, so m_search has to be set before it if this method is to
// attach the box.
void TMainForm::ShowQuickSearch()
{
    if (m_quickSearch)
        return;
    m_quickSearch = new QLineEdit(ToolbarFile);
    m_quickSearch->setObjectName(QStringLiteral("QuickSearch"));
    m_quickSearch->setMaximumWidth(150);
    m_quickSearch->setEnabled(false);
    // A toolbar too narrow for all it holds hides its last entries behind
    // its overflow button, where the keyboard cannot reach them: the box
    // stands first, so that the buttons, which the menus repeat, go there
    // before it does.
    const QList<QAction*> buttons = ToolbarFile->actions();
    // With a null position insertWidget appends, so an empty toolbar works too.
    ToolbarFile->insertWidget(buttons.isEmpty() ? nullptr : buttons.front(), m_quickSearch);
    // Tab reaches it where it stands: before the history box on its right,
    // then the remarks and the tree, which stand left of the page; the
    // page's own controls, made as its pages show, come last. A control
    // made later joins the end of the window's tab chain, so the four go
    // there, the tree first: a control that already follows the history
    // box once the controls that take no keys are passed over (the
    // remarks, made before the toolbars) is left where it is.
    if (HistoryCombo) {
        QWidget::setTabOrder(m_quickSearch, HistoryCombo);
        QWidget::setTabOrder(HistoryCombo, m_tree);
        // Each call puts its second control right after its first. The tree was placed after the
        // history box one line above, so placing the remarks there now pushes the tree back:
        // search, history, remarks, tree, page. Swapping the two calls would put the tree before
        // the remarks.
        QWidget::setTabOrder(HistoryCombo, m_memo);
        QWidget::setTabOrder(m_tree, Editor);
    }
    if (m_search)
        m_search->AttachQuickSearch(m_quickSearch);
}

void TMainForm::BuildPopups()
{
    // The page view's popups: copying, and the common tail of window size,
    // exit, passwords, about and printing.
    const char* names[] = {"PopupMenuTabella",  "PopupMenuCorniceFiglia", "PopupMenuCorniceUnica", "PopupMenuZona",
                           "PopupMenuImmagine", "PopupMenuEmbed",         "PopupMenuInput",        "PopupMenuCommenti",
                           "PopupMenuFloating", "PopupMenuButton",        "PopupHeader",           "PopupMenuChPag",
                           "PopupSpecLink"};
    // Running numbers that make the entry names unique across the popups. The first popup gets
    // Copia1, Resize1, exit1, Resetpasswords2, Info1, Brightmoor1, printoptions2 and
    // FilePrintItem1. The count for passwords starts at 1 because the Help menu already has
    // Resetpasswords1.
    int copy = 0, resize = 0, exits = 0, info = 0, reset = 1, print = 0;
    for (const char* name : names) {
        auto* popup = new QMenu(this);
        popup->setObjectName(QString::fromLatin1(name));
        m_popups.push_back(popup);
        ++copy;
        // The temporary string lives until the call ends, and AddItem copies the name into a
        // QString, so passing c_str() here is sound.
        AddItem(popup, ("Copia" + std::to_string(copy)).c_str(), QStringLiteral("&Copiar"), false);
        popup->addSeparator();
        if (resize < 5) {
            ++resize;
            QAction* r = AddItem(popup, ("Resize" + std::to_string(resize)).c_str(), QStringLiteral("&Cambiar Tamaño"), false);
            r->setCheckable(true);
        }
        if (exits < 5) {
            ++exits;
            // The first name begins with a small letter and the others with a capital, from
            // "exit1" to "Exit5"; lookups are case-sensitive.
            const std::string exitName = exits == 1 ? "exit1" : "Exit" + std::to_string(exits);
            QAction* e = AddItem(popup, exitName.c_str(), QStringLiteral("&Salir"), true);
            connect(e, &QAction::triggered, this, &QWidget::close);
        }
        // Runs for six popups and gives the numbers 2 to 7.
        if (reset < 7) {
            ++reset;
            AddItem(popup, ("Resetpasswords" + std::to_string(reset)).c_str(), QStringLiteral("Reset passwords..."), false);
        }
        if (info < 6) {
            ++info;
            AddItem(popup, ("Info" + std::to_string(info)).c_str(), QStringLiteral("&Info..."), false);
            AddItem(popup, ("Brightmoor" + std::to_string(info)).c_str(), QStringLiteral("&Brightmoor"), false);
        }
        // Print options in four popups, the print dialog in five.
        if (print < 5) {
            ++print;
            // The counter has already been raised, so values 1 to 4 give printoptions2 to
            // printoptions5, and the fifth popup gets only FilePrintItem5. ConnectPrintCommands
            // also asks for printoptions6, for which Item returns null.
            if (print < 5)
                AddItem(popup, ("printoptions" + std::to_string(print + 1)).c_str(), QStringLiteral("Opzioni di stampa..."),
                        false);
            AddItem(popup, ("FilePrintItem" + std::to_string(print)).c_str(), QStringLiteral("&Imprimir..."), false);
        }
    }
    // Following the link of the picture, zone or button a popup was opened
    // on; the picture's entry only for a picture with a link.
    const auto control = [](QMenu* popup) { return popup->property("PopupComponent").value<QObject*>(); };
    QMenu* picturePopup = PopupMenu("PopupMenuImmagine");
    QAction* followPicture = AddItem(picturePopup, "Segui1", QStringLiteral("&Seguir el enlace"), true);
    // AddItem has put the entry at the end; inserting an action the menu already holds moves it,
    // here to the top above Copiar. The list is never empty, as the loop gave each popup a copy
    // entry.
    picturePopup->insertAction(picturePopup->actions().front(), followPicture);
    // The picture is looked up at the click, not now, because one menu serves all pictures. If the
    // property is unset or holds another kind of object, the cast gives null and nothing happens.
    connect(followPicture, &QAction::triggered, this, [picturePopup, control] {
        if (auto* picture = qobject_cast<TMyyImage*>(control(picturePopup)))
            picture->FollowLink();
    });
    // Works out the entry's state afresh at each opening, so a picture without a link does not
    // inherit the state left by the one before.
    connect(picturePopup, &QMenu::aboutToShow, this, [picturePopup, followPicture, control] {
        auto* picture = qobject_cast<TMyyImage*>(control(picturePopup));
        if (picture)
            picture->UpdateObjectHint();
        followPicture->setEnabled(picture && picture->LinkObject());
    });
    // Saving the picture; selecting a cell's text; copying the background.
    AddItem(picturePopup, "Saveas1", QStringLiteral("&Guardar como..."), false);
    AddItem(PopupMenu("PopupMenuTabella"), "Selezionatutto3", QStringLiteral("&Seleccionar texto en la celda"), false);
    AddItem(PopupMenu("PopupMenuCorniceUnica"), "CopiaSfondoincartellaappunti1", QStringLiteral("Copiar &fondo en clipboard"),
            false);
    AddItem(PopupMenu("PopupMenuFloating"), "Precedente1", QStringLiteral("P&revio..."), false);
    QMenu* zonePopup = PopupMenu("PopupMenuZona");
    QAction* followZone = AddItem(zonePopup, "SeguiCollZone", QStringLiteral("&Seguir el enlace"), true);
    zonePopup->insertAction(zonePopup->actions().front(), followZone);
    connect(followZone, &QAction::triggered, this, [zonePopup, control] {
        if (auto* zone = qobject_cast<TMyyZona*>(control(zonePopup)))
            zone->FollowLink();
    });
    QMenu* buttonPopup = PopupMenu("PopupMenuButton");
    QAction* followButton = AddItem(buttonPopup, "SeguicollegamentoBtn", QStringLiteral("&Seguir el enlace"), true);
    buttonPopup->insertAction(buttonPopup->actions().front(), followButton);
    connect(followButton, &QAction::triggered, this, [buttonPopup, control] {
        QObject* c = control(buttonPopup);
        auto* button = qobject_cast<TMyyButton*>(c);
        // The popup may have been opened on a widget inside the button, so the direct parent is
        // tried as well, one level up and no further.
        if (!button)
            if (auto* w = qobject_cast<QWidget*>(c))
                button = qobject_cast<TMyyButton*>(w->parentWidget());
        // A button whose object is missing or has another type is left alone, though the entry
        // itself stays enabled.
        if (button && button->Object() && button->Object()->Type() == 22)
            button->FollowLink();
    });
    // The special link the text box opened its popup on.
    QMenu* specLinkPopup = PopupMenu("PopupSpecLink");
    QAction* followSpecLink = AddItem(specLinkPopup, "Seguicollegamento1", QStringLiteral("&Seguir el enlace"), true);
    specLinkPopup->insertAction(specLinkPopup->actions().front(), followSpecLink);
    connect(followSpecLink, &QAction::triggered, this, [this, specLinkPopup, control] {
        auto* box = qobject_cast<TNXHbox*>(control(specLinkPopup));
        // Taken into a local before the page view's popup link is reset, so PostLink below still
        // has the link and none is left over for the next popup. The focus returns to the page
        // even if box or link is null.
        TNXHoggetto* link = Editor->PopupLinkObject;
        Editor->SetPopupLink(nullptr);
        if (box && link)
            Editor->PostLink(box, link);
        Editor->Refocus();
    });

    using P = TNXHCustomFrameSet;
    // The window stays the parent of these menus. One menu may serve several kinds, as this one
    // does for both sorts of table.
    Editor->SetPopup(P::PopupTable, PopupMenu("PopupMenuTabella"));
    // The pages of the frames of a split page (and their tables) show the
    // menu the page of a single frame shows.
    Editor->SetPopup(P::PopupTableChild, PopupMenu("PopupMenuTabella"));
    Editor->SetPopup(P::PopupFrameChild, PopupMenu("PopupMenuCorniceFiglia"));
    Editor->SetPopup(P::PopupFrame, PopupMenu("PopupMenuCorniceUnica"));
    Editor->SetPopup(P::PopupMapZone, PopupMenu("PopupMenuZona"));
    Editor->SetPopup(P::PopupImage, PopupMenu("PopupMenuImmagine"));
    Editor->SetPopup(P::PopupMultimedia, PopupMenu("PopupMenuEmbed"));
    Editor->SetPopup(P::PopupInput, PopupMenu("PopupMenuInput"));
    Editor->SetPopup(P::PopupComment, PopupMenu("PopupMenuCommenti"));
    Editor->SetPopup(P::PopupFloating, PopupMenu("PopupMenuFloating"));
    Editor->SetPopup(P::PopupButton, PopupMenu("PopupMenuButton"));
    Editor->SetPopup(P::PopupGenLink, PopupMenu("PopupHeader"));
    // P::PopupMenu names a kind of popup in the frame set, while the plain PopupMenu is this
    // window's lookup method.
    Editor->SetPopup(P::PopupMenu, PopupMenu("PopupMenuChPag"));
    Editor->SetPopup(P::PopupSpecLink, PopupMenu("PopupSpecLink"));
}

// Removes all the book entries and makes them again in the order of m_recent.Files(), so it can be
// called after any change to that list.
void TMainForm::RebuildRecentItems()
{
    for (QAction* item : m_recentItems) {
        m_fileMenu->removeAction(item);
        // Deletion waits for the event loop; clearing the name keeps a lookup of "RecentFile" from
        // finding an entry that is already out of the menu.
        item->setObjectName(QString());
        item->deleteLater(); // it may be the item being clicked
    }
    m_recentItems.clear();
    for (const std::string& file : m_recent.Files()) {
        QAction* item = m_fileMenu->addAction(PlainMenuText(file));
        item->setObjectName(QStringLiteral("RecentFile"));
        // The path is captured as a copy, since the loop's reference must not be used once the
        // list changes. It is the raw path, not the caption made by PlainMenuText.
        connect(item, &QAction::triggered, this, [this, file] { OpenBook(file); });
        m_recentItems.push_back(item);
    }
    // An empty list hides the separator, so the menu does not end in a bare line.
    m_recentSeparator->setVisible(!m_recentItems.empty());
}

// Shows or hides the tree and its splitter together, following the check mark of the menu entry.
// Hiding leaves the tree's contents as they are; each showing loads them again.
void TMainForm::SeeTree1Click()
{
    QAction* see = Item("SeeTree1");
    if (!see)
        return;
    const bool show = see->isChecked();
    m_tree->setVisible(show);
    m_treeSplit->setVisible(show);
    if (!show)
        return;
    m_tree->Reload();
    // An empty tree has no item 0 and gives null, and then nothing is expanded or made current.
    if (QTreeWidgetItem* first = m_tree->topLevelItem(0)) {
        first->setExpanded(true);
        m_tree->setCurrentItem(first);
    }
}
