/*
 * Collects the choices for a new table and shows a sample of them. The controls feed Choice(), and
 * NewTable::MakeTable() turns that into a table twice: BuildPreview() makes one in the private
 * book m_previewBook, BOkClick() makes one in the editor's book. A change clears m_previewValid
 * and rebuilds the sample. A picked picture sits in m_picture, and m_ownedPicture owns it as long
 * as it is unregistered. done() drops the picture and unlinks the preview, so BOkClick() settles
 * picture and table before calling it.
 */
#include "dialogs/u3newTab.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "dialogs/uColorChoice.h"
#include "dialogs/uDialogControls.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "pageview/uNXHCornice.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QThread>
#include <QVBoxLayout>
#include <QVariant>

#include <string>

namespace {

// The constructor asks for this name to enable BVisImmagine and BVisImmagineClick() creates the
// dialog by it, so both must use the same one.
const char* const kNewTablePictureDialog = "TFimmagini";

QFrame* NewTableSwatch(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFixedSize(24, 18);
    return f;
}

// The page of the preview: the table of index 0 followed by its 3 x 3 cells.
std::string NewTablePreviewMarkup()
{
    // The markup refers to the table by index, which is why BuildPreview() registers its table at
    // 0. Each row reads Test1, Test2, Test3: the number tells the column, not the row.
    std::string text = "<Z S0 ><$08000000>";
    for (int row = 0; row < 3; ++row)
        for (int n = 1; n <= 3; ++n)
            text += "<Z S1 >Tab<Z S1 >Test" + std::to_string(n) + "<T>";
    // Added as a character, because appending the literal "\0" would add nothing; the stream built
    // from this string gets the zero byte too.
    text += '\0';
    return text;
}

} // namespace

// Initial values are set before the signals are connected, so building the dialog triggers no
// preview.
TFnewTab::TFnewTab(QWidget* parent, TInsiemeCornici* editor)
    : QDialog(parent), m_editor(editor), m_previewBook(std::make_unique<TNXHset>())
{
    setObjectName("FnewTab");
    setWindowTitle(QStringLiteral("Tabla nueva"));
    m_previewBook->MaxCacheImg = 20;
    m_previewBook->SetUndoDeep(0);
    m_previewBook->NewBook();

    Erighe = DialogSpin(this, "Erighe", 1, NewTable::kMaxRows, 3);
    Ecolonne = DialogSpin(this, "Ecolonne", 1, NewTable::kMaxColumns, 3);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    for (int i = 0; i < NewTable::kLayoutCount; ++i)
        ListBox1->addItem(QString::fromUtf8(NewTable::LayoutText(i)));
    ListBox1->setCurrentRow(0);
    RBcol = new QRadioButton(QStringLiteral("color"), this);
    RBcol->setObjectName("RBcol");
    RBcol->setChecked(true);
    RBimg = new QRadioButton(QString::fromUtf8("imágen"), this);
    RBimg->setObjectName("RBimg");
    SColSfondo2 = NewTableSwatch(this, "SColSfondo2");
    SColSfondo1 = NewTableSwatch(this, "SColSfondo1");
    ShowColorSwatch(SColSfondo2, m_mainColor);
    ShowColorSwatch(SColSfondo1, m_secondColor);
    BcoloreSfondo = DialogButton(this, "BcoloreSfondo", QStringLiteral("..."), QStringLiteral("Escoger color"));
    BColore2 = DialogButton(this, "BColore2", QStringLiteral("..."), QStringLiteral("Escoger segundo color"));
    BVisImmagine = DialogButton(this, "BVisImmagine", QStringLiteral("..."), QString::fromUtf8("Escoger imágen"));
    // Without a registered picture dialog the button stays disabled, m_picture stays null and
    // pictureIndex keeps its default.
    BVisImmagine->setEnabled(DialogFactories::Registered(kNewTablePictureDialog));
    CBbordo = new QCheckBox(QStringLiteral("orilla"), this);
    CBbordo->setObjectName("CBbordo");
    Preview = new TInsiemeCornici(this);
    Preview->setObjectName("Preview");
    Preview->SetReadOnly(true);
    Preview->SetNoAutoFocus(true);
    Preview->setFocusPolicy(Qt::NoFocus);
    Preview->SetAnimated(true);
    Preview->setMinimumSize(260, 160);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Filas:"), this), 0, 0);
    grid->addWidget(Erighe, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Columnas:"), this), 1, 0);
    grid->addWidget(Ecolonne, 1, 1);
    grid->addWidget(RBcol, 2, 0);
    grid->addWidget(SColSfondo2, 2, 1);
    grid->addWidget(BcoloreSfondo, 2, 2);
    grid->addWidget(RBimg, 3, 0);
    grid->addWidget(BVisImmagine, 3, 2);
    grid->addWidget(SColSfondo1, 4, 1);
    grid->addWidget(BColore2, 4, 2);
    grid->addWidget(CBbordo, 5, 0, 1, 3);
    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addWidget(ListBox1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(Preview, 1);
    auto* buttons = OkCancelRow(this, BOk, BAnnulla);
    buttons->insertWidget(0, new QLabel(QString::fromUtf8("Se puede hacer más cambios en el editor."), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // The two spin boxes are not connected: the sample stays 3 x 3 whatever they hold.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { Changed(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BOkClick(); });
    connect(CBbordo, &QCheckBox::toggled, this, [this] { Changed(); });
    // The two radio buttons exclude each other, so this one signal reports a switch in either
    // direction.
    connect(RBcol, &QRadioButton::toggled, this, [this] { Changed(); });
    connect(BcoloreSfondo, &QPushButton::clicked, this, [this] { BcoloreSfondoClick(); });
    connect(BColore2, &QPushButton::clicked, this, [this] { BColore2Click(); });
    connect(BVisImmagine, &QPushButton::clicked, this, [this] { BVisImmagineClick(); });
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    // Cancel ends with 2, OK with 1, and Escape with 0 through QDialog::reject().
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });

    new TFormPlacement(this, "TFnewTab");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
}

// Preview is a child widget and outlives the member m_previewBook, so it must be unlinked here,
// before the book is destroyed.
TFnewTab::~TFnewTab()
{
    Preview->ClearView();
    Preview->SetLinkedNXHset(nullptr);
}

TNXHset* TFnewTab::Book() const { return m_editor ? m_editor->LinkedNXHset() : nullptr; }

TNXHoggetto* TFnewTab::ChosenPicture() const { return m_picture; }

// pictureIndex is left to the callers, since the same picture has one index in the preview book
// and another in the editor's.
NewTable::TChoice TFnewTab::Choice() const
{
    NewTable::TChoice c;
    c.rows = Erighe->Value();
    c.columns = Ecolonne->Value();
    c.layout = ListBox1->currentRow();
    c.border = CBbordo->isChecked();
    c.mainColor = m_mainColor;
    c.secondColor = m_secondColor;
    return NewTable::Clamped(c);
}

void TFnewTab::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; the preview is still linked then.
    if (event->spontaneous())
        return;
    Preview->SetLinkedNXHset(m_previewBook.get());
    m_previewValid = false;
    BuildPreview();
    m_front->Start();
}

void TFnewTab::Changed()
{
    m_previewValid = false;
    BuildPreview();
}

void TFnewTab::BuildPreview()
{
    if (m_previewValid || !isVisible())
        return;
    // Set before the work, because processEvents() below can run Changed(), which clears the flag
    // again and rebuilds from within.
    m_previewValid = true;
    // The view lets go of its page before NewBook() restarts the book that the page came from.
    Preview->ClearView();
    m_previewBook->NewBook();
    NewTable::TChoice c = Choice();
    // The markup has nine cells, so the sample ignores the chosen size.
    c.rows = 3;
    c.columns = 3;
    if (m_picture && RBimg->isChecked()) {
        // The picture does not belong to the preview book, so a copy is imported and the copy's
        // index is used.
        TNXHset::TImportResult copy = m_previewBook->ImportImage(*m_picture);
        if (copy.made)
            copy.made.release()->Register();
        if (TNXHoggetto* image = copy.get())
            c.pictureIndex = image->Index();
    }
    std::unique_ptr<TNXHoggetto> table = NewTable::MakeTable(*m_previewBook, c);
    table->Register(0);
    // Once registered the table is the book's; otherwise the unique_ptr still deletes it.
    if (table->Registered())
        (void)table.release();
    TNXHoggetto* page = m_previewBook->NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>(NewTablePreviewMarkup()));
    Preview->SetMainPageNumber(page->Index());
    QApplication::processEvents();
    ListBox1->setFocus();
}

// The early return matters: for the same unregistered picture, ForgetPicture() would delete the
// object about to be stored.
void TFnewTab::SetPicture(TNXHoggetto* picture)
{
    if (picture == m_picture)
        return;
    ForgetPicture();
    m_picture = picture;
    if (picture && !picture->Registered())
        m_ownedPicture.reset(picture);
}

void TFnewTab::ForgetPicture()
{
    m_picture = nullptr;
    m_ownedPicture.reset();
}

void TFnewTab::BcoloreSfondoClick()
{
    if (!ChooseBookColor(this, m_mainColor))
        return;
    ShowColorSwatch(SColSfondo2, m_mainColor);
    // Picking a colour also leaves picture mode. Changed() is still called, as setChecked() emits
    // nothing when the button was already on.
    RBcol->setChecked(true);
    Changed();
}

void TFnewTab::BColore2Click()
{
    if (!ChooseBookColor(this, m_secondColor))
        return;
    ShowColorSwatch(SColSfondo1, m_secondColor);
    Changed();
}

void TFnewTab::BVisImmagineClick()
{
    std::unique_ptr<QDialog> pictures = DialogFactories::Create(kNewTablePictureDialog, this, m_editor);
    if (pictures) {
        pictures->setProperty("Mode", 0);
        if (pictures->exec() == QDialog::Accepted)
            if (auto* chosen = static_cast<TNXHoggetto*>(pictures->property("ChosenObject").value<void*>()))
                SetPicture(chosen);
    }
    // Reached after a cancelled picture dialog as well; an earlier picture then stays in use.
    RBimg->setChecked(true);
    Changed();
}

void TFnewTab::BOkClick()
{
    TNXHset* book = Book();
    if (!book)
        return;
    NewTable::TChoice c = Choice();
    // The picture is the book's only when the table shows it.
    if (m_picture && RBimg->isChecked() && c.layout >= 1) {
        // With layout 0 this block is skipped, and done() deletes a picture that was never
        // registered.
        m_picture->Register();
        if (m_picture->Registered()) {
            (void)m_ownedPicture.release();
            // Read after registration, which is what gives the picture its place in the book.
            c.pictureIndex = m_picture->Index();
        }
    }
    // Shows the clamped numbers, so that the controls agree with the table made.
    Erighe->SetValue(c.rows);
    Ecolonne->SetValue(c.columns);
    std::unique_ptr<TNXHoggetto> table = NewTable::MakeTable(*book, c);
    setProperty("NewTable", QVariant::fromValue(static_cast<void*>(table.release())));
    done(1);
}

// Runs for OK, Cancel and Escape alike. The preview link removed here is made again by the next
// showEvent().
void TFnewTab::done(int result)
{
    m_front->Stop();
    Preview->ClearView();
    Preview->SetLinkedNXHset(nullptr);
    ForgetPicture();
    QDialog::done(result);
}
