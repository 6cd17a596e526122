/*
 * Fills two drop-down lists and paints their entries through item delegates: the installed font
 * families, and a fixed palette with one free colour at the end. In both, a user's pick arrives
 * through the activated signal and Click, while a value set by the program goes through
 * SetFontName or SetColorValue; both ways lead to Change, which calls the OnChange handler. The
 * font box holds Change back while Reset refills it. The colour box keeps its colours in the
 * entries under kColorRole, where the delegate reads them when it paints.
 */
#include "foundation/Fontcomb.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

void GetColorName(uint32_t, std::string&) {}

// Red sits in the low byte, so 0x000080 gives a red of 128 without green or blue; the top byte is
// ignored.
QColor ColorOf(uint32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

uint32_t ColorValueOf(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8)
           | (static_cast<uint32_t>(color.blue()) << 16);
}

namespace {

constexpr int kColorRole = Qt::UserRole + 1;

// The mark before outline fonts: a small "T" in a box.
QPixmap trueTypeMark()
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 128));
    // An outline drawn with a one-pixel pen reaches one pixel past the size given, so 11 by 11
    // touches the edges of the 12 by 12 pixmap.
    p.drawRect(0, 0, 11, 11);
    p.drawLine(3, 3, 8, 3);
    p.drawLine(5, 3, 5, 9);
    p.drawLine(6, 3, 6, 9);
    return pm;
}

class TFontEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const QString name = index.data(Qt::DisplayRole).toString();
        int markWidth = 20;
        if (TFFontComboBox::IsTrueType(name)) {
            // Made on the first paint and then kept, since a QPixmap needs the running application
            // and cannot be built during static initialisation.
            static const QPixmap mark = trueTypeMark();
            p->drawPixmap(option.rect.left() + 2, option.rect.top() + (option.rect.height() - mark.height()) / 2,
                          mark);
            markWidth = mark.width();
        }
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // With the mark the text starts at 12 + 6 = 18 pixels, without it at 20 + 6 = 26.
        const QRect textRect = option.rect.adjusted(markWidth + 6, 0, 0, 0);
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
        p->restore();
    }
};

class TColorEntryDelegate : public QStyledItemDelegate {
public:
    TColorEntryDelegate(TFColorComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const QRect swatch = TFColorComboBox::SwatchRect(option.rect, m_combo->DisplayNames());
        p->setPen(Qt::black);
        p->setBrush(Qt::NoBrush);
        p->drawRect(swatch.adjusted(0, 0, -1, -1));
        p->fillRect(swatch.adjusted(1, 1, -1, -1), ColorOf(index.data(kColorRole).toUInt()));
        if (m_combo->DisplayNames()) {
            p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            // The swatch ends 2 + 22 = 24 pixels from the entry's left edge, so 28 leaves a gap of
            // four before the name.
            p->drawText(option.rect.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                        index.data(Qt::DisplayRole).toString());
        }
        p->restore();
    }

private:
    TFColorComboBox* m_combo;
};

} // namespace

// ---- TFFontComboBox --------------------------------------------------------

TFFontComboBox::TFFontComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new TFontEntryDelegate(this));
    // The signal comes from a user's choice, also when the entry already shown is picked again;
    // changes made by the program do not pass here.
    connect(this, &QComboBox::activated, this, [this] { Click(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::fontDatabaseChanged, this, [this] { Reset(FontName()); });
    Reset(QString());
}

QStringList TFFontComboBox::ScreenFonts() const
{
    return QFontDatabase::families();
}

bool TFFontComboBox::IsTrueType(const QString& family)
{
    return QFontDatabase::isSmoothlyScalable(family);
}

void TFFontComboBox::Reset(const QString& name)
{
    // Noted before clear drops the selection, to tell afterwards whether an installed font was
    // lost.
    const bool hadEntry = currentIndex() >= 0;
    m_updating = true;
    QStringList fonts = ScreenFonts();
    fonts.removeDuplicates();
    std::sort(fonts.begin(), fonts.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    clear();
    addItems(fonts);
    // Adding to an empty box selects its first entry. Selection and placeholder are both emptied,
    // so that SetFontName compares the name with an empty one and runs its search.
    setCurrentIndex(-1);
    setPlaceholderText(QString());
    SetFontName(name);
    m_updating = false;
    if (hadEntry && currentIndex() < 0)
        Change(); // the font went away
}

QString TFFontComboBox::FontName() const
{
    // Without an entry the box shows the name of a font that is not
    // installed, as the closed box's text.
    return currentIndex() >= 0 ? currentText() : placeholderText();
}

void TFFontComboBox::SetFontName(const QString& name)
{
    // This comparison minds case: with "Arial" shown, setting "arial" goes on, finds the same
    // entry and still reports a change.
    if (FontName() == name)
        return;
    // The name a book holds matches an installed font in any case, by the
    // same rule on every desktop (a Turkish locale's upper case of "i" is
    // not "I").
    int found = -1;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    setCurrentIndex(found);
    setPlaceholderText(found < 0 ? name : QString());
    Change();
}

void TFFontComboBox::SetOptions(uint8_t options)
{
    if (options == m_options)
        return;
    m_options = options;
    Reset(FontName());
}

void TFFontComboBox::SetTrueTypeOnly(bool on)
{
    SetOptions(on ? (m_options | foTrueTypeOnly) : (m_options & ~foTrueTypeOnly));
}

void TFFontComboBox::Click()
{
    if (OnClick)
        OnClick(this);
    Change();
}

void TFFontComboBox::Change()
{
    if (OnChange && !m_updating)
        OnChange(this);
}

// ---- TFColorComboBox -------------------------------------------------------

const uint32_t TFColorComboBox::kBasicColors[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

TFColorComboBox::TFColorComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new TColorEntryDelegate(this));
    connect(this, &QComboBox::activated, this, [this] { Click(); });
    PopulateList();
    setCurrentIndex(-1);
    SetColorValue(m_colorValue); // selects the entry of the start colour
}

void TFColorComboBox::PopulateList()
{
    clear();
    for (uint32_t c : kBasicColors) {
        std::string name;
        GetColorName(c, name);
        addItem(QString::fromStdString(name), QVariant());
        setItemData(count() - 1, c, kColorRole);
    }
    addItem(QStringLiteral("§ Custom / +"));
    // Starts out white like the last basic colour; SetColorValue searches from the top, so white
    // selects the basic entry and not this one.
    setItemData(count() - 1, 0xFFFFFFu, kColorRole);
}

uint32_t TFColorComboBox::EntryColor(int index) const
{
    return itemData(index, kColorRole).toUInt();
}

QRect TFColorComboBox::SwatchRect(const QRect& entry, bool displayNames)
{
    // The corners are inclusive. An entry at 0, 0 of 100 by 16 pixels gets columns 2 to 23 with
    // names, 2 to 96 without, and rows 2 to 13 in both cases.
    const int left = entry.left() + 2;
    const int right = displayNames ? left + 22 : entry.left() + entry.width() - 3;
    return QRect(QPoint(left, entry.top() + 2), QPoint(right - 1, entry.top() + entry.height() - 3));
}

void TFColorComboBox::SetColorValue(uint32_t color)
{
    if (currentIndex() >= 0 && color == m_colorValue)
        return;
    // A colour found in no entry falls to the last one, the custom entry, which then takes it over
    // as its own.
    int entry = count() - 1;
    for (int i = 0; i < count(); ++i) {
        if (EntryColor(i) == color) {
            entry = i;
            break;
        }
    }
    // Stored before the selection moves, so that code run by the index change already reads the
    // new colour.
    m_colorValue = color;
    if (currentIndex() != entry)
        setCurrentIndex(entry);
    if (entry == count() - 1) {
        setItemData(entry, color, kColorRole);
        // The index may be the same as before while the entry's colour is new, so the closed box
        // is repainted explicitly.
        update();
    }
    Change();
}

void TFColorComboBox::SetDisplayNames(bool on)
{
    m_displayNames = on;
    update();
    // The open list is a widget of its own, which the update of the closed box does not reach.
    if (view())
        view()->viewport()->update();
}

void TFColorComboBox::Click()
{
    if (currentIndex() == count() - 1 && OnCustomColor)
        OnCustomColor(this);
    // Read after the custom handler has run, because the handler may have moved the selection or
    // given the custom entry another colour.
    if (currentIndex() >= 0)
        SetColorValue(EntryColor(currentIndex()));
    if (OnClick)
        OnClick(this);
}

void TFColorComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}
