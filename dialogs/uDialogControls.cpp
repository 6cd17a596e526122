/*
 * Builds common dialog controls, runs the find-file dialog, tests files and shows or hides tabs.
 * Widgets are made with the given parent, which owns them. The find-file dialog is reached by its
 * registered name and spoken to through Qt properties alone, so its class needn't be known here.
 * The two ways of hiding a tab differ: SetTabShown leaves the indexes alone and frees the page's
 * room, while SetPageTabShown may reorder the tabs.
 */
#include "dialogs/uDialogControls.h"

#include "book/uNXHListView.h"
#include "book/uNXHfile.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uListViewStyle.h"
#include "foundation/uflview_controls.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

QPushButton* DialogButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Qt makes push buttons in a dialog auto-default, so a focused one would take Enter away from
    // the button set as default.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

namespace {
const char* const kFindFileDialog = "TFTrovaFile";
}

bool FindFileDialogAvailable() { return DialogFactories::Registered(kFindFileDialog); }

std::string FindFileWithDialog(QWidget* parent, int kind, const QString& caption, const std::string& name)
{
    std::unique_ptr<QDialog> find = DialogFactories::Create(kFindFileDialog, parent, nullptr);
    if (!find)
        return {};
    // All inputs have to be set before exec, and FoundFile is read while the dialog still lives;
    // it is destroyed on return.
    find->setProperty("FileKind", kind);
    if (!caption.isEmpty())
        find->setWindowTitle(caption);
    if (!name.empty()) {
        find->setProperty("Edit1", QString::fromStdString(name));
        find->setProperty("RBuno", true);
    }
    if (find->exec() != QDialog::Accepted)
        return {};
    return find->property("FoundFile").toString().toStdString();
}

void AddViewStyleButtons(QBoxLayout* row, QWidget* parent, QTreeWidget* list)
{
    struct TStyleButton {
        const char* suffix;
        TListViewStyle style;
        QStyle::StandardPixmap icon;
        const char* hint;
    };
    static const TStyleButton kButtons[] = {
        {"Icons", TListViewStyle::Icon, QStyle::SP_FileDialogContentsView, "Iconos"},
        {"SmallIcons", TListViewStyle::SmallIcon, QStyle::SP_FileDialogInfoView, "Iconos pequeños"},
        {"List", TListViewStyle::List, QStyle::SP_FileDialogListView, "Lista"},
    };
    for (const TStyleButton& b : kButtons) {
        auto* button = new QToolButton(parent);
        // The list must have its object name before this call, as the name is copied into the
        // buttons' names now and not followed later.
        button->setObjectName(list->objectName() + QLatin1String(b.suffix));
        button->setIcon(parent->style()->standardIcon(b.icon));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setAutoRaise(true);
        const TListViewStyle style = b.style;
        // With the list as context object, Qt drops the connection when the list is destroyed, so
        // a button that outlives it does nothing.
        QObject::connect(button, &QToolButton::clicked, list, [list, style] { TListStyleSwitch::Of(list)->SetStyle(style); });
        row->addWidget(button);
    }
}

void SearchFileList(TKoFileListView* list, const std::string& typed)
{
    const size_t cut = typed.find_last_of('/');
    std::string name = typed;
    if (cut != std::string::npos) {
        // "C:/img/cat" gives the folder "C:/img/" and the name "cat". The slash stays on the
        // folder, and the comparison with the list's directory is by text.
        const std::string folder = typed.substr(0, cut + 1);
        if (folder != list->Directory()) {
            list->SetDirectory(folder);
            // Another folder is searched from its top.
            list->setCurrentItem(nullptr);
            list->clearSelection();
        }
        name = typed.substr(cut + 1);
    }
    FindNextListItem(list, QString::fromStdString(name));
}

bool IsBookFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile() || info.suffix().toUpper() != QLatin1String("NXH"))
        return false;
    QFile file(info.absoluteFilePath());
    // Four bytes are enough for the check; a shorter file simply hands over fewer.
    return file.open(QIODevice::ReadOnly) && HasBookMagic(file.read(4).toStdString());
}

bool SameFile(const std::string& a, const std::string& b)
{
    // An empty path equals only another empty one; it never reaches the file system.
    if (a.empty() || b.empty())
        return a == b;
    auto canonical = [](const std::string& path) {
        const QString c = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
        // canonicalFilePath is empty for a file that doesn't exist, so without the fallback any
        // two missing files would count as the same.
        return c.isEmpty() ? path : c.toStdString();
    };
    return canonical(a) == canonical(b);
}

TKoSpinEdit* DialogSpin(QWidget* parent, const char* name, int low, int high, int value)
{
    auto* e = new TKoSpinEdit(parent);
    e->setObjectName(name);
    // The range goes in before the value, so that the value is set under the limits it belongs to.
    e->SetMinValue(low);
    e->SetMaxValue(high);
    e->SetValue(value);
    return e;
}

QHBoxLayout* OkCancelRow(QWidget* parent, QPushButton*& ok, QPushButton*& cancel, const char* okName,
                         const char* cancelName)
{
    ok = DialogButton(parent, okName, QStringLiteral("&Ok"));
    ok->setDefault(true);
    cancel = DialogButton(parent, cancelName, QStringLiteral("&Cancelar"));
    // The row has no parent yet; the caller must add it to a layout. The buttons already belong to
    // the parent.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void SetTabShown(QTabWidget* tabs, int index, bool shown)
{
    QWidget* page = tabs ? tabs->widget(index) : nullptr;
    if (!page)
        return;
    tabs->setTabVisible(index, shown);
    // The arrow keys on the bar pass over a disabled tab only: a hidden
    // one would show its page.
    tabs->setTabEnabled(index, shown);
    // The page's own policy is kept while it is hidden.
    const char* const kept = "ShownSizePolicy";
    if (!shown) {
        // Hiding twice must not save again: the second time the policy is already Ignored, and the
        // page's real one would be lost.
        if (!page->property(kept).isValid())
            page->setProperty(kept, QVariant::fromValue(page->sizePolicy()));
        page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    } else if (page->property(kept).isValid()) {
        page->setSizePolicy(page->property(kept).value<QSizePolicy>());
        // Clearing the property lets the next hiding save the policy afresh, with any change made
        // while the page was shown.
        page->setProperty(kept, QVariant());
    }
    tabs->updateGeometry();
}

namespace {

// The property that keeps the place a tab was made at.
const char* const kTabHomeProperty = "TabHome";

int TabHome(QWidget* page) { return page->property(kTabHomeProperty).toInt(); }

} // namespace

// Takes tabs A B C D: hiding D orders them A B D C, so that the last tab held is a shown one;
// showing D sorts them back to A B C D. It works in three steps: note the homes, change the
// visibility, then move the tabs to the order worked out.
void SetPageTabShown(QTabWidget* tabs, QWidget* page, bool shown)
{
    if (!tabs || !page || tabs->indexOf(page) < 0)
        return;
    // The first call finds the tabs where they were made.
    std::vector<QWidget*> pages;
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* p = tabs->widget(i);
        if (!p->property(kTabHomeProperty).isValid())
            p->setProperty(kTabHomeProperty, i);
        pages.push_back(p);
    }
    // This has to come before the search for the last shown tab, which reads the visibility.
    tabs->setTabVisible(tabs->indexOf(page), shown);

    std::stable_sort(pages.begin(), pages.end(), [](QWidget* a, QWidget* b) { return TabHome(a) < TabHome(b); });
    auto shownTab = [&](QWidget* p) { return tabs->isTabVisible(tabs->indexOf(p)); };
    const auto lastShown = std::find_if(pages.rbegin(), pages.rend(), shownTab);
    if (lastShown != pages.rend() && lastShown != pages.rbegin()) {
        // The hidden ones after it go just before it.
        QWidget* last = *lastShown;
        // The base of a reverse iterator lies one element behind it, so one more step back gives
        // the forward iterator of the tab itself.
        pages.erase(std::next(lastShown).base());
        pages.push_back(last);
    }
    QTabBar* bar = tabs->tabBar();
    for (int to = 0; to < static_cast<int>(pages.size()); ++to) {
        // The index is looked up anew each time because every move shifts other tabs; the places
        // before `to` are already final. QTabWidget moves the page along with its tab.
        const int from = tabs->indexOf(pages[static_cast<size_t>(to)]);
        if (from != to)
            bar->moveTab(from, to);
    }
}
