/*
 * Edits the layout record of one table and the background words of its cells; a second, smaller
 * dialog asks where and how many rows or columns to add. The caller passes the table, its object
 * and the cell as dynamic properties. The first show copies the record into the controls, the
 * pickers change only the dialog's own state, and OK writes the values back and has the table lay
 * itself out again. Each background picture has a plain pointer for what is shown and an owning
 * pointer for a picture not yet registered. The m_suppress counter separates changes made by code
 * from those made by the user.
 */
#include "dialogs/u3tabelleF.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHpictureDisplay.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uColorChoice.h"
#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "dialogs/uTableCellTargets.h"
#include "dialogs/uWrapperPanel.h"
#include "foundation/KoSpin.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uHelpKey.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHvisu_table.h"
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kTablePictureDialog = "TFimmagini";
// Marks a background word as a picture: the picture's index is ORed in, so index 5 becomes
// 0x3000005. Colours are masked to 0xFFFFFF and stay below the mark. An index must be below
// 0x1000000 to survive the OR unchanged.
constexpr int32_t kTablePictureWord = 0x3000000;

// The swatch shares its place in the form with a picture display of the same size; ShowBackground
// leaves at most one of the two visible.
QFrame* TableSwatch(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFixedSize(40, 40);
    return f;
}

TNXHpictureDisplay* TableDisplay(QWidget* parent, const char* name)
{
    auto* d = new TNXHpictureDisplay(parent);
    d->setObjectName(name);
    d->setFixedSize(40, 40);
    d->SetShowAsSfondo(true);
    return d;
}

// The order of the entries is a code used throughout the dialog: TableBackgroundIndex,
// ShowBackground and the switches in BOkClick rely on 0, 1 and 2 in this order.
TRadioGroup* TableBackgroundGroup(QWidget* parent, const char* name)
{
    auto* g = new TRadioGroup(QStringLiteral("Fondo:"),
                              {QStringLiteral("Transparente"), QString::fromUtf8("Imágen"), QStringLiteral("Color")},
                              parent);
    g->setObjectName(name);
    return g;
}

// 0 transparent, 1 picture, 2 colour, as a box shows its background.
int TableBackgroundIndex(const TNXHbox& box)
{
    // Transparency is tested first, so a transparent box that still has a picture counts as 0.
    if (box.Transparent())
        return 0;
    return box.BackPicture() ? 1 : 2;
}

// Passing no picture empties the display, which also drops its hold on a picture about to be
// deleted.
void TableShowPicture(TNXHpictureDisplay* display, TNXHoggetto* picture)
{
    display->SetPicture(picture ? picture->GetPicture() : nullptr);
}

} // namespace

TFtabelle::TFtabelle(QWidget* parent, TInsiemeCornici* editor) : QDialog(parent), m_editor(editor)
{
    setObjectName("Ftabelle");
    setWindowTitle(QStringLiteral("Propiedades de la tabla"));
    BuildForm();
    new TFormPlacement(this, "TFtabelle");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
}

TFtabelle::~TFtabelle() = default;

// Creates the controls first and connects them at the end, so setting them up sets off none of the
// handlers below. The editor may be null; Fill later gives the HTML panel the set that owns the
// table object.
void TFtabelle::BuildForm()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TSTabella = new QWidget;
    TSTabella->setObjectName("TSTabella");
    TSCella = new QWidget;
    TSCella->setObjectName("TSCella");
    TSHtml = new QWidget;
    TSHtml->setObjectName("TSHtml");
    PageControl1->addTab(TSTabella, QStringLiteral("Tabla"));
    PageControl1->addTab(TSCella, QStringLiteral("Celda, fila, columna"));
    PageControl1->addTab(TSHtml, QStringLiteral("Html"));
    // The table's HTML parameters are carried, not edited.
    PageControl1->setTabVisible(2, false);

    Ewidth = DialogSpin(TSTabella, "Ewidth", 0, 10000, 0);
    cbPercent = new QCheckBox(QStringLiteral("Porciento"), TSTabella);
    cbPercent->setObjectName("cbPercent");
    EcellPadd = DialogSpin(TSTabella, "EcellPadd", 0, 10000, 0);
    EcellSpace = DialogSpin(TSTabella, "EcellSpace", 0, 10000, 0);
    Ebordo = DialogSpin(TSTabella, "Ebordo", 0, 10000, 0);
    CBbordo = new QCheckBox(QStringLiteral("Borde"), TSTabella);
    CBbordo->setObjectName("CBbordo");
    RGsfondo = TableBackgroundGroup(TSTabella, "RGsfondo");
    BcoloreSfondo = DialogButton(TSTabella, "BcoloreSfondo", QStringLiteral("..."), QStringLiteral("Color de fondo"));
    BVisImmagine = DialogButton(TSTabella, "BVisImmagine", QStringLiteral("..."), QString::fromUtf8("Imágen de fondo"));
    SColSfondo = TableSwatch(TSTabella, "SColSfondo");
    DisplaySf = TableDisplay(TSTabella, "DisplaySf");
    auto* t = new QGridLayout(TSTabella);
    t->addWidget(new QLabel(QString::fromUtf8("tamaño X:"), TSTabella), 0, 0);
    t->addWidget(Ewidth, 0, 1);
    t->addWidget(cbPercent, 0, 2);
    t->addWidget(new QLabel(QStringLiteral("Borde Interno:"), TSTabella), 1, 0);
    t->addWidget(EcellPadd, 1, 1);
    t->addWidget(new QLabel(QStringLiteral("Espacio de la celda:"), TSTabella), 2, 0);
    t->addWidget(EcellSpace, 2, 1);
    t->addWidget(CBbordo, 3, 0);
    t->addWidget(Ebordo, 3, 1);
    t->addWidget(RGsfondo, 4, 0, 3, 1);
    t->addWidget(BVisImmagine, 4, 1);
    t->addWidget(BcoloreSfondo, 5, 1);
    t->addWidget(SColSfondo, 4, 2);
    t->addWidget(DisplaySf, 5, 2);

    RGdim = new TRadioGroup(QString::fromUtf8("Tamañ de  la coliumna:"),
                            {QStringLiteral("porciento"), QStringLiteral("fijo"), QStringLiteral("libre")}, TSCella);
    RGdim->setObjectName("RGdim");
    EsizeCol = DialogSpin(TSCella, "EsizeCol", 0, 10000, 0);
    RGsfondoC = TableBackgroundGroup(TSCella, "RGsfondoC");
    BColoreSfondoC = DialogButton(TSCella, "BColoreSfondoC", QStringLiteral("..."), QStringLiteral("Color de fondo"));
    BVisImgCas = DialogButton(TSCella, "BVisImgCas", QStringLiteral("..."), QString::fromUtf8("Imágen de fondo"));
    SColSfondoC = TableSwatch(TSCella, "SColSfondoC");
    DisplaySfC = TableDisplay(TSCella, "DisplaySfC");
    std::vector<QString> applyTexts;
    // The group's index goes straight to TableCells::Targets and is compared with
    // TableCells::NotApplied and Cell, so the texts must keep the order of those constants.
    for (const char* text : TableCells::ApplyTexts())
        applyTexts.push_back(QString::fromUtf8(text));
    RGapplica = new TRadioGroup(QStringLiteral("Aplicar a:"), applyTexts, TSCella);
    RGapplica->setObjectName("RGapplica");
    auto* c = new QGridLayout(TSCella);
    c->addWidget(RGdim, 0, 0);
    c->addWidget(EsizeCol, 0, 1);
    c->addWidget(RGsfondoC, 1, 0, 2, 1);
    c->addWidget(BVisImgCas, 1, 1);
    c->addWidget(BColoreSfondoC, 2, 1);
    c->addWidget(SColSfondoC, 1, 2);
    c->addWidget(DisplaySfC, 2, 2);
    c->addWidget(RGapplica, 0, 3, 3, 1);

    WrapperPanel1 = new TWrapperPanel(TSHtml);
    WrapperPanel1->setObjectName("WrapperPanel1");
    WrapperPanel1->SetMask("*.tab_txt;");
    WrapperPanel1->SetMainNXHset(m_editor ? m_editor->LinkedNXHset() : nullptr);
    WrapperPanel1->SetDescription(
        QString::fromUtf8("Se puede insertar los Parámetros HTML.Serán insertados en <TABLE> marca, sin verificación."));
    auto* h = new QVBoxLayout(TSHtml);
    h->addWidget(WrapperPanel1);

    auto* buttons = OkCancelRow(this, BOk, BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    // Cancel ends with 2, while Esc goes through reject() and ends with 0. Callers should
    // therefore test for 1, the value OK gives, and not for one particular value of refusal.
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
    connect(BVisImmagine, &QPushButton::clicked, this, [this] { BVisImmagineClick(); });
    connect(BcoloreSfondo, &QPushButton::clicked, this, [this] { BcoloreSfondoClick(); });
    connect(BVisImgCas, &QPushButton::clicked, this, [this] { BVisImgCasClick(); });
    connect(BColoreSfondoC, &QPushButton::clicked, this, [this] { BColoreSfondoCClick(); });
    // Clearing the box by hand zeroes the width; ticking it leaves the width as it is.
    connect(CBbordo, &QCheckBox::toggled, this, [this](bool on) {
        if (!on && m_suppress == 0)
            Ebordo->SetValue(0);
    });
    // The box follows the typed width: 3 ticks it, 0 clears it. The counter is raised meanwhile,
    // because clearing the box would otherwise make the handler above write 0 into the field the
    // user is still typing in.
    connect(Ebordo, &QLineEdit::textChanged, this, [this] {
        if (m_suppress == 0) {
            ++m_suppress;
            CBbordo->setChecked(Ebordo->Value() != 0);
            --m_suppress;
        }
    });
    // Without a registered picture dialog both buttons are disabled. The radio handlers below test
    // the same enabled state, so choosing the picture entry then opens nothing.
    const bool pictures = DialogFactories::Registered(kTablePictureDialog);
    BVisImmagine->setEnabled(pictures);
    BVisImgCas->setEnabled(pictures);
    for (int i = 0; i < 3; ++i) {
        // A change of choice toggles two buttons, one off and one on; only the one going on is
        // handled. The picture chooser opens only for a user's choice, since Fill and the click
        // handlers raise m_suppress before they set the index.
        connect(RGsfondo->Item(i), &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on)
                return;
            ShowBackground(RGsfondo, SColSfondo, DisplaySf, m_tablePicture);
            if (i == 1 && m_suppress == 0 && BVisImmagine->isEnabled())
                BVisImmagineClick();
        });
        connect(RGsfondoC->Item(i), &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on)
                return;
            ShowBackground(RGsfondoC, SColSfondoC, DisplaySfC, m_cellPicture);
            if (m_suppress == 0) {
                // Done before the chooser opens, so the choice of cells to apply to stays made
                // even if the chooser is cancelled.
                CellChoiceMade();
                if (i == 1 && BVisImgCas->isEnabled())
                    BVisImgCasClick();
            }
        });
    }
}

// Tries both property names and then the table itself. A void* carries no type, so the caller must
// have stored exactly a TNXHoggetto pointer. The properties are read anew at each call and must
// stay valid until the dialog has closed.
TNXHoggetto* TFtabelle::Object() const
{
    for (const char* name : {"Object", "TableObject"})
        if (auto* object = static_cast<TNXHoggetto*>(property(name).value<void*>()))
            return object;
    if (TMyyTable* table = Table())
        return table->TableObject();
    return nullptr;
}

TMyyTable* TFtabelle::Table() const { return qobject_cast<TMyyTable*>(property("Table").value<QObject*>()); }

TNXHbox* TFtabelle::CellBox() const { return qobject_cast<TNXHbox*>(property("Cell").value<QObject*>()); }

void TFtabelle::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimized window.
    // Filling again on those, or on a second show, would overwrite what the user has entered.
    if (event->spontaneous() || m_filled)
        return;
    m_filled = true;
    if (!Fill()) {
        // Without a table there is nothing to show.
        ShowError("OggettoTabella NIL");
        // Closing waits for the event loop, so that the dialog is not ended in the middle of its
        // own show event.
        QTimer::singleShot(0, this, [this] { done(2); });
        return;
    }
    m_front->Start();
}

// Copies the record and the table's and cell's current backgrounds into the controls with
// m_suppress raised. Returns false, with the counter lowered again, when there is no table object.
bool TFtabelle::Fill()
{
    ++m_suppress;
    PageControl1->setCurrentIndex(0);
    TNXHoggetto* object = Object();
    if (!object) {
        --m_suppress;
        return false;
    }
    TNXHbox* cell = CellBox();
    TMyyTable* table = Table();
    PageControl1->setTabVisible(1, cell != nullptr);
    // The parameters are shown as the text they are; nothing in them runs.
    WrapperPanel1->SetMainNXHset(object->Owner());
    WrapperPanel1->LoadFromStream(object->AttrStream());

    const TObjectRecord& r = object->Rec();
    // Only a cell found in the table gives a valid m_row and m_col. Otherwise both become -1, and
    // BOkClick then leaves column sizes and cell backgrounds alone.
    if (cell && table && table->FindCell(cell, m_row, m_col)) {
        m_cellColor = cell->BackColor() & 0xFFFFFFu;
        m_cellPicture = cell->BackPicture();
        // Per-column data lies in arrays inside the record: one byte for the kind, two for the
        // size. Column 3 has its kind at offset +3 and its size at +6. A kind outside 0 to 2 is
        // clamped to fit the radio group.
        RGdim->SetItemIndex(std::clamp<int>(r.ByteAt(RecTable::ColumnKinds.offset + m_col), 0, 2));
        EsizeCol->SetValue(r.Int16At(RecTable::ColumnSizes + 2 * m_col));
        RGsfondoC->SetItemIndex(TableBackgroundIndex(*cell));
    } else {
        m_row = m_col = -1;
    }
    if (table) {
        m_tableColor = table->BackColor() & 0xFFFFFFu;
        m_tablePicture = table->BackPicture();
        RGsfondo->SetItemIndex(TableBackgroundIndex(*table));
    } else {
        const int32_t word = r.Get(RecTable::Background);
        // Without a table control the stored word is decoded directly: 0x00FF8040 is a colour,
        // 0x3000005 a picture, and a negative word or one from 0x2000000 to 0x2FFFFFF shows as
        // transparent.
        RGsfondo->SetItemIndex(word >= 0 && word < 0x2000000 ? 2 : word >= kTablePictureWord ? 1 : 0);
        if (word >= 0 && word < 0x2000000)
            m_tableColor = static_cast<uint32_t>(word);
    }
    ShowColorSwatch(SColSfondo, m_tableColor);
    ShowColorSwatch(SColSfondoC, m_cellColor);
    EcellPadd->SetValue(r.Get(RecTable::CellPadding));
    EcellSpace->SetValue(r.Get(RecTable::CellSpacing));
    Ebordo->SetValue(r.Get(RecTable::Border));
    CBbordo->setChecked(r.Get(RecTable::Border) != 0);
    cbPercent->setChecked(r.Get(RecTable::WidthInPercent) != 0);
    // One field serves two stored widths; the percent flag tells which of them it shows.
    Ewidth->SetValue(r.Get(RecTable::WidthInPercent) ? r.Get(RecTable::WidthPercent) : r.Get(RecTable::WidthPixels));
    // Needed although the radio handlers do the same: setting an index that is already set toggles
    // nothing, and the previews would stay as built.
    ShowBackground(RGsfondo, SColSfondo, DisplaySf, m_tablePicture);
    ShowBackground(RGsfondoC, SColSfondoC, DisplaySfC, m_cellPicture);
    --m_suppress;
    return true;
}

void TFtabelle::ShowBackground(TRadioGroup* group, QFrame* swatch, TNXHpictureDisplay* display, TNXHoggetto* picture)
{
    const int index = group->ItemIndex();
    swatch->setVisible(index == 2);
    display->setVisible(index == 1);
    TableShowPicture(display, index == 1 ? picture : nullptr);
}

// Choosing a cell background implies that it should be applied, so "not applied" moves on to the
// single cell. A wider target the user has already picked is kept.
void TFtabelle::CellChoiceMade()
{
    if (RGapplica->ItemIndex() == TableCells::NotApplied)
        RGapplica->SetItemIndex(TableCells::Cell);
}

// Runs the picture dialog and stores its choice in shown; on cancel or without a choice both
// references stay untouched and false is returned. An unregistered picture becomes this dialog's
// property through owned, a registered one does not. The previous unregistered picture is deleted
// here, so the caller must refresh the display afterwards.
bool TFtabelle::ChoosePicture(TNXHoggetto*& shown, std::unique_ptr<TNXHoggetto>& owned, int32_t preselect)
{
    std::unique_ptr<QDialog> pictures = DialogFactories::Create(kTablePictureDialog, this, m_editor);
    if (!pictures)
        return false;
    pictures->setProperty("Mode", 0);
    if (preselect >= 0)
        pictures->setProperty("PreselectId", preselect);
    if (pictures->exec() != QDialog::Accepted)
        return false;
    auto* chosen = static_cast<TNXHoggetto*>(pictures->property("ChosenObject").value<void*>());
    if (!chosen)
        return false;
    // Choosing the same picture again must skip the reset: resetting a unique_ptr to the pointer
    // it already holds deletes the object and keeps a dangling pointer.
    if (chosen != shown) {
        owned.reset(chosen->Registered() ? nullptr : chosen);
        shown = chosen;
    }
    return true;
}

void TFtabelle::BVisImmagineClick()
{
    // Only a registered picture is preselected by its id; -1 means that no preselection is passed
    // on.
    const int32_t preselect = m_tablePicture && m_tablePicture->Registered() ? m_tablePicture->GetId() : -1;
    if (!ChoosePicture(m_tablePicture, m_ownedTablePicture, preselect))
        return;
    // The index is set with the counter raised, otherwise the radio handler would open the chooser
    // a second time.
    ++m_suppress;
    RGsfondo->SetItemIndex(1);
    --m_suppress;
    ShowBackground(RGsfondo, SColSfondo, DisplaySf, m_tablePicture);
}

void TFtabelle::BcoloreSfondoClick()
{
    if (!ChooseBookColor(this, m_tableColor))
        return;
    ShowColorSwatch(SColSfondo, m_tableColor);
    ++m_suppress;
    RGsfondo->SetItemIndex(2);
    --m_suppress;
    ShowBackground(RGsfondo, SColSfondo, DisplaySf, m_tablePicture);
}

void TFtabelle::BVisImgCasClick()
{
    if (!ChoosePicture(m_cellPicture, m_ownedCellPicture, -1))
        return;
    ++m_suppress;
    RGsfondoC->SetItemIndex(1);
    --m_suppress;
    // The radio handler skips this step while m_suppress is raised, so it is called here directly.
    CellChoiceMade();
    ShowBackground(RGsfondoC, SColSfondoC, DisplaySfC, m_cellPicture);
}

void TFtabelle::BColoreSfondoCClick()
{
    if (!ChooseBookColor(this, m_cellColor))
        return;
    ShowColorSwatch(SColSfondoC, m_cellColor);
    ++m_suppress;
    RGsfondoC->SetItemIndex(2);
    --m_suppress;
    CellChoiceMade();
    ShowBackground(RGsfondoC, SColSfondoC, DisplaySfC, m_cellPicture);
}

// Gives the background word for a picture, registering it first if necessary. With no picture
// shown it falls back to the colour, so a picture entry left without a choice is stored as a plain
// colour.
int32_t TFtabelle::RegisteredWord(TNXHoggetto*& shown, std::unique_ptr<TNXHoggetto>& owned, uint32_t color)
{
    if (!shown)
        return static_cast<int32_t>(color & 0xFFFFFFu);
    if (!shown->Registered()) {
        shown->Register();
        // Once registered, the picture must outlive the dialog. release() gives up the pointer
        // without deleting it; kept in owned, the picture would be destroyed by done().
        if (shown->Registered())
            (void)owned.release();
    }
    return shown->Index() | kTablePictureWord;
}

// Writes the controls into the record, then updates the table control and closes with 1. Without a
// table object it does nothing and the dialog stays open.
void TFtabelle::BOkClick()
{
    TNXHoggetto* object = Object();
    if (!object)
        return;
    TMyyTable* table = Table();
    // The undo step has to come before the first write, or it would hold values that are already
    // changed.
    if (table)
        table->SaveUndoStep();
    TObjectRecord& r = object->Rec();

    // Changed parameters replace the text after the stream's header;
    // parameters left alone keep the stored bytes as they are.
    if (WrapperPanel1->CodeModified())
        TableCells::SetParameterText(*object, WrapperPanel1->CodeText());

    const int rows = r.Get(RecTable::Rows);
    const int columns = r.Get(RecTable::Columns);
    const bool withCell = m_row >= 0 && m_col >= 0 && m_col < RecTable::MaxColumns;
    if (withCell) {
        // Column kind and size are stored whichever page is in front; no choice (-1) counts as
        // kind 0. The clamp to 10000 keeps the size within 16 bits.
        r.SetByteAt(RecTable::ColumnKinds.offset + m_col, static_cast<uint8_t>(std::max(0, RGdim->ItemIndex())));
        r.SetInt16At(RecTable::ColumnSizes + 2 * m_col, static_cast<int16_t>(std::clamp(EsizeCol->Value(), 0, 10000)));
    }

    bool hadWords = false;
    // There is one background word per cell, addressed by the indices that Targets returns. If the
    // object had none stored, the words just read are written first, so it has a set even when no
    // cell is changed below.
    std::vector<int32_t> words = TableCells::ReadWords(*object, rows, columns, hadWords);
    if (!hadWords)
        TableCells::WriteWords(*object, words);
    if (withCell) {
        int32_t cellWord = TableCells::kTransparentWord;
        switch (RGsfondoC->ItemIndex()) {
        case 1: cellWord = RegisteredWord(m_cellPicture, m_ownedCellPicture, m_cellColor); break;
        case 2:
            cellWord = static_cast<int32_t>(m_cellColor & 0xFFFFFFu);
            m_cellPicture = nullptr;
            m_ownedCellPicture.reset();
            break;
        default: break;
        }
        // The cell background is spread over its targets only when the cell page is in front;
        // pressing OK on the table page leaves the words as they were.
        if (PageControl1->currentWidget() == TSCella) {
            for (int i : TableCells::Targets(rows, columns, m_row, m_col, RGapplica->ItemIndex()))
                words[static_cast<size_t>(i)] = cellWord;
            TableCells::WriteWords(*object, words);
            m_cellPicture = nullptr; // the book's now
        }
    }

    r.Set(RecTable::CellPadding, TableCells::PlainByte(EcellPadd->Value()));
    r.Set(RecTable::CellSpacing, TableCells::PlainByte(EcellSpace->Value()));
    r.Set(RecTable::WidthInPercent, cbPercent->isChecked() ? 1 : 0);
    r.Set(RecTable::Border, CBbordo->isChecked() ? TableCells::PlainByte(Ebordo->Value()) : 0);
    switch (RGsfondo->ItemIndex()) {
    case 1: r.Set(RecTable::Background, RegisteredWord(m_tablePicture, m_ownedTablePicture, m_tableColor)); break;
    case 2: r.Set(RecTable::Background, static_cast<int32_t>(m_tableColor & 0xFFFFFFu)); break;
    default: r.Set(RecTable::Background, TableCells::kTransparentWord); break;
    }
    int width;
    if (cbPercent->isChecked()) {
        r.Set(RecTable::WidthPercent, TableCells::PercentByte(Ewidth->Value()));
        const QWidget* host = table ? table->parentWidget() : nullptr;
        // The percentage is read back from the record, so the layout uses the value actually
        // stored after PercentByte. In a host 800 wide, 50 gives 800 * 50 / 100 = 400; the
        // division drops fractions.
        width = (host ? host->width() : this->width()) * r.Get(RecTable::WidthPercent) / 100;
    } else {
        width = std::clamp(Ewidth->Value(), 0, 10000);
        r.Set(RecTable::WidthPixels, static_cast<int16_t>(width));
    }
    if (table) {
        // The control is updated last, when the record already holds the new values.
        table->LayoutTable(width, true);
        table->ApplyCellBackgrounds();
        table->RefreshInHost();
        table->MarkModified();
    }
    done(1);
}

// Every way of closing passes here, accept() and reject() included. The displays let go of their
// pictures before the owned ones are deleted. A picture registered on OK has already left its
// owning pointer and survives.
void TFtabelle::done(int result)
{
    m_front->Stop();
    DisplaySf->SetPicture(nullptr);
    DisplaySfC->SetPicture(nullptr);
    // A picture chosen and not used goes.
    m_ownedTablePicture.reset();
    m_ownedCellPicture.reset();
    m_tablePicture = m_cellPicture = nullptr;
    QDialog::done(result);
}

// --- adding rows or columns ---------------------------------------------------------------

TFaggInTab::TFaggInTab(QWidget* parent) : QDialog(parent)
{
    InstallHelpKey(this);
    setObjectName("FaggInTab");
    setWindowTitle(QStringLiteral("Agregar filas/columnas"));
    RGtipo = new TRadioGroup(QStringLiteral("Agregar"), {QStringLiteral("Filas"), QStringLiteral("Columnas")}, this);
    RGtipo->setObjectName("RGtipo");
    RGposiz = new TRadioGroup(QString::fromUtf8("Posición"),
                              {QStringLiteral("antes de la celda seleccionada"), QString::fromUtf8("después")}, this);
    RGposiz->setObjectName("RGposiz");
    Enum = DialogSpin(this, "Enum", 1, 20, 1);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QString::fromUtf8("Número:"), this));
    count->addWidget(Enum);
    auto* buttons = OkCancelRow(this, BOk, BAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RGtipo);
    layout->addWidget(RGposiz);
    layout->addLayout(count);
    layout->addLayout(buttons);
    connect(BOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
    new TFormPlacement(this, "TFaggInTab");
    // The callback focuses the chosen entry of the first group, or its first entry when none is
    // chosen and the index is -1.
    m_front = std::make_unique<TFrontTimer>(*this, 600, [this] {
        if (QRadioButton* first = RGtipo->Item(std::max(0, RGtipo->ItemIndex())))
            first->setFocus();
    });
}

TFaggInTab::~TFaggInTab() = default;

// No choice gives -1, which is reported as 0, so callers only ever see a valid kind.
int TFaggInTab::Kind() const { return std::max(0, RGtipo->ItemIndex()); }

int TFaggInTab::Position() const { return std::max(0, RGposiz->ItemIndex()); }

// Clamped again on reading, so callers get 1 to 20 whatever the field holds: 0 becomes 1 and 50
// becomes 20.
int TFaggInTab::Count() const { return std::clamp(Enum->Value(), 1, 20); }

void TFaggInTab::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        m_front->Start();
}

// Stops the timer on every exit, since the buttons, accept() and reject() all end here.
void TFaggInTab::done(int result)
{
    m_front->Stop();
    QDialog::done(result);
}
