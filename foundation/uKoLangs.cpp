/*
 * Applies translated texts to a live form, and keeps a Pascal strings file with one conditional
 * block per language. The languager walks the form and its descendants once to collect entries,
 * each a pair of get and set closures over one property; it then splits the localisation text into
 * lines and, entry by entry, looks up the matching key and writes the value back. Lookup works on
 * lower-case ASCII keys in code page bytes, and conversion to Qt text happens just before a value
 * is set. The store is independent of this: setting its language codes makes it create or complete
 * the file at its current path.
 */
#include "foundation/uKoLangs.h"

#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_text.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <set>

namespace {

constexpr int kCodePage = 1252;

// Only A to Z are folded. Accented code page letters stay as they are, so two names that differ in
// the case of such a letter do not match.
char LowerAsciiChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        c = LowerAsciiChar(c);
    return s;
}

bool SameTextAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i]))
            return false;
    return true;
}

// Object names and map keys pass through here before they become part of a key, because the
// localisation lines they are compared with are code page bytes.
std::string ToBytes(const QString& s)
{
    return platform::Utf8ToCodePage(s.toUtf8().toStdString(), kCodePage);
}

// Code page bytes to a Qt text; line breaks become "\n" as Qt expects.
QString ToQt(const std::string& bytes)
{
    QString s = QString::fromUtf8(platform::CodePageToUtf8(bytes, kCodePage));
    // The pair must go first: replacing single "\r" before it would turn "a\r\nb" into "a\n\nb",
    // one line too many.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Blanks and control characters removed at both ends.
std::string TrimControls(const std::string& s)
{
    size_t b = 0, e = s.size();
    // The cast matters where char is signed: a byte such as 0xC9 would be negative there, count as
    // below the blank and be cut off. A text of blanks only ends with b equal to e and gives "".
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// Accepts blanks around the number and a leading "+", which from_chars itself refuses. The whole
// text must be used up: " +12 " gives 12, while "12a", "" and a number too large for int give
// false. Use value only after true, since "12a" has already stored 12 in it.
bool ParseInt(const std::string& text, int& value)
{
    const std::string t = TrimControls(text);
    if (t.empty())
        return false;
    const char* first = t.data();
    if (*first == '+')
        ++first;
    auto [p, ec] = std::from_chars(first, t.data() + t.size(), value);
    return ec == std::errc() && p == t.data() + t.size();
}

// Takes "\r\n", "\r" and "\n" each as one break. Blank lines are kept, because ReadValue takes the
// line right after a key as its value: "a\r\n\r\nb" gives "a", "", "b". A break at the very end
// adds no further line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

using TLocalizable = TKoLanguager::TLocalizable;

// ---- Reaching the properties --------------------------------------------------

TLocalizable QtProperty(QObject* obj, const char* name, TLocalizable::Kind kind)
{
    TLocalizable p;
    p.kind = kind;
    p.component = obj;
    // The closures can outlive the component, so they hold a guarded pointer: after its
    // destruction get gives an invalid QVariant and set does nothing. The name is copied into a
    // QByteArray because callers pass pointers into short-lived strings.
    QPointer<QObject> guard(obj);
    const QByteArray n(name);
    p.get = [guard, n] { return guard ? guard->property(n.constData()) : QVariant(); };
    p.set = [guard, n](const QVariant& v) {
        if (guard)
            guard->setProperty(n.constData(), v);
    };
    return p;
}

// The component's own Qt property of that name (any case), of a text, list
// or collection type.
bool OwnProperty(QObject* obj, const std::string& name, TLocalizable& out, QByteArray& target)
{
    const QMetaObject* mo = obj->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty mp = mo->property(i);
        // Inherited properties are in this list too. A property that is read-only or of another
        // type is passed over and the search goes on, so StockProperty still gets its turn when
        // nothing fits.
        if (!mp.isWritable() || !SameTextAscii(mp.name(), name))
            continue;
        const int type = mp.metaType().id();
        TLocalizable::Kind kind;
        if (type == QMetaType::QString)
            kind = TLocalizable::Text;
        else if (type == QMetaType::QStringList)
            kind = TLocalizable::List;
        else if (type == QMetaType::QVariantList)
            kind = TLocalizable::Collection;
        else
            continue;
        target = mp.name();
        out = QtProperty(obj, mp.name(), kind);
        return true;
    }
    // Dynamic properties come second, so a declared property of the same name and a fitting type
    // wins. A dynamic property has no declared type; the type of its present value decides the
    // kind.
    for (const QByteArray& dyn : obj->dynamicPropertyNames()) {
        if (!SameTextAscii(dyn.toStdString(), name))
            continue;
        const int type = obj->property(dyn.constData()).metaType().id();
        TLocalizable::Kind kind;
        if (type == QMetaType::QString)
            kind = TLocalizable::Text;
        else if (type == QMetaType::QStringList)
            kind = TLocalizable::List;
        else if (type == QMetaType::QVariantList)
            kind = TLocalizable::Collection;
        else
            continue;
        target = dyn;
        out = QtProperty(obj, dyn.constData(), kind);
        return true;
    }
    return false;
}

// Items of a combo box, list box or tab bar, changed in place so that the
// items keep their data and icons.
template <typename Count, typename Text, typename SetText, typename Remove, typename Add>
TLocalizable ItemList(QObject* obj, Count count, Text text, SetText setText, Remove remove, Add add)
{
    TLocalizable p;
    p.kind = TLocalizable::List;
    p.component = obj;
    p.get = [count, text] {
        QStringList l;
        const int n = count();
        for (int i = 0; i < n; ++i)
            l << text(i);
        return QVariant(l);
    };
    // Overwrites the common part, then shortens or extends at the end. With 3 items and 2 new
    // texts, two are renamed and the last is removed; with 2 items and 4 texts, two are renamed
    // and two are added. The remove function must lower the count or the loop would not end. The
    // component must still exist, which Apply checks beforehand.
    p.set = [count, setText, remove, add](const QVariant& v) {
        const QStringList l = v.toStringList();
        for (int i = 0; i < std::min<int>(count(), l.size()); ++i)
            setText(i, l[i]);
        while (count() > l.size())
            remove(count() - 1);
        for (int i = count(); i < l.size(); ++i)
            add(l[i]);
    };
    return p;
}

// Only the horizontal part counts. Everything that is neither right nor centred, including an
// alignment of 0, reads as left.
const char* AlignmentName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return "taRightJustify";
    if (a & Qt::AlignHCenter)
        return "taCenter";
    return "taLeftJustify";
}

// Leaves the alignment untouched and returns false for an unknown name, so a misspelt value in the
// text does not change the column.
bool AlignmentFromName(const QString& s, Qt::Alignment& a)
{
    if (s.compare(QLatin1String("taLeftJustify"), Qt::CaseInsensitive) == 0)
        a = Qt::AlignLeft | Qt::AlignVCenter;
    else if (s.compare(QLatin1String("taRightJustify"), Qt::CaseInsensitive) == 0)
        a = Qt::AlignRight | Qt::AlignVCenter;
    else if (s.compare(QLatin1String("taCenter"), Qt::CaseInsensitive) == 0)
        a = Qt::AlignHCenter | Qt::AlignVCenter;
    else
        return false;
    return true;
}

// The columns of a tree or table: caption, width and alignment of each.
TLocalizable Columns(QObject* obj)
{
    TLocalizable p;
    p.kind = TLocalizable::Collection;
    p.component = obj;
    QPointer<QObject> guard(obj);
    // Each map always has all three members, because ApplyProperty can only replace members that
    // it finds here; a key for any other member is never looked up.
    p.get = [guard] {
        QVariantList cols;
        if (auto* tree = qobject_cast<QTreeWidget*>(guard.data())) {
            for (int i = 0; i < tree->columnCount(); ++i) {
                QVariantMap m;
                m["caption"] = tree->headerItem()->text(i);
                m["width"] = tree->columnWidth(i);
                m["alignment"] = QString::fromLatin1(
                    AlignmentName(Qt::Alignment(tree->headerItem()->textAlignment(i))));
                cols << m;
            }
        } else if (auto* table = qobject_cast<QTableWidget*>(guard.data())) {
            for (int i = 0; i < table->columnCount(); ++i) {
                QVariantMap m;
                const QTableWidgetItem* h = table->horizontalHeaderItem(i);
                m["caption"] = h ? h->text() : QString();
                m["width"] = table->columnWidth(i);
                m["alignment"] = QString::fromLatin1(
                    AlignmentName(h ? Qt::Alignment(h->textAlignment()) : Qt::Alignment()));
                cols << m;
            }
        }
        return QVariant(cols);
    };
    // Expects the list that get produced, with some members replaced, so a column whose caption
    // alone was translated gets its own width back. Entries beyond the present columns are
    // ignored, and columns are neither added nor removed.
    p.set = [guard](const QVariant& v) {
        const QVariantList cols = v.toList();
        auto* tree = qobject_cast<QTreeWidget*>(guard.data());
        auto* table = qobject_cast<QTableWidget*>(guard.data());
        for (int i = 0; i < cols.size(); ++i) {
            const QVariantMap m = cols[i].toMap();
            Qt::Alignment align;
            const bool hasAlign = AlignmentFromName(m.value("alignment").toString(), align);
            if (tree && i < tree->columnCount()) {
                tree->headerItem()->setText(i, m.value("caption").toString());
                tree->setColumnWidth(i, m.value("width").toInt());
                if (hasAlign)
                    tree->headerItem()->setTextAlignment(i, align);
            } else if (table && i < table->columnCount()) {
                QTableWidgetItem* h = table->horizontalHeaderItem(i);
                // A table column has no header item until one is set, and get reports a blank
                // caption for it. One is created here so that the text has somewhere to go.
                if (!h) {
                    table->setHorizontalHeaderItem(i, new QTableWidgetItem); // owned by the table
                    h = table->horizontalHeaderItem(i);
                }
                h->setText(m.value("caption").toString());
                table->setColumnWidth(i, m.value("width").toInt());
                if (hasAlign)
                    h->setTextAlignment(align);
            }
        }
    };
    return p;
}

// The stock Qt equivalent of a class-library property, when the component
// has no Qt property of that name:
//   caption  QGroupBox, QMenu: title; QLabel, buttons, QAction: text;
//            the form and other windows: windowTitle
//   hint     QWidget, QAction: toolTip
//   text     QComboBox: currentText
//   items    QComboBox, QListWidget: the item texts (changed in place)
//   lines    QPlainTextEdit, QTextEdit: plainText, one line per item
//   tabs     QTabBar: the tabs; QTabWidget: the texts of its existing pages
//   columns  QTreeWidget, QTableWidget: caption, width and alignment
//            ("taLeftJustify", "taRightJustify", "taCenter") of each column
bool StockProperty(QObject* obj, bool isForm, const std::string& name, TLocalizable& out,
                   QByteArray& target)
{
    // Fills both results and returns true, so that a branch can return the call directly. The
    // target is the real Qt property name, which lets BuildPropertiesList see that "caption" and
    // "text" of a label are the same property.
    auto take = [&](const char* qtName, TLocalizable::Kind kind) {
        target = qtName;
        out = QtProperty(obj, qtName, kind);
        return true;
    };
    auto* widget = qobject_cast<QWidget*>(obj);
    if (name == "caption") {
        // Menus have to be tested before the window test below: a QMenu is a top-level widget as
        // well, and would otherwise get its windowTitle changed instead of its title.
        if (qobject_cast<QGroupBox*>(obj) || qobject_cast<QMenu*>(obj))
            return take("title", TLocalizable::Text);
        if (qobject_cast<QLabel*>(obj) || qobject_cast<QAbstractButton*>(obj) || qobject_cast<QAction*>(obj))
            return take("text", TLocalizable::Text);
        if (isForm || (widget && widget->isWindow()))
            return take("windowTitle", TLocalizable::Text);
        return false;
    }
    if (name == "hint") {
        if (widget || qobject_cast<QAction*>(obj))
            return take("toolTip", TLocalizable::Text);
        return false;
    }
    if (name == "text") {
        // Memos are localised through their lines.
        if (qobject_cast<QComboBox*>(obj))
            return take("currentText", TLocalizable::Text);
        return false;
    }
    if (name == "items") {
        if (auto* combo = qobject_cast<QComboBox*>(obj)) {
            QPointer<QComboBox> c(combo);
            // The "@" marks a target that is no single Qt property, so it cannot coincide with a
            // declared property name in the set of targets.
            target = "@items";
            out = ItemList(
                obj, [c] { return c ? c->count() : 0; }, [c](int i) { return c->itemText(i); },
                [c](int i, const QString& s) { c->setItemText(i, s); }, [c](int i) { c->removeItem(i); },
                [c](const QString& s) { c->addItem(s); });
            return true;
        }
        if (auto* list = qobject_cast<QListWidget*>(obj)) {
            QPointer<QListWidget> c(list);
            target = "@items";
            // takeItem hands the item over to the caller, so the remove function has to delete it;
            // the unique_ptr does that as it goes out of scope.
            out = ItemList(
                obj, [c] { return c ? c->count() : 0; }, [c](int i) { return c->item(i)->text(); },
                [c](int i, const QString& s) { c->item(i)->setText(s); },
                [c](int i) { std::unique_ptr<QListWidgetItem> gone(c->takeItem(i)); },
                [c](const QString& s) { c->addItem(s); });
            return true;
        }
        return false;
    }
    if (name == "lines") {
        if (qobject_cast<QPlainTextEdit*>(obj) || qobject_cast<QTextEdit*>(obj)) {
            QPointer<QObject> c(obj);
            TLocalizable p;
            p.kind = TLocalizable::List;
            p.component = obj;
            // The split keeps blank parts: "a\n\nb" gives three items, and an empty memo gives one
            // blank item, not an empty list.
            p.get = [c] {
                return c ? QVariant(c->property("plainText").toString().split(QLatin1Char('\n')))
                         : QVariant(QStringList());
            };
            p.set = [c](const QVariant& v) {
                if (c)
                    c->setProperty("plainText", v.toStringList().join(QLatin1Char('\n')));
            };
            target = "plainText";
            out = std::move(p);
            return true;
        }
        return false;
    }
    if (name == "tabs") {
        if (auto* tabs = qobject_cast<QTabBar*>(obj)) {
            QPointer<QTabBar> c(tabs);
            target = "@tabs";
            out = ItemList(
                obj, [c] { return c ? c->count() : 0; }, [c](int i) { return c->tabText(i); },
                [c](int i, const QString& s) { c->setTabText(i, s); }, [c](int i) { c->removeTab(i); },
                [c](const QString& s) { c->addTab(s); });
            return true;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(obj)) {
            // Pages cannot be made from a text: only the existing tabs are renamed.
            QPointer<QTabWidget> c(tabs);
            target = "@tabs";
            out = ItemList(
                obj, [c] { return c ? c->count() : 0; }, [c](int i) { return c->tabText(i); },
                [c](int i, const QString& s) { c->setTabText(i, s); }, [](int) {}, [](const QString&) {});
            // Replaces the setter made by ItemList. Its remove function here does nothing, so with
            // fewer texts than pages the shortening loop would run forever. This one renames the
            // pages that have a text and leaves the others alone.
            out.set = [c](const QVariant& v) {
                const QStringList l = v.toStringList();
                for (int i = 0; c && i < std::min<int>(c->count(), l.size()); ++i)
                    c->setTabText(i, l[i]);
            };
            return true;
        }
        return false;
    }
    if (name == "columns") {
        if (qobject_cast<QTreeWidget*>(obj) || qobject_cast<QTableWidget*>(obj)) {
            target = "@columns";
            out = Columns(obj);
            return true;
        }
        return false;
    }
    return false;
}

// The order decides the key a translator has to write: when two names lead to the same Qt
// property, the first one wins. A QLabel is therefore found as "label1_caption" and not as
// "label1_text". The names must be lower case, since StockProperty compares them exactly.
const char* const kFormProperties[] = {"caption", "text", "hint"};
// "strings", "filter", "title" and "imageindexes" have no stock equivalent, so they are found only
// on components that have a Qt property of that name.
const char* const kOtherProperties[] = {"caption", "text",  "hint", "strings", "items",       "lines",
                                        "filter",  "columns", "title", "tabs", "imageindexes"};

} // namespace

// ---- TKoLanguager ------------------------------------------------------------------

TKoLanguager::TKoLanguager(QObject* owner) : QObject(owner) {}

TKoLanguager::~TKoLanguager() = default;

// Fills m_properties and m_propertyNames side by side, the form first and then its descendants at
// any depth. An object without an objectName is left out because no key could name it; this holds
// for the form too, whose children are still taken. Two components with the same name each get an
// entry and receive the same values.
void TKoLanguager::BuildPropertiesList()
{
    m_properties.clear();
    m_propertyNames.clear();
    QObject* form = parent();
    if (!form)
        return;
    std::vector<QObject*> components{form};
    for (QObject* child : form->findChildren<QObject*>())
        components.push_back(child);
    for (QObject* obj : components) {
        // Qt names the inner parts of its own widgets "qt_..."; they are
        // not components of the form.
        if (qobject_cast<TKoLanguager*>(obj) || obj->objectName().isEmpty() ||
            obj->objectName().startsWith(QLatin1String("qt_")))
            continue;
        try {
            const bool isForm = obj == form;
            const bool shortList = isForm || qobject_cast<QAction*>(obj) || qobject_cast<QMenu*>(obj);
            const std::string compName = LowerAscii(ToBytes(obj->objectName()));
            std::set<QByteArray> targets; // one Qt property is localised once
            auto consider = [&](const char* name) {
                TLocalizable entry;
                QByteArray target;
                // The component's own property is preferred; the stock equivalent is a fallback.
                // This lets a custom widget that declares "caption" itself override the usual
                // mapping.
                if (!OwnProperty(obj, name, entry, target) && !StockProperty(obj, isForm, name, entry, target))
                    return;
                if (!targets.insert(target).second)
                    return;
                entry.componentName = compName;
                entry.propertyName = name;
                entry.name = compName + "." + name;
                m_propertyNames.push_back(entry.name);
                m_properties.push_back(std::move(entry));
            };
            if (shortList)
                for (const char* name : kFormProperties)
                    consider(name);
            else
                for (const char* name : kOtherProperties)
                    consider(name);
        } catch (...) {
            // The rest of this component's properties are left out.
        }
    }
}

// Once m_built is set here, neither this method nor SetLocalizationString builds the list again,
// so components created afterwards are not in it.
const std::vector<std::string>& TKoLanguager::PropertiesList()
{
    if (!m_built) {
        BuildPropertiesList();
        m_built = true;
    }
    return m_propertyNames;
}

// The new lines replace those of an earlier call, but properties without a key in them keep their
// present value. When changing from one language to another, a text that leaves out a key
// therefore leaves the previous language showing there.
void TKoLanguager::SetLocalizationString(const std::string& text)
{
    try {
        if (!m_built)
            BuildPropertiesList();
        m_lines = SplitLines(text);
        Apply();
    } catch (...) {
        // The form keeps whatever was assigned until then.
    }
}

bool TKoLanguager::ReadValue(const std::string& section, const std::string& item, std::string& value) const
{
    // Value lines are searched as well, but they begin with a blank and the key with "*", so a
    // value in the usual form is not mistaken for a key. When a key occurs twice, the first one
    // counts.
    const std::string key = "*" + LowerAscii(section) + "*" + LowerAscii(item);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (!SameTextAscii(m_lines[i], key))
            continue;
        if (i + 1 >= m_lines.size())
            return false;
        const std::string& line = m_lines[i + 1];
        value = UnescapeLocalizedText(line.empty() ? line : line.substr(1));
        return true;
    }
    return false;
}

void TKoLanguager::Apply()
{
    for (TLocalizable& entry : m_properties) {
        // The pointer clears itself when a component is destroyed after the list was built. The
        // setters made by ItemList depend on this test, as they use the component without one of
        // their own.
        if (!entry.component)
            continue;
        try {
            ApplyProperty(entry);
        } catch (...) {
            // This property keeps its value.
        }
    }
}

void TKoLanguager::ApplyProperty(TLocalizable& entry)
{
    const std::string item = entry.componentName + "_" + entry.propertyName;
    std::string value;
    switch (entry.kind) {
    case TLocalizable::Text:
        // Trimmed at both ends, so a caption cannot keep outer blanks. The items of a list further
        // down are not trimmed, which preserves the indentation of memo lines.
        if (ReadValue("_", item, value))
            entry.set(ToQt(TrimControls(value)));
        break;
    case TLocalizable::List: {
        const std::string section = "_." + item;
        int count = 0;
        // Without a valid count the whole list stays as it is, even if single items are present.
        // For component "list1" and property "items" the key is "*_.list1_items*count".
        if (!ReadValue(section, "count", value) || !ParseInt(value, count) || count < 0)
            break;
        const QStringList current = entry.get().toStringList();
        // A count that neither the text nor the list can fill is damaged.
        if (static_cast<size_t>(count) > m_lines.size() + static_cast<size_t>(current.size()))
            break;
        QStringList items;
        for (int i = 0; i < count; ++i) {
            // An item missing from the text keeps its present value, or is blank beyond the
            // present list. With count 3, present items "a" and "b" and only "item1" given as "x",
            // the result is "a", "x", "".
            if (ReadValue(section, "item" + std::to_string(i), value))
                items << ToQt(value);
            else
                items << (i < current.size() ? current[i] : QString());
        }
        entry.set(items);
        break;
    }
    // The text can change members of existing items but not the number of items. A column's width
    // is looked up as "item1_width" in section "_." + item.
    case TLocalizable::Collection: {
        const std::string section = "_." + item;
        QVariantList list = entry.get().toList();
        bool changed = false;
        for (int i = 0; i < list.size(); ++i) {
            QVariantMap m = list[i].toMap();
            for (auto it = m.begin(); it != m.end(); ++it) {
                const std::string prop = "item" + std::to_string(i) + "_" + LowerAscii(ToBytes(it.key()));
                if (!ReadValue(section, prop, value))
                    continue;
                const std::string trimmed = TrimControls(value);
                const int type = it.value().metaType().id();
                // The type of the present value decides how the text is read. An integer member
                // takes only a valid number and otherwise stays unchanged, so a bad width does not
                // turn into 0; any other member becomes a text.
                if (type == QMetaType::Int || type == QMetaType::LongLong) {
                    int n = 0;
                    if (!ParseInt(trimmed, n))
                        continue;
                    it.value() = n;
                } else {
                    it.value() = ToQt(trimmed);
                }
                changed = true;
            }
            // The map is a copy of the list's element, so the changes have to be stored back
            // before the list is set.
            list[i] = m;
        }
        if (changed)
            entry.set(list);
        break;
    }
    }
}

// ---- TKoLanguagesStore ---------------------------------------------------------------

namespace {

// These markers serve both to write the file and to recognise it. They begin with "\r\n", so they
// match only at the start of a line and only in a file with such line ends, and letter case
// counts.
const char kConst[] = "\r\nconst";
const char kImplementation[] = "\r\nimplementation";
const char kComment[] =
    "\r\n//STRING mantained by KoLanguagesStore.\r\n//Please modify only strings marked by {##>} {<##}.";
// Also marks where a block's content ends when UpdateStringsFile reads it. Changing it would stop
// blocks in existing files from being recognised as closed.
const char kEndIf[] = "\r\n{$endif}//KoLanguagesStore";

// Both kinds of slash are accepted, and only the last extension is dropped:
// "c:\FormLocalizations1.pas" gives "FormLocalizations1", and "a.b.pas" gives "a.b".
std::string UnitName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// The content needs no line break at its end, since the closing marker brings its own.
// UpdateStringsFile relies on exactly this layout when it copies the content of a block.
std::string Block(const std::string& code, const std::string& content)
{
    return std::string(kComment) + "\r\n{$ifdef " + code + "}" + "\r\n" + content + kEndIf + "\r\n\r\n";
}

void WriteFile(const std::string& path, const std::string& content)
{
    TFileStream f(path, TFileStream::fmCreate);
    f.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
}

std::string ReadFile(const std::string& path)
{
    TFileStream f(path, TFileStream::fmOpenRead);
    return StreamToString(&f);
}

// Writes an empty block for each code between the const and implementation markers. A file made
// here already has everything that UpdateStringsFile looks for, which then finds no code missing
// and writes nothing more.
void WriteNewFile(const std::string& path, const std::vector<std::string>& codes)
{
    std::string s = "unit " + UnitName(path) + ";" + "\r\ninterface" + "\r\n" + kConst + "\r\n";
    for (const std::string& code : codes)
        s += Block(code, "");
    s += kImplementation;
    s += "\r\nend.";
    WriteFile(path, s);
}

} // namespace

TKoLanguagesStore::TKoLanguagesStore(QObject* owner) : QObject(owner) {}

// Works on the file at the path set at this moment, so SetLanguagesPasUnit has to come first. The
// codes are stored before the file is touched and stay stored if writing raises.
void TKoLanguagesStore::SetLanguagesDefines(const std::vector<std::string>& codes)
{
    m_languagesDefines = codes;
    if (m_languagesDefines.empty())
        m_languagesDefines.push_back(m_defaultLang);
    UpdateStringsFile();
}

void TKoLanguagesStore::UpdateStringsFile()
{
    const std::string& path = m_languagesPasUnit;
    std::error_code ec;
    // With the error code, exists does not throw; a path that cannot be examined counts as
    // missing, and the attempt to create the file then shows the problem.
    if (!std::filesystem::exists(std::filesystem::u8path(path), ec))
        WriteNewFile(path, m_languagesDefines);
    std::string content = ReadFile(path);
    // Without both markers there is no known place to insert a block, so the file is replaced by a
    // new one and its former content is lost.
    if (content.find(kConst) == std::string::npos || content.find(kImplementation) == std::string::npos) {
        WriteNewFile(path, m_languagesDefines);
        content = ReadFile(path);
    }
    std::vector<std::string> missing;
    std::string templ;
    bool haveTemplate = false;
    for (const std::string& code : m_languagesDefines) {
        // The closing brace is part of the search, so code "en" does not match the block of "eng".
        const std::string opening = "\r\n{$ifdef " + code + "}";
        const size_t pos = content.find(opening);
        if (pos == std::string::npos) {
            missing.push_back(code);
            continue;
        }
        if (haveTemplate)
            continue;
        size_t start = pos + opening.size();
        // Skips the break written after the opening line. For an empty block the closing marker
        // then starts right at this position and the template is ""; otherwise each copy would
        // gain a blank line.
        if (content.compare(start, 2, "\r\n") == 0)
            start += 2;
        const size_t end = content.find(kEndIf, start);
        // The first listed code that has a block supplies the template, so a new language starts
        // with the strings of an existing one, ready to be translated. A block without its closing
        // marker gives an empty template.
        templ = end == std::string::npos ? std::string() : content.substr(start, end - start);
        haveTemplate = true;
    }
    if (missing.empty())
        return;
    // The marker is searched again each time because every insertion moves it. Inserting just
    // before it keeps the new blocks in the order of the codes.
    for (const std::string& code : missing)
        content.insert(content.find(kImplementation), Block(code, templ));
    WriteFile(path, content);
}
