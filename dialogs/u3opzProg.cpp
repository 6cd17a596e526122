/*
 * Runs the program options dialog: four tabs for editor, file extensions, spelling and browsers,
 * filled from the stored settings and written back at OK. The constructor builds the tabs first
 * and then calls LoadSettings, which needs their widgets in place. From then on, edits stay in the
 * widgets and in m_extensions until SaveSettings runs; the spelling switch, the dictionary folder
 * and the window reset are stored at once instead. Rows of the extension list match m_extensions
 * by index, so the two must grow and shrink together. While m_loading is up, the change handlers
 * take what happens in the widgets as filling, not as edits by the user.
 */
#include "dialogs/u3opzProg.h"

#include "foundation/DialogsNew.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uMsgDir.h"
#include "platform/QtText.h"
#include "tools/uKoSpellChecker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using tome::text::qs;
using tome::text::ss;

namespace {

// How a check box reads its option.
constexpr int kOpzOneTicks = 0;       // "1" ticks
constexpr int kOpzOneOrMissing = 1;   // "1" or missing ticks
constexpr int kOpzNotZero = 2;        // anything but "0" ticks

// The rules differ on missing and odd values. An empty value leaves kOpzOneTicks clear but ticks
// the other two; "2" ticks under kOpzNotZero and stays clear under the others.
bool OpzTicked(const std::string& value, int rule)
{
    switch (rule) {
    case kOpzOneOrMissing: return value == "1" || value.empty();
    case kOpzNotZero: return value != "0";
    default: return value == "1";
    }
}

// Replaces only an empty value: with a fallback of 20, "" shows "20" while "0" and "7" stay as
// they are. The text is not checked here; SaveSettings turns it into a number.
std::string OpzNumberText(const std::string& value, int fallback)
{
    return value.empty() ? std::to_string(fallback) : value;
}

uint8_t OpzFlag(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// One row per spelling check box. LoadSettings and BuildSpell both walk the table, so a new row
// brings its box, its loading and its saving with it.
struct TOpzSpellBox {
    const char* name;
    // Name of the value in the "orto" section, and also the link from an entry of m_spellBoxes
    // back to its row, so it must be unique in the table.
    const char* key;
    const char* caption;
    // Used just for the default: when nothing is stored, the box is ticked if kDefaultSpellOptions
    // holds this bit.
    TSpellOptions bit;
};

const TOpzSpellBox kOpzSpellBoxes[] = {
    {"CBuserDic", "userDic", "Sugerir del diccionario del usuario", spoSuggestFromUserDict},
    {"CBcaps", "caps", "Ignorar palabras en mayúsculas", spoIgnoreAllCaps},
    {"CBroman", "roman", "Ignorar números romanos", spoIgnoreRomanNumerals},
    {"CBstart", "start", "Frases sin mayúscula inicial", spoFindUncappedSentences},
    {"CBrepeat", "repeat", "Palabras repetidas", spoFindRepeatWord},
    {"CBpoint", "point", "Espacios antes de puntuación", spoFindSpacesBeforePunc},
    {"CBrate", "rate", "Ordenar sugerencias", spoRateSuggestions},
};

// The program pickers' filter. Programs here have no extension: every
// file is listed first; the executables' entry stays for Windows programs.
const char* const kOpzProgramFilter =
    "Todos los archivos(*.*)|*.*|Archivos Ejecutables(*.exe,*.com)|*.EXE;*.COM;Todos los archivos(*.*)|*.*";

// A folder counts when at least one .aff file has a .dic file of the same base name beside it.
// completeBaseName cuts at the last dot only, so "es.new.aff" asks for "es.new.dic". A folder that
// does not exist lists no files and gives false.
bool OpzHasDictionaries(const std::string& folder)
{
    QDir dir(qs(folder));
    for (const QString& aff : dir.entryList({QStringLiteral("*.aff")}, QDir::Files))
        if (QFileInfo::exists(dir.filePath(QFileInfo(aff).completeBaseName() + QStringLiteral(".dic"))))
            return true;
    return false;
}

} // namespace

TFopzProg::TFopzProg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FopzProg"));
    setWindowTitle(QStringLiteral("Opciones"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_tabs, 1);
    BuildEditor();
    BuildExtensions();
    BuildSpell();
    BuildBrowsers();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("BOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("BAnnulla"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The settings are written before the signal goes out, so a receiver that reads them gets the
    // new values.
    connect(ok, &QPushButton::clicked, this, [this] {
        SaveSettings();
        emit ProgramOptionsSaved();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    new TFormPlacement(this, "TFopzProg");
    // Has to come after the four Build calls, since it fills their widgets. The first tab added is
    // the current one at this point, so LoadBrowsers hides the browser tab.
    LoadSettings();
}

TFopzProg::~TFopzProg() = default;

// Builds the first tab in a grid, with row counting the lines used so far. Boxes made by addBox
// are loaded and saved through m_boxes; the other fields each need their own lines in LoadSettings
// and SaveSettings.
void TFopzProg::BuildEditor()
{
    m_editor = new QWidget(m_tabs);
    m_editor->setObjectName(QStringLiteral("TSeditor"));
    auto* grid = new QGridLayout(m_editor);
    int row = 0;
    // LoadSettings does not touch this field: its value comes in through SetFormLimit and is
    // written at OK.
    m_formLim = new QSpinBox(m_editor);
    m_formLim->setObjectName(QStringLiteral("EformLim"));
    m_formLim->setRange(0, 100000);
    grid->addWidget(m_formLim, row++, 0);
    auto addBox = [&](const char* name, const char* caption, const char* key, int rule) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), m_editor);
        box->setObjectName(QString::fromLatin1(name));
        grid->addWidget(box, row++, 0, 1, 2);
        // The key and rule kept here are what LoadSettings and SaveSettings loop over, so an
        // option added through addBox needs no code elsewhere.
        m_boxes.push_back({box, key, rule});
        return box;
    };
    addBox("cbRegBlank", "Comenzar con página vacía", "AtStartBlank", kOpzOneTicks);
    addBox("CBdbdebug", "db debug", "dbDebug", kOpzOneTicks);
    addBox("CBdbDebugMap", "db debug map", "dbDebugMap", kOpzOneTicks);
    m_sugg = addBox("CBSugg", "Sugerencia del día", "TipOfTheDay", kOpzOneOrMissing);
    m_autohide = addBox("CBautohide", "Cerrar automáticamente ventana de sugerencias", "AutoHideTip", kOpzOneTicks);
    addBox("CBVirgolette", "Comillas tipográficas", "Virgolette", kOpzOneTicks);
    addBox("CBelstili", "Quitar estilos de archivos", "ElStili", kOpzOneTicks);
    addBox("CBclipStili", "Quitar estilos del portapapeles", "ClipStili", kOpzOneTicks);
    addBox("CBelForm", "Quitar formato de archivos", "ElForm", kOpzOneTicks);
    addBox("CBclipForm", "Quitar formato del portapapeles", "ClipForm", kOpzOneTicks);
    addBox("CBalt", "alt", "Alt", kOpzOneTicks)->hide();
    addBox("CBbordo", "Margen izquierdo", "BordoSx", kOpzOneTicks);
    addBox("CBbak", "Crear archivo .BAK", "Bak", kOpzNotZero);
    addBox("CBnotsavetool", "al empezar usar barra de herramientas default", "NotSaveTool", kOpzNotZero);
    addBox("CBcercaTop", "Ventana de búsqueda siempre encima", "CercaTop", kOpzOneTicks);
    // A hidden box still takes part in loading and saving. With nothing stored, this one ticks by
    // its rule, and OK then writes it as set.
    addBox("CBtxt", "Guardar .TXT con HTML", "SaveTxtHtml", kOpzNotZero)->hide();
    auto field = [&](const char* name, const char* caption) {
        auto* edit = new QLineEdit(m_editor);
        edit->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(QString::fromUtf8(caption), m_editor), row, 0);
        // The label before it used the same row; the counter moves on only here, which keeps
        // caption and field side by side.
        grid->addWidget(edit, row++, 1);
        return edit;
    };
    m_maxCache = field("EmaxCacheImg", "Profundidad del cache imágenes:");
    m_undoDeep = field("EundoDeep", "Profundidad del Undo:");
    m_promem = new QCheckBox(QStringLiteral("Recordar a guardar:     cada"), m_editor);
    m_promem->setObjectName(QStringLiteral("CBpromem"));
    grid->addWidget(m_promem, row, 0);
    m_time = new QLineEdit(m_editor);
    m_time->setObjectName(QStringLiteral("EditTime"));
    grid->addWidget(m_time, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("minutos"), m_editor), row++, 2);
    m_monitor = new QCheckBox(QStringLiteral("Expl. archivos: exacto"), m_editor);
    m_monitor->setObjectName(QStringLiteral("CBmonitor"));
    grid->addWidget(m_monitor, row++, 0);
    m_suppress = new QCheckBox(QStringLiteral("Suprimir Drive no encontrado"), m_editor);
    m_suppress->setObjectName(QStringLiteral("CBsuppress"));
    grid->addWidget(m_suppress, row++, 0);
    auto* cursors = new QGroupBox(QStringLiteral("Indicadores"), m_editor);
    cursors->setObjectName(QStringLiteral("RGcursors"));
    auto* cursorLayout = new QVBoxLayout(cursors);
    // The order is the stored value: the index of the checked button is written as "Cursors", so
    // "Grande, transparente" is 2. Reordering the captions would change the meaning of stored
    // settings.
    for (const char* caption : {"Pequeño, transparente", "Pequeño, sólido", "Grande, transparente", "Grande, sólido"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(caption), cursors);
        cursorLayout->addWidget(radio);
        m_cursors.push_back(radio);
    }
    grid->addWidget(cursors, row++, 0, 1, 2);
    auto* reset = new QPushButton(QStringLiteral("Reiniciar configuración de las ventanas..."), m_editor);
    reset->setObjectName(QStringLiteral("BdelReg"));
    grid->addWidget(reset, row++, 0);
    connect(m_sugg, &QCheckBox::toggled, m_autohide, &QCheckBox::setEnabled);
    // Takes effect as soon as the question is answered with yes; closing the dialog with Cancel
    // does not bring the section back.
    connect(reset, &QPushButton::clicked, this, [] {
        if (AskYesNoDefaultNo("Cierre el programa inmediatamente para que \"reset\" haga efecto. ¿Quiere seguir con \"reset\"?")
            == idYes) {
            DeleteSettingsSection("forms");
            // The windows open now must not write them back.
            SetFormPlacementsStopped(true);
        }
    });
    m_tabs->addTab(m_editor, QStringLiteral("Editor"));
}

// Builds the extensions tab. The fields below the list show the selected record: ShowExtension
// copies the record into them and StoreExtension copies them back after an edit. Both work on
// m_extensions in memory, and SaveSettings carries it to the settings.
void TFopzProg::BuildExtensions()
{
    m_helper = new QWidget(m_tabs);
    m_helper->setObjectName(QStringLiteral("TShelper"));
    auto* layout = new QVBoxLayout(m_helper);
    m_extList = new QListWidget(m_helper);
    m_extList->setObjectName(QStringLiteral("ListViewExt"));
    layout->addWidget(m_extList, 1);
    m_description = new QLineEdit(m_helper);
    m_description->setObjectName(QStringLiteral("Edescriz"));
    m_program = new QLineEdit(m_helper);
    m_program->setObjectName(QStringLiteral("EappPath"));
    layout->addWidget(m_description);
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(m_program, 1);
    auto* browse = new QPushButton(QStringLiteral("..."), m_helper);
    browse->setObjectName(QStringLiteral("Bbrowse"));
    programRow->addWidget(browse);
    layout->addLayout(programRow);
    connect(browse, &QPushButton::clicked, this, [this] {
        const std::string chosen = PickProgram(ss(m_program->text()));
        if (chosen.empty())
            return;
        m_program->setText(qs(chosen));
        // setText does not emit textEdited, which Qt keeps for typing by the user, so the record
        // has to be updated by hand here.
        StoreExtension();
    });
    auto* group = new QGroupBox(QStringLiteral("Comportamiento Default"), m_helper);
    group->setObjectName(QStringLiteral("RGcomp"));
    auto* groupLayout = new QVBoxLayout(group);
    // The position of a caption is the behaviour number, 0 to 3, stored as "comp". "guardar" is 1,
    // for example, so the order must stay as it is.
    for (const char* caption : {"preguntar al usuario", "guardar",
                                "lanzar, usando la aplicación respectiva registrada en Windows ", "lanzar, usando:"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(caption), group);
        groupLayout->addWidget(radio);
        m_behaviour.push_back(radio);
        // A change of choice fires twice, for the button going off and for the one going on.
        // StoreExtension looks at the whole group each time, so the second call simply stores the
        // same result.
        connect(radio, &QRadioButton::toggled, this, [this] { StoreExtension(); });
    }
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Agregar"), m_helper);
    add->setObjectName(QStringLiteral("BAggiungi"));
    auto* remove = new QPushButton(QStringLiteral("X"), m_helper);
    remove->setObjectName(QStringLiteral("BcancExt"));
    remove->setToolTip(QStringLiteral("Borrar lo seleccionado"));
    row->addWidget(add);
    row->addWidget(remove);
    layout->addLayout(row);
    connect(m_extList, &QListWidget::currentRowChanged, this, &TFopzProg::ShowExtension);
    connect(m_description, &QLineEdit::textEdited, this, [this] { StoreExtension(); });
    connect(m_program, &QLineEdit::textEdited, this, [this] { StoreExtension(); });
    // A new entry starts with the program and description now in the fields, under the name
    // ".new", which opens for editing straight away.
    connect(add, &QPushButton::clicked, this, [this] {
        int behaviour = 0;
        for (size_t i = 0; i < m_behaviour.size(); ++i)
            if (m_behaviour[i]->isChecked())
                behaviour = static_cast<int>(i);
        AddExtension(".new", behaviour, ss(m_program->text()), ss(m_description->text()));
        QListWidgetItem* item = m_extList->item(m_extList->count() - 1);
        // List items are not editable by default, and editItem needs the flag set first. Entries
        // read by LoadSettings do not get it, so their names stay fixed.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_extList->editItem(item);
        // AddExtension has already selected the new row, so if this changes the choice it runs
        // StoreExtension on the new record. The entry thus starts at behaviour 0 whatever was
        // checked before.
        m_behaviour[0]->setChecked(true);
    });
    // Carries a typed name into the record of the same row. The program, description and behaviour
    // of the record take the other way, through StoreExtension.
    connect(m_extList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = m_extList->row(item);
        if (!m_loading && row >= 0 && static_cast<size_t>(row) < m_extensions.size())
            m_extensions[static_cast<size_t>(row)].extension = ss(item->text());
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = m_extList->currentItem())
            DeleteExtension(ss(item->text()));
    });
    m_tabs->addTab(m_helper, QStringLiteral("Aplicaciones/Extensiones"));
}

// Builds the spelling tab. Apart from the "disable" box, its controls sit in m_spellPanel, so
// hiding that one widget takes them away together.
void TFopzProg::BuildSpell()
{
    m_spell = new QWidget(m_tabs);
    m_spell->setObjectName(QStringLiteral("TSspell"));
    auto* layout = new QVBoxLayout(m_spell);
    m_disable = new QCheckBox(QStringLiteral("disable"), m_spell);
    m_disable->setObjectName(QStringLiteral("cbdisable"));
    layout->addWidget(m_disable);
    m_spellPanel = new QWidget(m_spell);
    m_spellPanel->setObjectName(QStringLiteral("PanelOrto"));
    auto* panel = new QVBoxLayout(m_spellPanel);
    m_language = new QComboBox(m_spellPanel);
    m_language->setObjectName(QStringLiteral("CBlang"));
    panel->addWidget(m_language);
    auto* addFolder = new QPushButton(QStringLiteral("..."), m_spellPanel);
    addFolder->setObjectName(QStringLiteral("BaddDllLex"));
    addFolder->setToolTip(QStringLiteral("Add language dictionaries..."));
    panel->addWidget(addFolder);
    m_match = new QCheckBox(QStringLiteral("Idioma del libro"), m_spellPanel);
    m_match->setObjectName(QStringLiteral("CBmatch"));
    m_auto = new QCheckBox(QStringLiteral("Automático"), m_spellPanel);
    m_auto->setObjectName(QStringLiteral("CBauto"));
    m_progress = new QCheckBox(QStringLiteral("Progreso"), m_spellPanel);
    m_progress->setObjectName(QStringLiteral("CBprogr"));
    for (QCheckBox* box : {m_match, m_auto, m_progress})
        panel->addWidget(box);
    for (const TOpzSpellBox& entry : kOpzSpellBoxes) {
        auto* box = new QCheckBox(QString::fromUtf8(entry.caption), m_spellPanel);
        box->setObjectName(QString::fromLatin1(entry.name));
        panel->addWidget(box);
        m_spellBoxes.emplace_back(box, entry.key);
    }
    layout->addWidget(m_spellPanel);
    layout->addStretch(1);
    // Acts at once instead of waiting for OK. LoadSettings sets this box too, and the m_loading
    // test keeps that from being stored as a choice of the user.
    connect(m_disable, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        if (on) {
            DisableSpelling({});
        } else {
            // Must be written before the reload: LoadSettings reads this option to decide whether
            // the panel is shown and filled. The reload covers the other tabs as well, not just
            // this one.
            WriteOption("SpellDisable", "0");
            LoadSettings();
        }
    });
    m_tabs->addTab(m_spell, QStringLiteral("Deletrear"));
}

int TFopzProg::FormLimit() const { return m_formLim->value(); }
// The spin box holds the value within its range, so a limit of 200000 becomes 100000.
void TFopzProg::SetFormLimit(int limit) { m_formLim->setValue(limit); }
// Gives the object name of the tab's widget, such as "TSeditor", not its caption. SetActivePage
// takes the same names.
QString TFopzProg::ActivePage() const { return m_tabs->currentWidget()->objectName(); }

// Opens the tab with this object name; a name that matches none leaves the current tab as it is.
void TFopzProg::SetActivePage(const QString& name)
{
    for (QWidget* page : {m_editor, m_helper, m_spell, m_browse})
        if (page->objectName() == name) {
            // LoadBrowsers hides the browser tab unless it is current, so the tab is made visible
            // before it is selected. Once current, it also stays visible through a later
            // LoadSettings.
            m_tabs->setTabVisible(m_tabs->indexOf(page), true);
            m_tabs->setCurrentWidget(page);
        }
}

// Returns an empty string when the user cancels; the callers test for that and keep the path they
// had.
std::string TFopzProg::PickProgram(const std::string& current)
{
    TKoOpenDialog dialog;
    dialog.OwnerControl = this;
    dialog.SetFilter(kOpzProgramFilter);
    dialog.SetFileName(current);
    // Starts in the folder of the current program: "/usr/bin/vi" opens "/usr/bin". With no program
    // yet, the dialog's own starting folder is left alone.
    if (!current.empty())
        dialog.SetInitialDir(ss(QFileInfo(qs(current)).absolutePath()));
    if (!dialog.Execute())
        return {};
    return dialog.FileName();
}

// --- browsers

void TFopzProg::BuildBrowsers()
{
    // Unlike the extensions, the browsers have no list of records beside the widget: the tree
    // itself holds them, name in column 0 and path in column 1, and SaveBrowsers reads them from
    // there.
    m_browse = new QWidget(m_tabs);
    m_browse->setObjectName(QStringLiteral("TSbrowse"));
    auto* layout = new QVBoxLayout(m_browse);
    m_browsers = new QTreeWidget(m_browse);
    m_browsers->setObjectName(QStringLiteral("ListViewBrowser"));
    m_browsers->setRootIsDecorated(false);
    m_browsers->setHeaderLabels({QStringLiteral("Browser"), QStringLiteral("Path")});
    m_browsers->header()->resizeSection(0, 160);
    m_browsers->header()->resizeSection(1, 250);
    layout->addWidget(m_browsers, 1);
    auto* pathRow = new QHBoxLayout;
    m_browserPath = new QLineEdit(m_browse);
    m_browserPath->setObjectName(QStringLiteral("EbrowseP"));
    pathRow->addWidget(m_browserPath, 1);
    auto* browse = new QPushButton(QStringLiteral("..."), m_browse);
    browse->setObjectName(QStringLiteral("BbrowsePath"));
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Agregar"), m_browse);
    add->setObjectName(QStringLiteral("BaggiungiB"));
    auto* remove = new QPushButton(QStringLiteral("X"), m_browse);
    remove->setObjectName(QStringLiteral("BcancBrowser"));
    remove->setToolTip(QStringLiteral("Borrar lo seleccionado"));
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    layout->addLayout(row);

    // setText fires textChanged, whose handler writes to the current row; the flag keeps showing a
    // row from counting as an edit. The old value is put back, not false, because LoadBrowsers
    // also comes through here while LoadSettings has the flag up.
    connect(m_browsers, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const bool was = m_loading;
        m_loading = true;
        m_browserPath->setText(item ? item->text(1) : QString());
        m_loading = was;
    });
    // Listens to textChanged rather than textEdited, so a path set by the browse button reaches
    // the row too, with no extra call.
    connect(m_browserPath, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (QTreeWidgetItem* item = m_browsers->currentItem(); item && !m_loading)
            item->setText(1, text);
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const std::string chosen = PickProgram(ss(m_browserPath->text()));
        if (!chosen.empty())
            m_browserPath->setText(qs(chosen));
    });
    connect(add, &QPushButton::clicked, this, [this] {
        // The path is read from the field before AddBrowser changes the selection. The new row is
        // then current, which is what the next line relies on to open its name for editing.
        AddBrowser("new", ss(m_browserPath->text()));
        m_browsers->editItem(m_browsers->currentItem(), 0);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Deleting a tree item also takes it out of the tree, and with nothing selected this
        // deletes a null pointer, which does nothing.
        delete m_browsers->currentItem();
        if (m_browsers->topLevelItemCount() > 0)
            m_browsers->setCurrentItem(m_browsers->topLevelItem(0));
    });
    m_tabs->addTab(m_browse, QStringLiteral("Navegador"));
}

void TFopzProg::AddBrowser(const std::string& name, const std::string& path)
{
    // Giving the tree as parent appends the row and makes the tree its owner.
    auto* item = new QTreeWidgetItem(m_browsers, {qs(name), qs(path)});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Each added row becomes the current one, so after a load the last row is selected until
    // LoadBrowsers goes back to the first.
    m_browsers->setCurrentItem(item);
}

void TFopzProg::LoadBrowsers()
{
    m_browsers->clear();
    bool ok = false;
    // Text that is no number, the empty string included, leaves ok false and the loop reads no
    // rows.
    const int count = qs(ReadSetting("Browser", "num")).toInt(&ok);
    for (int i = 0; ok && i < count; ++i) {
        const std::string section = "Browser\\" + std::to_string(i);
        AddBrowser(ReadSetting(section, "Name"), ReadSetting(section, "appPath"));
    }
    // The sheet is reached only by opening the dialog on it.
    m_tabs->setTabVisible(m_tabs->indexOf(m_browse), m_tabs->currentWidget() == m_browse);
    if (m_browsers->topLevelItemCount() > 0)
        m_browsers->setCurrentItem(m_browsers->topLevelItem(0));
}

// Writes the rows under "Browser\0", "Browser\1" and so on, in tree order. The old section must go
// before the loop, or the new entries would go with it. When three rows shrink to two, the old
// "Browser\2" disappears this way.
void TFopzProg::SaveBrowsers()
{
    const int count = m_browsers->topLevelItemCount();
    // Entries past the new count are not read again; they go with the rest.
    DeleteSettingsSection("Browser");
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* item = m_browsers->topLevelItem(i);
        const std::string section = "Browser\\" + std::to_string(i);
        WriteSetting(section, "Name", ss(item->text(0)));
        WriteSetting(section, "appPath", ss(item->text(1)));
    }
    WriteSetting("Browser", "Num", std::to_string(count));
}

// --- loading

void TFopzProg::LoadSettings()
{
    // Stays up until the widgets are filled, so that ticking boxes and buttons from the settings
    // does not run the handlers that store edits.
    m_loading = true;
    // An error in here skips the rest of this block, shows a message and goes on to the spelling
    // part, which has its own handling.
    try {
        LoadBrowsers();
        m_extensions.clear();
        m_extList->clear();
        std::vector<std::string> names;
        ListSettingsSubkeys("ext", names);
        for (const std::string& ext : names) {
            const std::string section = "ext\\" + ext;
            // A missing or unreadable "comp" becomes 0, and numbers outside the range go to the
            // nearest end: "7" gives 3 and "-1" gives 0. That keeps it a valid index into
            // m_behaviour.
            TExtData data{ext, std::clamp(qs(ReadSetting(section, "comp")).toInt(), 0, 3),
                          ReadSetting(section, "appPath"), ReadSetting(section, "nam")};
            // The record and its list row are added in the same step, which keeps the row number
            // usable as an index into m_extensions.
            m_extensions.push_back(data);
            m_extList->addItem(qs(ext));
        }
        for (const TBox& b : m_boxes)
            b.box->setChecked(OpzTicked(ReadOption(b.key), b.rule));
        // Set directly because toggled fires only when the state changes: if m_sugg already had
        // the loaded value, m_autohide would not be updated through the signal.
        m_autohide->setEnabled(m_sugg->isChecked());
        m_maxCache->setText(qs(OpzNumberText(ReadOption("maxCacheImg"), 20)));
        m_undoDeep->setText(qs(OpzNumberText(ReadOption("undoDeep"), 20)));
        m_promem->setChecked(ReadOption("PromemSave") == "1");
        m_time->setText(qs(OpzNumberText(ReadOption("TimeSave"), 5)));
        m_monitor->setChecked(ReadOption("FolderMonitor") == "1");
        m_suppress->setChecked(ReadOption("SuppressDrive") == "1");
        const int cursor = ReadOptionNumber("Cursors", 0);
        // Out of range means the first choice here, not the nearest one: a stored 7 gives button
        // 0.
        m_cursors[static_cast<size_t>(cursor >= 0 && cursor < 4 ? cursor : 0)]->setChecked(true);
    } catch (const std::exception&) {
        ShowError("Error LB!");
    }

    // spelling
    const bool disabled = ReadOption("SpellDisable") == "1";
    m_disable->setChecked(disabled);
    m_spellPanel->setVisible(!disabled);
    if (!disabled) {
        try {
            const std::string folder = ReadOption("SpellPath");
            // ListSpellingLanguages is given no folder, so the stored one is set before it is
            // asked.
            SetSpellFolder(folder);
            std::vector<std::pair<int, std::string>> languages;
            ListSpellingLanguages(languages, 0);
            // Sorted by the name shown, not by the locale number; the number goes along as item
            // data and is what gets stored and looked up.
            std::sort(languages.begin(), languages.end(),
                      [](const auto& a, const auto& b) { return a.second < b.second; });
            m_language->clear();
            for (const auto& [locale, name] : languages)
                m_language->addItem(qs(name), locale);
            bool ok = false;
            const int lang = qs(ReadSetting("orto", "lang")).toInt(&ok);
            const int index = ok ? m_language->findData(lang) : -1;
            // An unknown or missing language selects the first entry. In an empty combo box the
            // index stays -1, which SaveSettings checks before it writes the language.
            m_language->setCurrentIndex(index >= 0 ? index : 0);
            for (auto& [box, key] : m_spellBoxes) {
                const std::string value = ReadSetting("orto", key);
                TSpellOptions bit = 0;
                for (const TOpzSpellBox& entry : kOpzSpellBoxes)
                    if (std::string(entry.key) == key)
                        bit = entry.bit;
                // The default bit counts only while nothing is stored. A stored "0" clears the box
                // even if kDefaultSpellOptions has its bit.
                box->setChecked(value.empty() ? (kDefaultSpellOptions & bit) != 0 : value == "1");
            }
            // These three count as on unless "0" is stored, so a missing value ticks them.
            m_match->setChecked(ReadSetting("orto", "matchfilelang") != "0");
            m_auto->setChecked(ReadSetting("orto", "auto") != "0");
            m_progress->setChecked(ReadSetting("orto", "progr") != "0");
        } catch (const std::exception&) {
            m_loading = false;
            // This also stores the switch, so after a failure here spelling is still off the next
            // time the dialog opens, until the box is unticked.
            DisableSpelling("Some problems with spell check; 1");
            m_loading = true;
        }
    }
    m_loading = false;
    // The list was cleared above, so selecting row 0 is a change and makes ShowExtension fill the
    // fields.
    if (m_extList->count() > 0)
        m_extList->setCurrentRow(0);
}

// Switches spelling off in the settings and on screen at once, without waiting for OK. An empty
// message means the user asked for it, so nothing is shown.
void TFopzProg::DisableSpelling(const std::string& message)
{
    WriteOption("SpellDisable", "1");
    const bool was = m_loading;
    // Ticking the box would otherwise run its toggled handler, which calls this method again.
    m_loading = true;
    m_disable->setChecked(true);
    m_loading = was;
    m_spellPanel->hide();
    if (!message.empty())
        ShowError(message);
}

// Takes a new dictionary folder if OpzHasDictionaries accepts it and returns whether it did. A
// refused folder gives a warning and leaves the stored path unchanged.
bool TFopzProg::ChooseSpellFolder(const std::string& chosen)
{
    std::string folder = chosen;
    // The path is stored with a closing slash: "/home/dic" becomes "/home/dic/", and one that
    // already ends in a slash is kept.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    bool ok = OpzHasDictionaries(folder);
    if (!ok)
        ShowWarning("Pruebe con otra carpeta! El archivo DLL no se ha encontrado en: " + folder);
    else
        WriteOption("SpellPath", folder);
    LoadSettings();
    return ok;
}

// --- extensions

void TFopzProg::ShowExtension(int row)
{
    // The list reports row -1 when no row is current; the fields then keep what they show.
    if (row < 0 || static_cast<size_t>(row) >= m_extensions.size())
        return;
    // Checking a behaviour button below fires toggled, and without the flag StoreExtension would
    // treat showing a record as an edit.
    const bool was = m_loading;
    m_loading = true;
    const TExtData& data = m_extensions[static_cast<size_t>(row)];
    m_description->setText(qs(data.description));
    m_program->setText(qs(data.program));
    m_behaviour[static_cast<size_t>(std::clamp(data.behaviour, 0, 3))]->setChecked(true);
    m_loading = was;
}

// Copies the fields into the record of the selected row, in memory only. It leaves the name alone,
// which follows the list item's own editing.
void TFopzProg::StoreExtension()
{
    const int row = m_extList->currentRow();
    if (m_loading || row < 0 || static_cast<size_t>(row) >= m_extensions.size())
        return;
    TExtData& data = m_extensions[static_cast<size_t>(row)];
    data.description = ss(m_description->text());
    data.program = ss(m_program->text());
    for (size_t i = 0; i < m_behaviour.size(); ++i)
        if (m_behaviour[i]->isChecked())
            data.behaviour = static_cast<int>(i);
}

void TFopzProg::AddExtension(const std::string& extension, int behaviour, const std::string& program,
                             const std::string& description)
{
    // The record goes in before the list row, because selecting the row at the end makes
    // ShowExtension look the record up.
    m_extensions.push_back({extension, behaviour, program, description});
    const bool was = m_loading;
    m_loading = true;
    m_extList->addItem(qs(extension));
    m_loading = was;
    m_extList->setCurrentRow(m_extList->count() - 1);
}

// Removes the first record with this name together with the row at the same index. The stored
// section remains until SaveSettings works through m_deleted, so Cancel keeps the entry.
void TFopzProg::DeleteExtension(const std::string& extension)
{
    for (size_t i = 0; i < m_extensions.size(); ++i)
        if (m_extensions[i].extension == extension) {
            m_extensions.erase(m_extensions.begin() + static_cast<std::ptrdiff_t>(i));
            // takeItem hands the item over to the caller, who has to delete it.
            delete m_extList->takeItem(static_cast<int>(i));
            m_deleted.push_back(extension);
            break;
        }
    if (m_extList->count() > 0)
        m_extList->setCurrentRow(0);
}

// Names in list order as they stand in the dialog, including additions and removals not yet saved.
std::vector<std::string> TFopzProg::Extensions() const
{
    std::vector<std::string> list;
    for (const TExtData& d : m_extensions)
        list.push_back(d.extension);
    return list;
}

// --- OK

void TFopzProg::SaveSettings()
{
    try {
        // a deleted entry goes now, on OK
        for (const std::string& ext : m_deleted)
            if (!ext.empty() && ext.find('\\') == std::string::npos)
                DeleteSettingsSection("ext\\" + ext);
        // The deletions come before the entries are written, so an extension deleted and added
        // again under the same name is kept with its new values.
        m_deleted.clear();
        SaveBrowsers();
        for (const TExtData& d : m_extensions) {
            // The name becomes part of a section path in which a backslash separates levels: "a\b"
            // would land in a section "b" below "ext\a". Such names and empty ones are skipped, as
            // in the deletions above.
            if (d.extension.empty() || d.extension.find('\\') != std::string::npos)
                continue;
            const std::string section = "ext\\" + d.extension;
            WriteSetting(section, "appPath", d.program);
            WriteSetting(section, "nam", d.description);
            WriteSetting(section, "comp", std::to_string(d.behaviour));
        }
    } catch (const std::exception&) {
        ShowError("O Error LB!");
    }
    WriteOption("formLim", std::to_string(m_formLim->value()));
    for (const TBox& b : m_boxes)
        WriteOptionByte(b.key, OpzFlag(b.box));
    // toInt gives 0 for text that is no number, so "abc" or an empty field is stored as 0.
    WriteOption("maxCacheImg", std::to_string(m_maxCache->text().toInt()));
    WriteOption("undoDeep", std::to_string(m_undoDeep->text().toInt()));
    // When "ShowSave" holds this value, the two reminder options keep what is stored, whatever the
    // fields show.
    if (ReadOption("ShowSave") != "12") {
        WriteOptionByte("PromemSave", OpzFlag(m_promem));
        WriteOption("TimeSave", std::to_string(m_time->text().toInt()));
    }
    for (size_t i = 0; i < m_cursors.size(); ++i)
        if (m_cursors[i]->isChecked())
            WriteOption("Cursors", std::to_string(i));
    WriteOptionByte("SpellDisable", OpzFlag(m_disable));
    // With spelling off, LoadSettings leaves the panel's controls unfilled, so writing them would
    // replace the stored choices with values nobody picked. Skipping them lets the choices return
    // when spelling is switched on again.
    if (!m_disable->isChecked()) {
        if (m_language->currentIndex() >= 0)
            WriteSetting("orto", "lang", std::to_string(m_language->currentData().toInt()));
        for (const auto& [box, key] : m_spellBoxes)
            WriteSettingByte("orto", key, OpzFlag(box));
        WriteSettingByte("orto", "auto", OpzFlag(m_auto));
        WriteSettingByte("orto", "progr", OpzFlag(m_progress));
        WriteSettingByte("orto", "matchfilelang", OpzFlag(m_match));
    }
    // These two have their own handler, so an error in them shows a message and the method still
    // returns normally.
    try {
        WriteOption("FolderMonitor", m_monitor->isChecked() ? "1" : "0");
        WriteOption("SuppressDrive", m_suppress->isChecked() ? "1" : "0");
    } catch (const std::exception&) {
        ShowError("O Error FM!");
    }
}
