// The export dialog's two e-book tabs: "Mobi" (the compiler, its options,
// the cover) and "Ebook" (identifier, language, guide pages, metadata and
// the package's options), their loading from the settings and the book,
// and the writing of the e-book data into the book.
#include "convert/u3expF.h"

#include "book/uLettersNotHeld.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHpictureDisplay.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uExportHost.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/DialogsNew.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <iterator>
#include <optional>
#include <utility>

using tome::text::qs;
using tome::text::ss;

namespace {

// ShowMobiStatus compares the status line with this text to recognise its own message, so both the
// setting and the clearing must use this one constant.
constexpr const char* kEbookNoMobiStatus = "Export in OPF. MOBI export disabled, use Mobi tab to enable.";
constexpr const char* kEbookNoPage = "...";

// Blank or empty text gives an empty string. Otherwise the length is last minus first plus one:
// for "  ab " the first kept character is at 2 and the last at 3, so two characters are cut out.
std::string EbookTrim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The book keeps its texts in the code page of its text; the controls
// show them as Unicode.
QString EbookShown(TNXHset* book, const std::string& bytes)
{
    return qs(platform::CodePageToUtf8(bytes, BookCodePage(book)));
}

// The way back from EbookShown: what the user typed becomes bytes in the book's code page before
// it is trimmed, compared or stored.
std::string EbookStored(TNXHset* book, const QString& text)
{
    return FieldTextInCodePage(ss(text), BookCodePage(book));
}

// False for a folder as well as for a missing path, so a compiler path that passes names an
// existing file.
bool EbookIsFile(const std::string& path) { return !path.empty() && QFileInfo(qs(path)).isFile(); }

QCheckBox* EbookCheck(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(name);
    return box;
}

// A label that chooses the page of its guide row when clicked.
class TEbookRowLabel : public QLabel {
public:
    // QLabel has no clicked signal, so the row hands in a callback. An empty callback is allowed
    // and makes the label inert.
    TEbookRowLabel(const QString& text, QWidget* parent, std::function<void()> click)
        : QLabel(text, parent), m_click(std::move(click))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The base class handles the event first and the callback comes last, because the callback
    // opens a modal page dialog and returns only when that closes. Buttons other than the left one
    // do nothing here.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && m_click)
            m_click();
    }

private:
    std::function<void()> m_click;
};

} // namespace

// Needs m_host and PageControl1 to exist. The controls are created first, then enabled according
// to the dialogs the host offers, and connected last, so nothing done while building reaches the
// handlers. Values come later, from LoadEbookState.
void TFexp::BuildEbookTabs()
{
    // One slot a guide type, nullptr meaning no page chosen. The row number indexes this vector
    // and the Guide* control vectors alike, so they must keep the same length and order.
    m_guidePages.assign(OpfGuideTypes().size(), nullptr);

    // "Mobi": the compiler, its options and the cover.
    TSebookMobi = new QWidget;
    TSebookMobi->setObjectName("TSebookMobi");
    auto* mobi = new QGridLayout(TSebookMobi);
    CBmobi = EbookCheck(TSebookMobi, "CBmobi", "create .mobi");
    SBbrowseMobiGen = new QPushButton(QStringLiteral("Program path..."), TSebookMobi);
    SBbrowseMobiGen->setObjectName("SBbrowseMobiGen");
    // Push buttons in a QDialog are auto-default; without this, Enter in a field could press the
    // button and open its file question.
    SBbrowseMobiGen->setAutoDefault(false);
    MemoMO = new QPlainTextEdit(TSebookMobi);
    MemoMO->setObjectName("MemoMO");
    MemoMO->setMaximumHeight(60);
    CBcover = EbookCheck(TSebookMobi, "CBcover", "cover image (mobi)");
    ImageCover = new TNXHpictureDisplay(TSebookMobi);
    ImageCover->setObjectName("ImageCover");
    ImageCover->setMinimumSize(96, 128);
    SBcover = new QToolButton(TSebookMobi);
    SBcover->setObjectName("SBcover");
    SBcover->setText(QStringLiteral("..."));
    SBcover->setToolTip(QStringLiteral("Carica immagine"));
    BCCover = new QToolButton(TSebookMobi);
    BCCover->setObjectName("BCCover");
    BCCover->setText(QStringLiteral("X"));
    BCCover->setToolTip(QStringLiteral("Nessuna"));
    SBsceglipag = new QToolButton(TSebookMobi);
    SBsceglipag->setObjectName("SBsceglipag");
    SBsceglipag->setText(QString::fromUtf8(kEbookNoPage));
    SBsceglipag->hide();
    mobi->addWidget(CBmobi, 0, 0);
    mobi->addWidget(SBbrowseMobiGen, 0, 1, 1, 3);
    mobi->addWidget(new QLabel(QStringLiteral("Command line options:"), TSebookMobi), 1, 0, 1, 4);
    mobi->addWidget(MemoMO, 2, 0, 1, 4);
    mobi->addWidget(CBcover, 3, 0);
    mobi->addWidget(SBcover, 3, 2);
    mobi->addWidget(BCCover, 3, 3);
    mobi->addWidget(ImageCover, 4, 0, 1, 4);
    mobi->setRowStretch(4, 1);
    mobi->setColumnStretch(1, 1);
    PageControl1->addTab(TSebookMobi, QStringLiteral("Mobi"));

    // "Ebook": the book's data, the guide pages, the metadata, the options.
    TSebook = new QWidget;
    TSebook->setObjectName("TSebook");
    auto* ebook = new QGridLayout(TSebook);
    // The lambda reads TSebook when called, so the tab page must be created before it. Each
    // field's events pass through the dialog's eventFilter.
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(TSebook);
        e->setObjectName(name);
        e->installEventFilter(this);
        return e;
    };
    Eidentifier = edit("Eidentifier");
    Euid = edit("Euid");
    Elanguage = edit("Elanguage");
    ebook->addWidget(new QLabel(QStringLiteral("ISBN/identifier:"), TSebook), 0, 0);
    ebook->addWidget(Eidentifier, 0, 1);
    ebook->addWidget(new QLabel(QStringLiteral("Unique id:"), TSebook), 0, 2);
    ebook->addWidget(Euid, 0, 3);
    ebook->addWidget(new QLabel(QStringLiteral("Language:"), TSebook), 1, 0);
    ebook->addWidget(Elanguage, 1, 1);

    ebook->addWidget(new QLabel(QStringLiteral("Important pages (guide; optional)"), TSebook), 2, 0, 1, 2);
    ebook->addWidget(new QLabel(QStringLiteral("Additional data (metadata; optional):"), TSebook), 2, 2, 1, 2);
    SBguide = new QScrollArea(TSebook);
    SBguide->setObjectName("SBguide");
    SBguide->setWidgetResizable(true);
    SBguide->setFocusPolicy(Qt::NoFocus); // its rows take the keys, the frame around them shows none
    SBguide->setWidget(BuildGuideRows());
    SBmetadata = new QScrollArea(TSebook);
    SBmetadata->setObjectName("SBmetadata");
    SBmetadata->setWidgetResizable(true);
    SBmetadata->setFocusPolicy(Qt::NoFocus);
    SBmetadata->setWidget(BuildMetadataRows());
    ebook->addWidget(SBguide, 3, 0, 1, 2);
    ebook->addWidget(SBmetadata, 3, 2, 1, 2);
    ebook->setRowStretch(3, 1);

    // The two radio buttons exclude each other without a button group because they share the
    // parent TSebook. Moving one to another parent would let both be on.
    RBtoc = new QRadioButton(QStringLiteral("use predefined page order / TOC"), TSebook);
    RBtoc->setObjectName("RBtoc");
    RBnum = new QRadioButton(QStringLiteral("use order in first tab (<-)"), TSebook);
    RBnum->setObjectName("RBnum");
    CBncx = EbookCheck(TSebook, "CBncx", "TOC -> ncx (epub)");
    CBstripAddedHtml = EbookCheck(TSebook, "CBstripAddedHtml", "strip added Html");
    CBstripJS = EbookCheck(TSebook, "CBstripJS", "no (internal) Javascript");
    CBstrict = EbookCheck(TSebook, "CBstrict", "strict epub");
    CBStripSizeFromCSS = EbookCheck(TSebook, "CBStripSizeFromCSS", "strip size from CSS");
    CBnostyle = EbookCheck(TSebook, "CBnostyle", "no Styles / CSS");
    CBmultimedia = EbookCheck(TSebook, "CBmultimedia", "multimedia");
    CBflashC = EbookCheck(TSebook, "CBflashC", "flash, custom");
    SBhypOpt = new QPushButton(QStringLiteral("Hypertext options..."), TSebook);
    SBhypOpt->setObjectName("SBhypOpt");
    SBhypOpt->setAutoDefault(false);
    SBtoc = new QPushButton(QStringLiteral("TOC..."), TSebook);
    SBtoc->setObjectName("SBtoc");
    SBtoc->setAutoDefault(false);
    auto* order = new QHBoxLayout;
    order->addWidget(RBtoc);
    order->addWidget(SBtoc);
    order->addWidget(RBnum);
    order->addStretch();
    ebook->addLayout(order, 4, 0, 1, 4);
    QWidget* const checks[] = {CBncx, CBstripAddedHtml, CBstripJS, CBstrict,
                               CBStripSizeFromCSS, CBnostyle, CBmultimedia, CBflashC};
    // Four boxes a row from grid row 5: box 5, CBnostyle, lands in row 6, column 1. The eight
    // boxes fill rows 5 and 6; a ninth would fall on the cell that SBhypOpt takes in row 7.
    for (size_t i = 0; i < std::size(checks); ++i)
        ebook->addWidget(checks[i], 5 + int(i) / 4, int(i) % 4);
    ebook->addWidget(SBhypOpt, 7, 0);
    PageControl1->addTab(TSebook, QStringLiteral("Ebook"));

    // A button whose dialog the host cannot open is disabled instead of failing when pressed.
    // CBcoverClick and ChooseGuidePage test this enabled state later, so it also decides what they
    // do.
    const bool picture = m_host->DialogAvailable("TFimmagini");
    SBcover->setEnabled(picture);
    SBhypOpt->setEnabled(m_host->DialogAvailable("TFopzHyp"));
    SBtoc->setEnabled(m_host->DialogAvailable("TFprint"));
    const bool pages = m_host->DialogAvailable("TFCollega");
    // The labels are disabled along with the button because they lead to the same page dialog. The
    // clear buttons stay enabled, since clearing a row needs no dialog.
    for (size_t i = 0; i < GuideChooseButtons.size(); ++i) {
        GuideChooseButtons[i]->setEnabled(pages);
        GuideTypeLabels[i]->setEnabled(pages);
        GuidePageLabels[i]->setEnabled(pages);
    }

    // clicked, unlike toggled, is not emitted by setChecked, so loading or correcting a box in
    // code does not run these handlers as if the user had pressed it.
    connect(CBmobi, &QCheckBox::clicked, this, [this] { CBmobiClick(); });
    connect(SBbrowseMobiGen, &QPushButton::clicked, this, [this] { SBbrowseMobiGenClick(); });
    connect(SBcover, &QToolButton::clicked, this, [this] { SBcoverClick(); });
    connect(BCCover, &QToolButton::clicked, this, [this] { BCCoverClick(); });
    connect(CBcover, &QCheckBox::clicked, this, [this] { CBcoverClick(); });
    connect(SBhypOpt, &QPushButton::clicked, this, [this] { SBhypOptClick(); });
    connect(SBtoc, &QPushButton::clicked, this, [this] { SBtocClick(); });
    // currentChanged also fires when code changes the tab, hence the m_updating test. When the
    // user opens the Mobi tab under another format, the dialog moves to format 9, the e-book
    // format; under format 9 nothing needs to change.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_updating && PageControl1->widget(index) == TSebookMobi && m_formatCode != 9)
            SetFormat(9);
    });
}

// Call once only: the rows are appended to the Guide* vectors, and a second call would break the
// match between row number and m_guidePages.
QWidget* TFexp::BuildGuideRows()
{
    auto* rows = new QWidget;
    rows->setObjectName("GuideRows");
    auto* grid = new QGridLayout(rows);
    grid->setVerticalSpacing(2);
    const std::vector<std::string>& types = OpfGuideTypes();
    for (size_t i = 0; i < types.size(); ++i) {
        // Captured by value in the lambdas below, so each control keeps its own row after the loop
        // has moved on.
        const int row = int(i);
        auto* type = new TEbookRowLabel(qs(types[i]), rows, [this, row] { ChooseGuidePage(row); });
        auto* page = new TEbookRowLabel(QString::fromUtf8(kEbookNoPage), rows, [this, row] { ChooseGuidePage(row); });
        QFont bold = type->font();
        bold.setBold(true);
        type->setFont(bold);
        auto* choose = new QToolButton(rows);
        choose->setText(QStringLiteral("choose..."));
        choose->setAutoRaise(true);
        auto* clear = new QToolButton(rows);
        clear->setText(QStringLiteral("X"));
        clear->setToolTip(QStringLiteral("Nessuna"));
        clear->setAutoRaise(true);
        auto* separator = new QFrame(rows);
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Sunken);
        // Each guide type takes three grid rows: type 2 has its name in row 6, its page in row 7
        // and the separator in row 8. The two buttons span the name and page rows, so a fourth
        // line per type means changing every factor 3 here.
        grid->addWidget(type, 3 * row, 0);
        grid->addWidget(page, 3 * row + 1, 0);
        grid->addWidget(choose, 3 * row, 1, 2, 1);
        grid->addWidget(clear, 3 * row, 2, 2, 1);
        grid->addWidget(separator, 3 * row + 2, 0, 1, 3);
        connect(choose, &QToolButton::clicked, this, [this, row] { ChooseGuidePage(row); });
        connect(clear, &QToolButton::clicked, this, [this, row] { ClearGuidePage(row); });
        GuideTypeLabels.push_back(type);
        GuidePageLabels.push_back(page);
        GuideChooseButtons.push_back(choose);
        GuideClearButtons.push_back(clear);
    }
    grid->setColumnStretch(0, 1);
    return rows;
}

// The fields are appended in the order of OpfMetadataKeys, and loading and reading back pair them
// by position alone. The object name carries the key, so a field can also be found by it.
QWidget* TFexp::BuildMetadataRows()
{
    auto* rows = new QWidget;
    rows->setObjectName("MetadataRows");
    auto* grid = new QGridLayout(rows);
    grid->setVerticalSpacing(2);
    const std::vector<std::string>& names = OpfMetadataKeys();
    for (size_t i = 0; i < names.size(); ++i) {
        auto* label = new QLabel(qs(names[i]), rows);
        auto* edit = new QLineEdit(rows);
        edit->setObjectName(qs("oebms_" + names[i]));
        edit->installEventFilter(this);
        grid->addWidget(label, int(i), 0);
        grid->addWidget(edit, int(i), 1);
        MetadataEdits.push_back(edit);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return rows;
}

// Fills the tabs in two passes, first the program's settings and then the book's data. Whatever
// the tabs held before is replaced, including a cover picture not yet in the book.
void TFexp::LoadEbookState()
{
    const TOebSettings settings = TOebSettings::Load(platform::withSlash(platform::programFolder()));
    // Empty stored options leave the memo's present text alone instead of blanking it.
    if (!settings.MobiOptions.empty())
        MemoMO->setPlainText(qs(settings.MobiOptions));
    m_mobiCompilerPath = settings.MobiCompiler;
    m_mobiUpdating = true;
    CBmobi->setChecked(settings.CreateMobi);
    m_mobiUpdating = false;
    // Shows the path assigned just above, so it has to follow that assignment.
    SetMobiCompiler(true);
    RBtoc->setChecked(settings.UseToc);
    RBnum->setChecked(!settings.UseToc);
    CBncx->setChecked(settings.TocToNcx);
    CBstripAddedHtml->setChecked(settings.StripAddedHtml);
    CBstripJS->setChecked(settings.NoScripts);
    CBstrict->setChecked(settings.Strict);
    CBStripSizeFromCSS->setChecked(settings.StripSizeFromCss);
    CBnostyle->setChecked(settings.NoStyles);
    CBmultimedia->setChecked(settings.Multimedia);
    CBflashC->setChecked(settings.FlashCustom);

    TNXHset* book = m_host->Book();
    // Without a book, default data stands in, and each FindObject call below is guarded by a test
    // of book.
    const TOebEbookData data = book ? TOebEbookData::Load(*book) : TOebEbookData();
    Eidentifier->setText(EbookShown(book, data.Identifier));
    Euid->setText(EbookShown(book, data.Uid));
    Elanguage->setText(EbookShown(book, data.Language));
    TNXHoggetto* cover = nullptr;
    // The book stores indexes, and an index counts only together with its object type: images for
    // the cover, HTML pages for the replaced page and the guide. A negative index means none, and
    // an index that finds nothing or a free object is treated the same way.
    if (book && data.CoverIndex >= 0)
        if (TNXHoggetto* image = book->FindObject(T(TOggettiHel::immagine), data.CoverIndex); image && !image->IsFree())
            cover = image;
    SetCover(cover, nullptr);
    m_coverReplacesPage = nullptr;
    if (book && data.CoverReplacesIndex >= 0)
        if (TNXHoggetto* page = book->FindObject(T(TOggettiHel::testoHtml), data.CoverReplacesIndex);
            page && !page->IsFree())
            m_coverReplacesPage = page;
    // Has to follow both the cover and m_coverReplacesPage, as it displays the two together.
    RefreshCover();

    const std::vector<std::string>& names = OpfMetadataKeys();
    for (size_t i = 0; i < names.size(); ++i) {
        const auto found = data.Metadata.find(names[i]);
        MetadataEdits[i]->setText(found == data.Metadata.end() ? QString() : EbookShown(book, found->second));
    }
    const std::vector<std::string>& types = OpfGuideTypes();
    // Every row is reset before the lookup, so a type missing from the book's guide shows no page
    // instead of an earlier one.
    for (size_t i = 0; i < types.size(); ++i) {
        m_guidePages[i] = nullptr;
        if (const auto found = data.Guide.find(types[i]); book && found != data.Guide.end())
            if (TNXHoggetto* page = book->FindObject(T(TOggettiHel::testoHtml), found->second); page && !page->IsFree())
                m_guidePages[i] = page;
        ShowGuidePage(int(i));
    }
    // Set only when everything is filled. Until then SaveEbookFlags and StoreEbookData do nothing
    // and EbookDataChanged answers false, so blank controls cannot overwrite kept values.
    m_ebookLoaded = true;
    ShowMobiStatus();
}

// Clears the line only if it still holds this message, so another status text survives. Call it
// after changing the format or the Mobi box.
void TFexp::ShowMobiStatus()
{
    const QString text = QString::fromUtf8(kEbookNoMobiStatus);
    if (m_formatCode == 9 && !CBmobi->isChecked())
        LabelStatus->setText(text);
    else if (LabelStatus->text() == text)
        LabelStatus->clear();
}

TOebSettings TFexp::EbookSettingsFromControls() const
{
    TOebSettings settings;
    // Taken from the member, because the button shows only an abbreviated path.
    settings.MobiCompiler = m_mobiCompilerPath;
    settings.MobiOptions = ss(MemoMO->toPlainText());
    settings.CreateMobi = CBmobi->isChecked();
    // RBnum needs no setting of its own: it is loaded as the opposite of UseToc.
    settings.UseToc = RBtoc->isChecked();
    settings.TocToNcx = CBncx->isChecked();
    settings.StripAddedHtml = CBstripAddedHtml->isChecked();
    settings.NoScripts = CBstripJS->isChecked();
    settings.Strict = CBstrict->isChecked();
    settings.StripSizeFromCss = CBStripSizeFromCSS->isChecked();
    settings.NoStyles = CBnostyle->isChecked();
    settings.Multimedia = CBmultimedia->isChecked();
    settings.FlashCustom = CBflashC->isChecked();
    return settings;
}

void TFexp::SaveEbookFlags() const
{
    if (!m_ebookLoaded)
        return; // nothing shown, nothing to keep
    EbookSettingsFromControls().Save();
}

// Reads the tabs without changing them or the book. It serves the comparison, the export choice
// and the storing, so all three see the same trimming and the same rule for empty values.
TOebEbookData TFexp::EbookDataFromControls() const
{
    TNXHset* book = m_host->Book();
    TOebEbookData data;
    data.Identifier = EbookTrim(EbookStored(book, Eidentifier->text()));
    data.Uid = EbookTrim(EbookStored(book, Euid->text()));
    data.Language = EbookTrim(EbookStored(book, Elanguage->text()));
    // A loose cover is not in the book yet and has no index to store, so it reads as -1 until
    // RegisterLooseCover succeeds.
    data.CoverIndex = m_coverImage && !m_looseCover ? m_coverImage->Index() : -1;
    data.CoverReplacesIndex = m_coverReplacesPage ? m_coverReplacesPage->Index() : -1;
    const std::vector<std::string>& types = OpfGuideTypes();
    for (size_t i = 0; i < types.size(); ++i)
        if (m_guidePages[i])
            data.Guide[types[i]] = m_guidePages[i]->Index();
    const std::vector<std::string>& names = OpfMetadataKeys();
    // An empty or blank field adds no entry, so clearing a field drops its key from the data
    // instead of keeping it with an empty value.
    for (size_t i = 0; i < names.size(); ++i)
        if (const std::string text = EbookTrim(EbookStored(book, MetadataEdits[i]->text())); !text.empty())
            data.Metadata[names[i]] = text;
    return data;
}

bool TFexp::EbookDataChanged() const
{
    TNXHset* book = m_host->Book();
    if (!m_ebookLoaded || !book)
        return false;
    // Must be tested on its own: a loose cover reads as index -1, which would compare equal to a
    // book that has no cover.
    if (m_looseCover)
        return true;
    const TOebEbookData now = EbookDataFromControls();
    const TOebEbookData stored = TOebEbookData::Load(*book);
    return now.Identifier != stored.Identifier || now.Uid != stored.Uid || now.Language != stored.Language ||
           now.CoverIndex != stored.CoverIndex || now.CoverReplacesIndex != stored.CoverReplacesIndex ||
           now.Guide != stored.Guide || now.Metadata != stored.Metadata;
}

void TFexp::StoreEbookData()
{
    TNXHset* book = m_host->Book();
    if (!m_ebookLoaded || !book)
        return;
    // Comes before the data is read, so that a picture from disk has its index in the book by
    // then.
    RegisterLooseCover();
    // Makes the fields show the trimmed text that is stored.
    for (QLineEdit* edit : MetadataEdits)
        edit->setText(edit->text().trimmed());
    EbookDataFromControls().Store(*book);
    m_ebookDataStored = true;
}

void TFexp::RegisterLooseCover()
{
    // A picture from disk joins the book's pictures, so that the index
    // stored and the package's file name it.
    if (!m_looseCover)
        return;
    m_looseCover->Register(-1);
    // m_coverImage already points at this object, so release() changes only the ownership. If
    // registering failed, the dialog still owns the picture and it remains a loose cover.
    if (m_looseCover->Registered())
        m_coverImage = m_looseCover.release();
}

void TFexp::FillEbookChoice(TExportChoice& choice)
{
    choice.EbookSettings = EbookSettingsFromControls();
    // Stricter than the saved setting: the box may stay ticked while the compiler file is gone,
    // and then this export is made without the Mobi step.
    choice.EbookSettings.CreateMobi = CBmobi->isChecked() && EbookIsFile(m_mobiCompilerPath);
    choice.Ebook = EbookDataFromControls();
    // The package names the cover by its file among the book's pictures.
    RegisterLooseCover();
    // A cover that is still loose here could not be registered and has no file among the book's
    // pictures, so the export gets none.
    choice.Cover = m_looseCover ? nullptr : m_coverImage;
    choice.CoverReplaces = m_coverReplacesPage;
}

// ---- the compiler -----------------------------------------------------------------

void TFexp::SetMobiCompiler(bool keep, const std::string& path)
{
    // With keep set, path is ignored.
    if (!keep)
        m_mobiCompilerPath = path;
    // The 36-character form is for the caption only. An empty path leaves the caption as it was.
    if (!m_mobiCompilerPath.empty())
        SBbrowseMobiGen->setText(qs(AbbreviateText(m_mobiCompilerPath, 36)));
}

// m_mobiUpdating blocks a nested call while the handler browses and changes the format. Only an
// empty path prompts for a compiler; whether a remembered one still exists is checked by
// FillEbookChoice.
void TFexp::CBmobiClick()
{
    if (m_updating || m_mobiUpdating)
        return;
    m_mobiUpdating = true;
    if (CBmobi->isChecked() && m_mobiCompilerPath.empty()) {
        SBbrowseMobiGenClick();
        // Browsing may have been cancelled or given no existing file; the tick is then taken back,
        // which is why the box is read again below.
        if (!EbookIsFile(m_mobiCompilerPath))
            CBmobi->setChecked(false);
    }
    if (CBmobi->isChecked())
        SetFormat(9);
    ShowMobiStatus();
    m_mobiUpdating = false;
}

// Yes picks a file on disk, No asks the host to download a compiler, and Cancel does nothing.
// Cancelling the picker or an empty download result returns early, with format and compiler path
// as they were.
void TFexp::SBbrowseMobiGenClick()
{
    const int answer = AskYesNoCancel(
        "En caso tiene cualquier compilador OPF ->. mobi (mobigen por ejemplo) elige Sí, y, a continuación, busque "
        "en el disco duro. De lo contrario elegir No y Tomescribe tratará de conseguirlo.");
    if (answer == idYes) {
        TKoOpenDialog open(this);
        open.OwnerControl = this;
        open.SetFilter(kExpProgramFilter);
        const std::string current = BookText::FolderOf(m_mobiCompilerPath);
        if (!current.empty() && platform::folderExists(current))
            open.SetInitialDir(current);
        if (!open.Execute())
            return;
        // The format changes first and the path is set after it, so nothing done by the format
        // change can replace the new path.
        SetFormat(9);
        SetMobiCompiler(false, open.FileName());
    } else if (answer == idNo) {
        const std::string path = m_host->DownloadMobiCompiler(this);
        if (path.empty())
            return;
        SetFormat(9);
        SetMobiCompiler(false, path);
    }
}

// ---- the cover --------------------------------------------------------------------

void TFexp::SetCover(TNXHoggetto* registered, std::unique_ptr<TNXHoggetto> loose)
{
    // The display lets go of its picture first, because the next assignment destroys the previous
    // loose cover that the picture may belong to. Callers follow with RefreshCover to show the new
    // one.
    ImageCover->SetPicture(nullptr);
    m_looseCover = std::move(loose);
    // A loose picture takes precedence over a registered one. m_coverImage never owns its object:
    // m_looseCover or the book does.
    m_coverImage = m_looseCover ? m_looseCover.get() : registered;
}

void TFexp::RefreshCover()
{
    // The tick follows the cover and not the click, so a box ticked without a cover goes back to
    // unticked.
    CBcover->setChecked(m_coverImage != nullptr);
    ImageCover->SetPicture(m_coverImage ? m_coverImage->GetPicture() : nullptr);
    SBsceglipag->setText(m_coverReplacesPage ? EbookShown(m_host->Book(), AbbreviateText(m_coverReplacesPage->GetName(), 30))
                                             : QString::fromUtf8(kEbookNoPage));
}

void TFexp::SBcoverClick()
{
    // A loose cover has no entry in the book to preselect, so the picker gets -1, as it does
    // without a cover.
    const int32_t preselect = m_coverImage && !m_looseCover ? m_coverImage->GetId() : -1;
    TExportHost::TPictureChoice chosen = m_host->ChoosePicture(this, preselect);
    // No picture chosen: the present cover and format stay.
    if (!chosen.registered && !chosen.loose)
        return;
    SetFormat(9);
    SetCover(chosen.registered, std::move(chosen.loose));
    RefreshCover();
}

void TFexp::BCCoverClick()
{
    // Destroys a loose cover, but only forgets a registered one, which stays among the book's
    // pictures. The page the cover replaces is kept.
    SetCover(nullptr, nullptr);
    RefreshCover();
}

void TFexp::CBcoverClick()
{
    // Ticking without a cover opens the picker. If that is cancelled, the refresh below unticks
    // the box again.
    if (CBcover->isChecked() && !m_coverImage && SBcover->isEnabled())
        SBcoverClick();
    RefreshCover(); // unticking keeps the cover: only the clear button drops it
}

// ---- guide pages and the other buttons -----------------------------------------

void TFexp::ShowGuidePage(int row)
{
    TNXHoggetto* page = m_guidePages[size_t(row)];
    GuidePageLabels[size_t(row)]->setText(page ? EbookShown(m_host->Book(), page->GetName())
                                               : QString::fromUtf8(kEbookNoPage));
}

void TFexp::ChooseGuidePage(int row)
{
    // The row's labels call this too, so the button's state stands for whether the page dialog is
    // available.
    if (!GuideChooseButtons[size_t(row)]->isEnabled())
        return;
    TNXHoggetto* current = m_guidePages[size_t(row)];
    const std::optional<int32_t> chosen = m_host->ChoosePage(this, current ? current->GetId() : -1);
    TNXHset* book = m_host->Book();
    if (!chosen || !book)
        return;
    // The page dialog works with object ids, while the book's guide data keeps indexes;
    // EbookDataFromControls translates by calling Index().
    TNXHoggetto* page = book->FindObjectById(*chosen);
    // Only an HTML page that is in use can be a guide page. Any other choice leaves the row with
    // the page it had.
    if (!page || page->Type() != T(TOggettiHel::testoHtml) || page->IsFree())
        return;
    m_guidePages[size_t(row)] = page;
    ShowGuidePage(row);
}

void TFexp::ClearGuidePage(int row)
{
    // Changes the dialog's copy only; the book keeps its guide entry until StoreEbookData runs.
    m_guidePages[size_t(row)] = nullptr;
    ShowGuidePage(row);
}

void TFexp::SBhypOptClick() { m_host->ShowBookOptions(this); }

void TFexp::SBtocClick() { m_host->EditPageOrder(this); }
