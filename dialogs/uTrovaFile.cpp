/*
 * Runs a file search on a worker thread and shows its hits and a preview in a dialog. BCercaClick
 * hands folder, pattern and recursion to m_find and starts the thread, which reports back through
 * the queued signals Found and SearchEnded, so the widgets are touched in the dialog's own thread.
 * m_searching tells a running search from one that was stopped or has ended, and it is cleared
 * before the worker is joined. The worker uses m_find, so it has to be joined before that object
 * goes away or a new search starts.
 */
#include "dialogs/uTrovaFile.h"

#include "book/uNXHset.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uFindFile.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uAImage.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHCornice.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

using tome::text::qs;
using tome::text::ss;

// The lists alternate a label and its pattern, parted by bars; FillFilters splits them in pairs.
const char* const kTrovaBooks = "Tomescribe ebook (*.nxh)|*.NXH|Todos los archivos (*.*)|*.*";
const char* const kTrovaPictures =
    "Im\xC3\xA1genes GIF|*.GIF|Im\xC3\xA1genes JPEG|*.JPG;*.JPEG|Im\xC3\xA1genes BMP|*.BMP|Im\xC3\xA1genes PCX|*.PCX|"
    "Im\xC3\xA1genes TIF|*.TIF|Im\xC3\xA1genes WMF|*.WMF|Im\xC3\xA1genes EMF|*.EMF|Todos los archivos(*.*)|*.*";
const char* const kTrovaPages = "P\xC3\xA1ginas HTML(*.htm;*.html)|*.htm|Todos los archivos(*.*)|*.*";
const char* const kTrovaDefault =
    "hipertexto (*.NXH)|*.NXH|GIF im\xC3\xA1genes|*.GIF|JPEG im\xC3\xA1genes|*.JPG|BMPim\xC3\xA1genes|*.BMP|"
    "WMF im\xC3\xA1genes|*.WMF|TIF im\xC3\xA1genes|*.TIF|PCX im\xC3\xA1genes|*.PCX|Todos los archivos (*.*)|*.*";

// Draws each found path shortened to 30 characters; the item keeps the
// full path as its text.
class TTrovaListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class paint is not called, so background and text colour for both selection
        // states are set here.
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const std::string shown = AbbreviateText(ss(index.data().toString()), 30);
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop, qs(shown));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width still comes from the full path, not from the shortened text that is drawn.
        return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
    }
};

} // namespace

TFTrovaFile::TFTrovaFile(QWidget* parent)
    : QDialog(parent), m_find(std::make_unique<TFindFile>()), NXHset1(std::make_unique<TNXHset>())
{
    InstallHelpKey(this);
    setObjectName("FTrovaFile");
    setWindowTitle(QStringLiteral("Buscar archivo"));
    setMinimumSize(400, 350);
    m_find->Recurse = true;
    m_find->Filter = "*.*";

    KoFileComboBox1 = new TKoFileComboBox(this);
    KoFileComboBox1->setObjectName("KoFileComboBox1");
    KoFileListView1 = new TKoFileListView(this);
    KoFileListView1->setObjectName("KoFileListView1");
    KoFileListView1->SetFileSortType(fsType);
    KoFileListView1->SetOptions({flSeeDir, flSeeFiles, flSeeReadOnly});
    KoFileListView1->SetLinkedCombo(KoFileComboBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("Buscar en todos los subdirectorios"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    RBtutti = new QRadioButton(QStringLiteral("Buscar archivos de este tipo:"), this);
    RBtutti->setObjectName("RBtutti");
    RBtutti->setChecked(true);
    FilterComboBox1 = new QComboBox(this);
    FilterComboBox1->setObjectName("FilterComboBox1");
    RBuno = new QRadioButton(QStringLiteral("Buscar el archivo:"), this);
    RBuno->setObjectName("RBuno");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setItemDelegate(new TTrovaListDelegate(ListBox1));
    ListBox1->setUniformItemSizes(true);
    Image1 = new TAImage(this);
    Image1->setObjectName("Image1");
    // The picture and the page view share one place in the right column; both start hidden and
    // Preview shows the one that fits the file.
    Image1->hide();
    InsiemeCornici1 = new TInsiemeCornici(this);
    InsiemeCornici1->setObjectName("InsiemeCornici1");
    InsiemeCornici1->SetReadOnly(true);
    InsiemeCornici1->setFocusPolicy(Qt::NoFocus);
    InsiemeCornici1->SetNoAutoFocus(true);
    InsiemeCornici1->SetLinkedNXHset(NXHset1.get());
    InsiemeCornici1->hide();
    LabelFN = new QLabel(this);
    LabelFN->setObjectName("LabelFN");
    BCerca = DialogButton(this, "BCerca", QStringLiteral("&Buscar..."));
    BApri = DialogButton(this, "BApri", QStringLiteral("&Abrir"));
    BApri->setEnabled(false);
    BChiudi = DialogButton(this, "BChiudi", QStringLiteral("C&errar"));

    auto* left = new QVBoxLayout;
    left->addWidget(KoFileComboBox1);
    left->addWidget(KoFileListView1, 1);
    left->addWidget(CheckBox1);
    left->addWidget(RBtutti);
    left->addWidget(FilterComboBox1);
    left->addWidget(RBuno);
    left->addWidget(Edit1);
    auto* right = new QVBoxLayout;
    right->addWidget(ListBox1, 1);
    right->addWidget(Image1, 1);
    right->addWidget(InsiemeCornici1, 1);
    right->addWidget(LabelFN);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BCerca);
    buttons->addWidget(BApri);
    buttons->addWidget(BChiudi);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    new TFormPlacement(this, "TFTrovaFile");
    m_front = std::make_unique<TFrontTimer>(*this, 600, [this] { TakeSearchFolder(); });

    // Both signals are emitted by the worker. Queued delivery keeps their order, so the last path
    // is in the list before Ended runs.
    connect(this, &TFTrovaFile::Found, this, &TFTrovaFile::AddFound, Qt::QueuedConnection);
    connect(this, &TFTrovaFile::SearchEnded, this, &TFTrovaFile::Ended, Qt::QueuedConnection);
    connect(BCerca, &QPushButton::clicked, this, [this] { BCercaClick(); });
    connect(BApri, &QPushButton::clicked, this, [this] {
        QListWidgetItem* item = ListBox1->currentItem();
        if (!item)
            return;
        BApri->setEnabled(false);
        // Stored before done, because the caller reads the path once the dialog has closed.
        FoundFile = ss(item->text());
        done(1);
    });
    // Result 2 stays apart from QDialog's own 0 for Rejected and 1 for Accepted.
    connect(BChiudi, &QPushButton::clicked, this, [this] { done(2); });
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, [this] { TakePattern(); });
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { TakePattern(); });
    connect(KoFileComboBox1, &QComboBox::currentIndexChanged, this, [this] { TakeSearchFolder(); });
}

// A std::thread destroyed while joinable ends the program, and the worker still uses m_find, so it
// is stopped before the members go.
TFTrovaFile::~TFTrovaFile() { StopWorker(); }

QString TFTrovaFile::NameText() const { return Edit1->text(); }
void TFTrovaFile::SetNameText(const QString& text) { Edit1->setText(text); }
bool TFTrovaFile::ByName() const { return RBuno->isChecked(); }
// Checks one of the two buttons instead of unchecking the other, since auto-exclusive radio
// buttons clear their siblings themselves.
void TFTrovaFile::SetByName(bool on) { (on ? RBuno : RBtutti)->setChecked(true); }

void TFTrovaFile::FillFilters()
{
    // Kinds 0, 1 and 3 have lists of their own; another number, such as 2, gets the default one.
    const char* list = m_fileKind == 0 ? kTrovaBooks : m_fileKind == 1 ? kTrovaPictures
                                                    : m_fileKind == 3 ? kTrovaPages : kTrovaDefault;
    const QStringList parts = QString::fromUtf8(list).split('|');
    // Clearing and filling move the current index, which would otherwise call TakePattern on a
    // half-filled list.
    FilterComboBox1->blockSignals(true);
    FilterComboBox1->clear();
    // Four parts make two items: parts 0 and 2 are shown, parts 1 and 3 are kept as item data for
    // TakePattern. A last label without a pattern is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        FilterComboBox1->addItem(parts[i], parts[i + 1]);
    FilterComboBox1->blockSignals(false);
    if (m_fileKind == 1 || m_fileKind == 3) {
        BApri->setText(QStringLiteral("&OK"));
        BChiudi->setText(QStringLiteral("&Anular"));
    }
}

void TFTrovaFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example after minimizing, and must not
    // reset a dialog in use.
    if (event->spontaneous())
        return;
    FillFilters();
    // Has to follow FillFilters, as it reads the data of the combo's current item.
    TakePattern();
    FoundFile.clear();
    ListBox1->setCurrentRow(-1);
    BApri->setEnabled(false);
    m_searching = false;
    BCerca->setText(QStringLiteral("&Buscar..."));
    m_find->Recurse = CheckBox1->isChecked();
    m_front->Start();
}

void TFTrovaFile::TakeSearchFolder()
{
    // The combo linked to the list view calls this method when its index changes, so the flag ends
    // a nested call that SetDirectory may cause.
    if (m_folderGuard)
        return;
    m_folderGuard = true;
    // Without a folder in the list the search starts at the root.
    if (KoFileListView1->Directory().empty())
        KoFileListView1->SetDirectory("/");
    m_find->Directory = KoFileListView1->Directory();
    m_folderGuard = false;
}

void TFTrovaFile::TakePattern()
{
    // The worker may be reading the filter, so it stays as it was when the search began.
    if (m_searching)
        return;
    m_find->Filter = RBtutti->isChecked() ? ss(FilterComboBox1->currentData().toString()) : ss(Edit1->text());
}

void TFTrovaFile::BCercaClick()
{
    if (!m_searching) {
        // Assigning to a std::thread that is still joinable ends the program, even when its
        // function has already returned.
        StopWorker();
        TakeSearchFolder();
        TakePattern();
        // Set after TakePattern, which does nothing while this flag is on.
        m_searching = true;
        BCerca->setText(QStringLiteral("&Stop"));
        ListBox1->clear();
        m_find->Recurse = CheckBox1->isChecked();
        // Runs on the worker, so it just emits the signal and leaves the list box alone.
        m_find->OnFind = [this](const std::string& path) { emit Found(qs(path)); };
        m_worker = std::thread([this] {
            m_find->Execute();
            emit SearchEnded();
        });
        return;
    }
    // Cleared before the join, so the SearchEnded that the stopped worker still emits is ignored
    // by Ended.
    m_searching = false;
    StopWorker();
    SelectionChanged();
    BCerca->setText(QStringLiteral("&Buscar..."));
}

void TFTrovaFile::StopWorker()
{
    if (!m_worker.joinable())
        return;
    // Abort comes first; a join alone would block the dialog until the whole folder tree had been
    // searched.
    m_find->Abort();
    m_worker.join();
}

void TFTrovaFile::WaitForSearch()
{
    // Does not abort. On return the hits may still be waiting as queued signals, and Searching
    // stays true until the event loop has delivered SearchEnded.
    if (m_worker.joinable())
        m_worker.join();
}

void TFTrovaFile::AddFound(const QString& path)
{
    ListBox1->addItem(path);
}

void TFTrovaFile::Ended()
{
    // Only the end of the search that is still running counts.
    if (!m_searching)
        return;
    m_searching = false;
    // SearchEnded is the worker's last statement, so this join hardly waits.
    if (m_worker.joinable())
        m_worker.join();
    SelectionChanged();
    BCerca->setText(QStringLiteral("&Buscar..."));
}

void TFTrovaFile::SelectionChanged()
{
    QListWidgetItem* item = ListBox1->currentItem();
    // Without a current item the button goes off and the last preview stays as it is.
    BApri->setEnabled(item != nullptr);
    if (item)
        Preview(ss(item->text()));
}

void TFTrovaFile::Preview(const std::string& path)
{
    // The view is emptied before the book linked to it, so it holds no page of a book being
    // cleared.
    InsiemeCornici1->ClearView();
    NXHset1->Clear();
    LabelFN->setText(qs(path));
    const QString ext = QFileInfo(qs(path)).suffix().toUpper();
    if (ext == QLatin1String("NXH")) {
        Image1->hide();
        InsiemeCornici1->show();
        // When either test fails the page view stays visible but empty.
        if (IsBookFile(path) && NXHset1->SetNXHFileName(path))
            InsiemeCornici1->ShowCoverPage();
    } else if (ext == QLatin1String("GIF") || ext == QLatin1String("JPG") || ext == QLatin1String("JPEG")
               || ext == QLatin1String("BMP") || ext == QLatin1String("WMF")) {
        InsiemeCornici1->hide();
        Image1->show();
        try {
            Image1->SetImageNameL(path);
        } catch (const std::exception&) {
            // A picture that cannot be loaded must not end the dialog, so the exception stops
            // here.
            Image1->SetImageNameL("");
        }
    } else {
        // Hits such as TIF, PCX or EMF get just their path in the label.
        InsiemeCornici1->hide();
        Image1->hide();
    }
}

void TFTrovaFile::done(int result)
{
    // Accept, reject and both closing buttons end up here, so the timer and the worker are stopped
    // whichever way the dialog closes.
    m_front->Stop();
    m_searching = false;
    StopWorker();
    QDialog::done(result);
}
