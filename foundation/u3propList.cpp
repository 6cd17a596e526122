/*
 * Shows a sorted two-column grid of properties, name on the left and value or type on the right,
 * with one set of editor widgets moved over the current row. In pgPropCreate mode the user edits
 * names and types, in pgPropEdit mode the values. The TProp objects belong to m_props, and the
 * list items hold their addresses. ShowEditor places and fills an editor, the Commit methods write
 * it back, and m_editing is the property that the text field currently writes to. Pending text
 * must be committed before the row, the column or the editor changes. Event handlers and the
 * loading methods all end in ShowEditor or HideEditors, so the widgets follow the grid.
 */
#include "foundation/u3propList.h"

#include "foundation/Fontcomb.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/Controls.h"
#include "platform/Streams.h"

#include <unordered_map>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr int kPropRole = Qt::UserRole + 1;

// Passes painting back to the grid, which alone knows the divider, the active column and the open
// editor. The grid is also its parent and so deletes it.
class TRowDelegate : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TKoPropList* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_grid->PaintRow(*p, option.rect, index.row(), option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The row is the font height plus 6; PaintRow starts the text 3 below the top, which
        // leaves 3 under it.
        return QSize(m_grid->viewport()->width(), QFontMetrics(m_grid->font()).height() + 6);
    }

private:
    TKoPropList* m_grid;
};

bool isIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isIdentChar(char c)
{
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

// "#RRGGBB" as a colour value; black when the text is no such colour.
uint32_t parseColorText(const std::string& text)
{
    if (text.size() != 7 || text[0] != '#')
        return 0;
    unsigned rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return 0;
        rgb = rgb * 16 + static_cast<unsigned>(d);
    }
    // Swaps red and blue: "#FF8000" is read as 0xFF8000 and becomes 0x0080FF, with red in the low
    // byte.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The reverse of parseColorText: 0x0080FF gives "#FF8000". The buffer holds "#", six digits and
// the terminator.
std::string colorText(uint32_t color)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return buf;
}

// Kinds whose value the user picks through OnEdit instead of typing it. ShowEditor, the
// double-click handling and PaintRow have to agree on this set.
bool isChooserKind(int kind)
{
    return kind == pkPage || kind == pkPicture || kind == pkInternalFile;
}

// Kinds whose typed text CommitText stores. They must match what the default branch of ShowEditor
// opens for typing; a kind missing here would show an editable field whose text is not kept.
bool isTextKind(int kind)
{
    return kind == pkString || kind == pkNumber || kind == pkFontStyle || kind == pkExternalFile;
}

} // namespace

TKoPropList::TKoPropList(QWidget* parent) : QListWidget(parent)
{
    // The index is the kind number: the type list stores it as item data and PaintRow looks names
    // up by it. Reordering these entries would rename the types of existing properties.
    m_typeNames = {"",
                   "String",
                   "N\xC3\xBAmero",
                   "Color",
                   "Nombre de Fuente",
                   "Estilo de Fuente",
                   "P\xC3\xA1gina",
                   "Im\xC3\xA1gen",
                   "Archivo de colecci\xC3\xB3n interna",
                   "Archivo externo \xC3\xB3 http://"};
    // The items carry the PropKey of the name as their text, so rows are ordered by that key and
    // not by insertion.
    setSortingEnabled(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TRowDelegate(this));
    // Moves are needed without a pressed button too, for the cursor to change over the divider.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    setPalette(pal);

    // The editors are children of the viewport, so the rectangles of visualItemRect can be used
    // for them directly.
    QWidget* host = viewport();
    m_edit = new QLineEdit(host);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_kindList = new QComboBox(host);
    m_kindList->setObjectName(QStringLiteral("ComboBox1"));
    m_fontList = new QComboBox(host);
    m_fontList->setObjectName(QStringLiteral("ComboBox2"));
    m_colorList = new TFColorComboBox(host);
    m_colorList->setObjectName(QStringLiteral("FColorComboBox1"));
    // The grid and its editors are one Tab stop of the window: Tab and
    // Shift+Tab go on to the controls around it, the keys of the grid walk
    // the rows and reach the editors.
    for (QWidget* editor : std::initializer_list<QWidget*>{m_edit, m_kindList, m_fontList, m_colorList})
        editor->setFocusPolicy(Qt::ClickFocus);
    m_chooser = new QToolButton(host);
    m_chooser->setObjectName(QStringLiteral("SpeedButton1"));
    m_chooser->setText(QStringLiteral("..."));
    // Without focus of its own, a click on the button does not take the keyboard away from the
    // grid or its editor.
    m_chooser->setFocusPolicy(Qt::NoFocus);

    // The kinds, sorted by name, each with its number.
    std::vector<int> kinds;
    for (int k = 1; k <= 9; ++k)
        kinds.push_back(k);
    std::sort(kinds.begin(), kinds.end(), [this](int a, int b) {
        return QString::localeAwareCompare(QString::fromUtf8(m_typeNames[a]), QString::fromUtf8(m_typeNames[b]))
               < 0;
    });
    // Because the list is sorted by name, its index says nothing about the kind; the number
    // travels as item data and is read back with currentData and findData.
    for (int k : kinds)
        m_kindList->addItem(QString::fromUtf8(m_typeNames[static_cast<size_t>(k)]), k);
    QStringList fonts = QFontDatabase::families();
    fonts.sort(Qt::CaseInsensitive);
    m_fontList->addItems(fonts);
    m_fontList->setCurrentIndex(std::max(0, m_fontList->findText(QStringLiteral("Arial"))));

    for (QWidget* editor : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_kindList),
                            static_cast<QWidget*>(m_fontList), static_cast<QWidget*>(m_colorList),
                            static_cast<QWidget*>(m_chooser)}) {
        editor->hide();
        editor->installEventFilter(this);
    }

    // activated fires on a choice by the user and not on setCurrentIndex, so filling the lists in
    // ShowEditor does not write anything to a property.
    connect(m_kindList, &QComboBox::activated, this, [this] { CommitKind(); });
    connect(m_fontList, &QComboBox::activated, this, [this] { CommitFont(); });
    m_colorList->OnClick = [this](TFColorComboBox*) { CommitColor(); };
    m_colorList->OnCustomColor = [this](TFColorComboBox*) { ChooseCustomColor(); };
    connect(m_chooser, &QToolButton::clicked, this, [this] {
        DoEdit(currentRow());
        setFocus();
        viewport()->update();
    });
}

// The editors outlive this destructor body, as the base class deletes its children later. The
// filter is removed first so that their closing events do not reach a half-destroyed grid.
TKoPropList::~TKoPropList()
{
    for (QWidget* editor : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_kindList),
                            static_cast<QWidget*>(m_fontList), static_cast<QWidget*>(m_colorList),
                            static_cast<QWidget*>(m_chooser)})
        editor->removeEventFilter(this);
    clear();
}

QColorDialog* TKoPropList::LinkedColorDialog() const
{
    return qobject_cast<QColorDialog*>(m_linkedColorDialog.data());
}

void TKoPropList::SetLinkedColorDialog(QColorDialog* dialog)
{
    m_linkedColorDialog = dialog;
}

// Property texts are stored in the code page m_codePage and shown as Unicode. FromUi is the way
// back, so text from a widget must pass through it before it is stored.
QString TKoPropList::ToUi(const std::string& bytes) const
{
    return QString::fromStdString(platform::CodePageToUtf8(bytes, m_codePage));
}

std::string TKoPropList::FromUi(const QString& text) const
{
    return platform::Utf8ToCodePage(text.toStdString(), m_codePage);
}

// Gives nullptr for a row outside the list, including the -1 of "no current row", so callers can
// pass currentRow() unchecked. The pointer is borrowed from m_props.
TProp* TKoPropList::Prop(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? reinterpret_cast<TProp*>(it->data(kPropRole).value<quintptr>()) : nullptr;
}

QWidget* TKoPropList::VisibleEditor() const
{
    // Asks isHidden, not isVisible: the answer is then right even while the window around the grid
    // is not shown. The "..." button is not counted as an editor.
    for (QWidget* editor : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_kindList),
                            static_cast<QWidget*>(m_fontList), static_cast<QWidget*>(m_colorList)})
        if (!editor->isHidden())
            return editor;
    return nullptr;
}

// A change of mode throws the rows away; setting the mode already in force keeps them.
void TKoPropList::SetKind(TKoPropListType kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Clear();
    ShowEditor(false);
    viewport()->update();
}

void TKoPropList::SetDisplayColorNames(bool on)
{
    m_displayColorNames = on;
    m_colorList->SetDisplayNames(on);
    ShowEditor(false);
    viewport()->update();
}

void TKoPropList::Clear()
{
    // The order matters: hiding commits pending text to m_editing, which must still exist. Then
    // the pointer is dropped, then the items that hold addresses, and the properties themselves go
    // last.
    HideEditors();
    m_editing = nullptr;
    clear();
    m_props.clear();
}

void TKoPropList::AddRow(std::unique_ptr<TProp> prop)
{
    auto* it = new QListWidgetItem(ToUi(PropKey(prop->Name)));
    // The object stays at its address when m_props grows or the rows are sorted, since the vector
    // holds pointers. The address is taken before ownership moves in the next step.
    it->setData(kPropRole, QVariant::fromValue(reinterpret_cast<quintptr>(prop.get())));
    m_props.push_back(std::move(prop));
    addItem(it); // the view owns the item
}

void TKoPropList::RefreshRows()
{
    if (count() > 0)
        setCurrentRow(0);
    viewport()->update();
    // With no rows this hides the editors, because ShowEditor finds no current property.
    ShowEditor(false);
}

// Returns true, after a warning, when the grid is in the wrong mode; the caller then has to leave
// its work undone.
bool TKoPropList::IncorrectUsage(TKoPropListType needed)
{
    if (m_kind == needed)
        return false;
    ShowWarning("incorrect usage");
    return true;
}

// Reads a number of lines, then a name line and a kind line for each property, replacing the
// present rows.
void TKoPropList::LoadDefinitions(TStream& stream)
{
    Clear();
    const int32_t n = stream.ReadInteger();
    const std::vector<std::string> lines = ReadStreamLines(stream);
    // The count is of lines, not properties, and is limited by the lines that are there: a count
    // of 6 with 5 lines gives 2 pairs, and the odd line is ignored. A negative count gives none.
    const size_t pairs = n <= 0 ? 0 : std::min(static_cast<size_t>(n), lines.size()) / 2;
    for (size_t i = 0; i < pairs; ++i) {
        auto prop = std::make_unique<TProp>();
        prop->Name = lines[2 * i];
        prop->Kind = ParsePropKind(lines[2 * i + 1]);
        AddRow(std::move(prop));
    }
    RefreshRows();
}

// Fills values into rows that exist already, so LoadDefinitions has to run first. Names without a
// row are skipped, and rows not named in the stream keep their value.
void TKoPropList::LoadValues(TStream& stream)
{
    if (!IncorrectUsage(pgPropEdit)) {
        const int32_t n = stream.ReadInteger();
        const std::vector<std::string> lines = ReadStreamLines(stream);
        const size_t pairs = n <= 0 ? 0 : std::min(static_cast<size_t>(n), lines.size()) / 2;
        // Keyed once by lower-case name; the first row of a name takes the value.
        std::unordered_map<std::string, TProp*> byKey;
        byKey.reserve(m_props.size());
        // emplace does not overwrite, which is why the first property with a key wins.
        for (const auto& prop : m_props)
            byKey.emplace(PropKey(prop->Name), prop.get());
        for (size_t i = 0; i < pairs; ++i) {
            const auto found = byKey.find(PropKey(lines[2 * i]));
            if (found != byKey.end())
                found->second->Value = lines[2 * i + 1];
        }
    }
    RefreshRows();
}

void TKoPropList::SaveValues(TMemoryStream& stream)
{
    if (IncorrectUsage(pgPropEdit))
        return;
    // Text still in the editor would otherwise be missing from the stream.
    CommitText();
    // Two lines for each property, the same count that LoadValues halves again. Rows are written
    // in display order, with the key in place of the name as typed.
    stream.WriteInteger(2 * count());
    for (int row = 0; row < count(); ++row) {
        const TProp* prop = Prop(row);
        stream.WriteBytes(PropKey(prop->Name) + "\r\n" + prop->Value + "\r\n");
    }
}

void TKoPropList::DoEdit(int row)
{
    TProp* prop = Prop(row);
    if (!prop || !OnEdit)
        return;
    OnEdit(this, prop);
    // The handler gets the property itself and may have changed its value, so the editor is filled
    // again.
    ShowEditor(false);
}

void TKoPropList::DoShowObj(int row)
{
    TProp* prop = Prop(row);
    if (prop && OnShowObj)
        OnShowObj(this, prop);
}

std::string TKoPropList::GetDisplayName(const std::string& value)
{
    // Without a handler the raw value is shown with "val." in front.
    if (!OnGetName)
        return "val." + value;
    std::string display;
    OnGetName(this, value, display);
    return display;
}

// Replaces unfitting characters one for one, so the length stays: "2 col" becomes "__col". A digit
// is refused only in first place.
std::string TKoPropList::IdentifierName(const std::string& wanted)
{
    std::string name = wanted;
    for (size_t i = 0; i < name.size(); ++i)
        if (i == 0 ? !isIdentStart(name[i]) : !isIdentChar(name[i]))
            name[i] = '_';
    return name;
}

// Names count as equal when their PropKey is equal. A property passed as except is left out of the
// comparison, so it can keep its own name when it is edited.
std::string TKoPropList::UniqueName(const std::string& wanted, const TProp* except) const
{
    std::string base = IdentifierName(wanted);
    if (base.empty())
        base = "Propiedad Nueva";
    auto taken = [&](const std::string& name) {
        const std::string key = PropKey(name);
        return std::any_of(m_props.begin(), m_props.end(), [&](const auto& p) {
            return p.get() != except && PropKey(p->Name) == key;
        });
    };
    if (!taken(base))
        return base;
    // Ends because m_props is finite: with "Color" and "Color1" taken, n = 2 gives "Color2".
    for (int n = 1;; ++n) {
        const std::string candidate = base + std::to_string(n);
        if (!taken(candidate))
            return candidate;
    }
}

// ---- Editors ---------------------------------------------------------------

void TKoPropList::HideEditors()
{
    // Committed before hiding, while m_editing and the text still belong together.
    CommitText();
    for (QWidget* editor : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_kindList),
                            static_cast<QWidget*>(m_fontList), static_cast<QWidget*>(m_colorList),
                            static_cast<QWidget*>(m_chooser)})
        editor->hide();
}

// Puts the editor that fits the mode, the active column and the kind over the current row, fills
// it from the property and hides the others. With focus set, it also gives the editor the keyboard
// and reports the row through OnShowObj.
void TKoPropList::ShowEditor(bool focus)
{
    const int row = currentRow();
    TProp* prop = Prop(row);
    if (row < 0 || !prop) {
        HideEditors();
        return;
    }
    // The text field may still hold text for the row it is leaving; it has to be stored before the
    // field is refilled and m_editing changes.
    CommitText();
    const QRect r = visualItemRect(item(row));
    const int right = viewport()->width();
    QWidget* shown = nullptr;
    // Names can be edited only in pgPropCreate mode. In pgPropEdit mode a click in this column
    // leaves shown null, so the editors are hidden.
    if (m_activeColumn == 0) {
        if (m_kind == pgPropCreate) {
            m_edit->setGeometry(0, r.top(), m_split, r.height());
            m_edit->setReadOnly(false);
            m_edit->setPalette(QPalette());
            m_edit->setText(ToUi(prop->Name));
            // Marks the text as untouched, so that CommitText does nothing until the user types.
            m_edit->setModified(false);
            m_editing = prop;
            shown = m_edit;
        }
    } else if (m_kind == pgPropCreate) {
        m_kindList->setGeometry(m_split + 2, r.top(), right - m_split - 2, r.height());
        m_kindList->setCurrentIndex(m_kindList->findData(prop->Kind));
        shown = m_kindList;
    } else {
        switch (prop->Kind) {
        case pkNone:
            break;
        case pkColor:
            m_colorList->setGeometry(m_split + 2, r.top(), right - m_split - 2, r.height());
            m_colorList->SetColorValue(parseColorText(prop->Value));
            shown = m_colorList;
            break;
        case pkFontName:
            // Showing the row is enough to store this default in an empty font property.
            if (prop->Value.empty())
                prop->Value = "Arial";
            m_fontList->setGeometry(m_split + 2, r.top(), right - m_split - 2, r.height());
            // The match ignores case. A font that is not installed gives index -1, an empty list
            // field, and the stored name stays.
            m_fontList->setCurrentIndex(m_fontList->findText(ToUi(prop->Value), Qt::MatchFixedString));
            shown = m_fontList;
            break;
        case pkPage:
        case pkPicture:
        case pkInternalFile: {
            // The square button sits at the right edge and the field ends where it begins. With a
            // width of 200, m_split 100 and a row height of 20, side is 18, the button starts at
            // 182 and the field covers 102 to 181.
            const int side = std::max(1, r.height() - 2);
            m_chooser->setGeometry(right - side, r.top() + 1, side, side);
            m_chooser->show();
            m_edit->setGeometry(m_split + 2, r.top(), right - side - m_split - 2, r.height());
            m_edit->setReadOnly(true);
            QPalette pal = m_edit->palette();
            pal.setColor(QPalette::Base, palette().color(QPalette::Button));
            m_edit->setPalette(pal);
            m_edit->setText(ToUi(GetDisplayName(prop->Value)));
            m_edit->setModified(false);
            // The field holds a display name here, not the value, so it must not be written back.
            // Read-only and a null m_editing each keep CommitText out.
            m_editing = nullptr;
            shown = m_edit;
            focus = true; // such a row always shows its object
            break;
        }
        default:
            m_edit->setGeometry(m_split + 2, r.top(), right - m_split - 2, r.height());
            m_edit->setReadOnly(false);
            m_edit->setPalette(QPalette());
            m_edit->setText(ToUi(prop->Value));
            m_edit->setModified(false);
            m_editing = prop;
            shown = m_edit;
            break;
        }
    }
    for (QWidget* editor : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_kindList),
                            static_cast<QWidget*>(m_fontList), static_cast<QWidget*>(m_colorList)})
        if (editor != shown)
            editor->hide();
    // The button is shown in the branch above and is not in the list of editors, so it needs its
    // own test to go away on other rows.
    if (!(m_kind == pgPropEdit && m_activeColumn == 1 && isChooserKind(prop->Kind)))
        m_chooser->hide();
    if (shown) {
        shown->show();
        shown->raise();
    }
    if (focus) {
        if (shown && shown != m_edit)
            shown->setFocus();
        else if (shown == m_edit && !m_edit->isReadOnly())
            m_edit->setFocus();
        // Runs on each call for a page, picture or file row, since focus is forced there. An
        // OnShowObj handler must therefore not cause ShowEditor to run again, or the calls would
        // never end.
        DoShowObj(row);
    }
    viewport()->update(r);
}

// Writes the text field to m_editing, not to the current row, because the selection may have moved
// on already. It can be called at any time: with nothing typed it returns at once.
void TKoPropList::CommitText()
{
    TProp* prop = m_editing;
    if (!prop || !m_edit->isModified() || m_edit->isReadOnly())
        return;
    // Cleared first, so that a focus loss during the steps below does not commit the same text
    // again.
    m_edit->setModified(false);
    const std::string text = FromUi(m_edit->text());
    if (m_kind == pgPropEdit) {
        if (isTextKind(prop->Kind))
            prop->Value = text;
    } else if (m_activeColumn == 0) {
        // The stored name may differ from the typed one, with characters replaced or a number
        // added. The item text is the sorting key and has to follow it before sorting.
        prop->Name = UniqueName(text, prop);
        for (int row = 0; row < count(); ++row)
            if (Prop(row) == prop)
                item(row)->setText(ToUi(PropKey(prop->Name)));
        sortItems();
    }
    viewport()->update();
}

void TKoPropList::CommitKind()
{
    TProp* prop = Prop(currentRow());
    // The tests repeat what ShowEditor ensured, because Return in the list field also leads here;
    // an empty choice has no kind to store.
    if (!prop || m_kind != pgPropCreate || m_kindList->currentIndex() < 0)
        return;
    prop->Kind = m_kindList->currentData().toInt();
    viewport()->update();
}

void TKoPropList::CommitColor()
{
    TProp* prop = Prop(currentRow());
    // Guards against writing a colour text into a property of another kind if the current row has
    // changed since the list was opened.
    if (!prop || m_kind != pgPropEdit || prop->Kind != pkColor)
        return;
    prop->Value = colorText(m_colorList->ColorValue());
    viewport()->update();
}

void TKoPropList::CommitFont()
{
    TProp* prop = Prop(currentRow());
    if (!prop || m_kind != pgPropEdit || prop->Kind != pkFontName)
        return;
    prop->Value = FromUi(m_fontList->currentText());
    viewport()->update();
}

void TKoPropList::ChooseCustomColor()
{
    QColorDialog* dialog = LinkedColorDialog();
    // Without a linked dialog the request for a custom colour has no effect.
    if (!dialog)
        return;
    dialog->setCurrentColor(ColorOf(m_colorList->ColorValue()));
    if (dialog->exec() == QDialog::Accepted)
        m_colorList->SetColorValue(ColorValueOf(dialog->currentColor()));
}

// ---- Keys and mouse --------------------------------------------------------

void TKoPropList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Swallowed, so the base class does not take Return as activating the row.
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Commit first, then let the base class move the row, then bring the editor along. In the
        // other order the typed text would meet a changed current row.
        CommitText();
        QListWidget::keyPressEvent(event);
        ShowEditor(false);
        return;
    default:
        if (QWidget* editor = VisibleEditor()) {
            // Typing on a row starts editing it: the editor takes the focus and receives a copy of
            // this key, so the first character is not lost.
            editor->setFocus(Qt::OtherFocusReason);
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                           event->count());
            QApplication::sendEvent(editor, &copy);
            return;
        }
        QListWidget::keyPressEvent(event);
    }
}

// Watches the editors and the button, so that leaving the field commits and Return or the row keys
// work from inside an editor. Returning true ends the handling of the event; false passes it on to
// the widget.
bool TKoPropList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == m_edit) {
        CommitText();
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_edit && m_edit->isReadOnly()) {
        // The shown object of a page, picture or file row: a double click
        // chooses another, as the "..." button does.
        const TProp* prop = Prop(currentRow());
        if (prop && m_kind == pgPropEdit && isChooserKind(prop->Kind)) {
            DoEdit(currentRow());
            setFocus();
            viewport()->update();
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress)
        return QListWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible())
        return false; // an open list keeps every key
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A list field commits its selected entry even if the user only moved to it and did not
        // open the list.
        if (watched == m_kindList)
            CommitKind();
        else if (watched == m_colorList)
            CommitColor();
        else if (watched == m_fontList)
            CommitFont();
        setFocus(Qt::OtherFocusReason); // commits the text edit through its focus loss
        CommitText();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        setFocus(Qt::OtherFocusReason);
        CommitText();
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
        // Called directly with a copy, so that the grid moves its row although the key was sent to
        // the editor.
        keyPressEvent(&copy);
        return true;
    }
    default:
        return false;
    }
}

void TKoPropList::mousePressEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    // A press within 3 pixels on either side grabs the divider: with m_split at 100 that is x from
    // 97 to 103. The base class is not called, so the selection stays.
    if (std::abs(x - m_split) <= 3) {
        m_dragging = true;
        HideEditors();
        viewport()->update();
        return;
    }
    // Must precede the change of column: CommitText stores a name only while m_activeColumn is 0,
    // so a click on the right side would lose the typed name.
    CommitText();
    m_activeColumn = x < m_split ? 0 : 1;
    QListWidget::mousePressEvent(event);
    ShowEditor(true);
}

void TKoPropList::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (m_dragging) {
        const int old = m_split;
        // Keeps 20 pixels for each column. The inner max is needed in a narrow grid, as clamp
        // requires its lower bound not to exceed the upper: a width of 30 would give 10 and is
        // raised to 20.
        m_split = std::clamp(x, 20, std::max(20, viewport()->width() - 20));
        // Only the part right of the leftmost divider position changes, so the rest is not
        // repainted.
        const int from = std::min(old, m_split);
        viewport()->update(QRect(from, 0, viewport()->width() - from, viewport()->height()));
        return;
    }
    viewport()->setCursor(std::abs(x - m_split) <= 3 ? Qt::SplitHCursor : Qt::ArrowCursor);
    QListWidget::mouseMoveEvent(event);
}

void TKoPropList::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasDragging = m_dragging;
    m_dragging = false;
    if (!wasDragging)
        QListWidget::mouseReleaseEvent(event);
    // The editors were hidden when the drag began; this puts the one for the current row back at
    // the new divider.
    ShowEditor(false);
    viewport()->update();
}

void TKoPropList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const TProp* prop = Prop(currentRow());
    // Covers a double click that lands on the grid itself; one on the read-only field over the row
    // arrives through eventFilter.
    if (prop && m_kind == pgPropEdit && x >= m_split && isChooserKind(prop->Kind)) {
        DoEdit(currentRow());
        setFocus();
        viewport()->update();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void TKoPropList::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // Each resize puts the divider back in the middle, so a position the user dragged it to does
    // not survive.
    m_split = viewport()->width() / 2;
    if (VisibleEditor())
        ShowEditor(false);
}

// ---- Painting --------------------------------------------------------------

void TKoPropList::PaintRow(QPainter& p, const QRect& rect, int row, bool selected)
{
    const TProp* prop = Prop(row);
    if (!prop)
        return;
    p.save();
    const QColor face = palette().color(QPalette::Button);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    // The cell that an editor covers is left to it.
    QRect covered;
    if (selected && !m_dragging && VisibleEditor())
        covered = m_activeColumn == 0 ? QRect(rect.left(), rect.top(), m_split, rect.height())
                                      : QRect(m_split, rect.top(), rect.right() - m_split + 1, rect.height());
    // An invalid covered rectangle takes nothing away, so a row without an editor is filled whole.
    // Leaving out the covered cell avoids painting under the editor.
    QRegion fill(rect);
    fill -= covered;
    for (const QRect& part : fill)
        p.fillRect(part, face);
    using platform::GdiLine;
    // One past the last pixel row of the item, hence the "- 1" and "- 2" for the lines at its
    // lower edge.
    const int bottom = rect.top() + rect.height();
    GdiLine(p, rect.left(), bottom - 1, rect.right() + 1, bottom - 1, selected ? light : shadow);
    if (selected) {
        GdiLine(p, rect.left(), bottom - 2, rect.right() + 1, bottom - 2, light);
        GdiLine(p, rect.left(), rect.top(), rect.right() + 1, rect.top(), shadow);
    }
    GdiLine(p, m_split, rect.top(), m_split, bottom, shadow);
    GdiLine(p, m_split + 1, rect.top(), m_split + 1, bottom, light);

    p.setPen(Qt::black);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int textTop = rect.top() + 3;
    if (!(covered.isValid() && m_activeColumn == 1)) {
        const QRect valueRect(m_split + 4, textTop, std::max(0, rect.right() - m_split - 4), fm.height());
        if (m_kind == pgPropCreate) {
            // A kind outside the name table is shown with the empty name 0 instead of indexing
            // past the end.
            const int kind = prop->Kind >= 0 && prop->Kind <= 9 ? prop->Kind : 0;
            p.drawText(valueRect, Qt::AlignLeft | Qt::TextSingleLine,
                       QString::fromUtf8(m_typeNames[static_cast<size_t>(kind)]));
        } else if (prop->Kind == pkColor) {
            const uint32_t color = parseColorText(prop->Value);
            const int left = m_split + 2 + 2;
            // With names on, the swatch is 20 pixels wide and the name follows it; otherwise it
            // fills the column.
            const int right = m_displayColorNames ? left + 20 : rect.right() + 1 - 3;
            // A QRect made of two points includes both, so the right corner is one less than
            // right. For a row from 0 with height 20 the swatch covers 2 to 17.
            const QRect swatch(QPoint(left, rect.top() + 2), QPoint(right - 1, bottom - 3));
            p.fillRect(swatch, ColorOf(color));
            platform::GdiFrame(p, swatch.left(), swatch.top(), swatch.right() + 1, swatch.bottom() + 1, Qt::black);
            if (m_displayColorNames) {
                std::string name;
                GetColorName(color, name);
                p.drawText(QRect(right + 4, textTop, std::max(0, rect.right() - right - 4), fm.height()),
                           Qt::AlignLeft | Qt::TextSingleLine, ToUi(name));
            }
        } else if (isChooserKind(prop->Kind)) {
            p.drawText(valueRect, Qt::AlignLeft | Qt::TextSingleLine, ToUi(GetDisplayName(prop->Value)));
        } else {
            p.drawText(valueRect, Qt::AlignLeft | Qt::TextSingleLine, ToUi(prop->Value));
        }
    }
    if (!(covered.isValid() && m_activeColumn == 0)) {
        // A long name is cut at the divider instead of running into the value. restore removes the
        // clip again before the next row is painted.
        p.setClipRect(QRect(rect.left(), rect.top(), std::max(0, m_split - rect.left()), rect.height()));
        p.drawText(QRect(rect.left() + 5, textTop, std::max(0, m_split - rect.left() - 5), fm.height()),
                   Qt::AlignLeft | Qt::TextSingleLine, ToUi(prop->Name));
    }
    p.restore();
}
