/*
 * Shows 224 character codes in a grid of 7 rows by 32 columns and reports the chosen one. Each
 * time the dialog goes from hidden to visible the grid is filled in the current font, so the font
 * has to be set before that. Moving to another cell places a magnifier over it, and OK stores the
 * cell's code in m_chosenChar. The cell sizes and the magnifier's position both come from
 * m_metrics and must stay in step.
 */
#include "dialogs/u3inssymF.h"

#include "dialogs/uDialogControls.h"
#include "dialogs/uDialogText.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <string>

TFInsSym::TFInsSym(QWidget* parent, TNXHset* book) : QDialog(parent), m_book(book)
{
    setObjectName("FInsSym");
    setWindowTitle(QString::fromUtf8("Insertar símbolo"));
    StringGrid1 = new QTableWidget(kRows, kColumns, this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    // Cells as narrow as the fitting makes them (the headers' own minimum
    // would widen them past the grid's edge).
    StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The arrow keys walk the cells; Tab goes on to the buttons.
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->resize(kGridWidth, kGridHeight);
    // An item view receives its mouse events on the viewport, so the filter that hides the
    // magnifier has to sit there.
    StringGrid1->viewport()->installEventFilter(this);
    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedSize(48, 49);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral("background: white"));
    Panel1->hide();
    Button2 = DialogButton(this, "Button2", QStringLiteral("&Ok"));
    Button2->setDefault(true);
    Button1 = DialogButton(this, "Button1", QStringLiteral("&Cancelar"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addLayout(buttons);
    new TFormPlacement(this, "TFInsSym");
    m_front = std::make_unique<TFrontTimer>(*this, 600, [this] { StringGrid1->setFocus(); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { ShowMagnifier(row, column); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button1, &QPushButton::clicked, this, [this] { done(2); });
}

TFInsSym::~TFInsSym() = default;

// Integer division gives whole-pixel cells. For 612 by 170: rows (170 - 4) / 7 - 1 = 22, columns
// (612 - 4) / 32 - 1 = 18, and a grid 32 * 18 + 36 = 612 wide and 7 * 22 + 11 = 165 high.
TFInsSym::TGridMetrics TFInsSym::FitGrid(int width, int height)
{
    TGridMetrics m{};
    m.rowHeight = (height - 4) / kRows - 1;
    m.columnWidth = (width - 4) / kColumns - 1;
    m.gridHeight = kRows * m.rowHeight + 11;
    m.gridWidth = kColumns * m.columnWidth + 36;
    return m;
}

void TFInsSym::FillGrid()
{
    QFont font(m_symbolFont);
    StringGrid1->setFont(font);
    // The cells are fitted to the grid's designed size: by now the dialog's
    // layout has given the grid a size of its own, which would leave most
    // columns out of sight.
    const TGridMetrics m = FitGrid(kGridWidth, kGridHeight);
    m_metrics = m;
    // The pixel FitGrid took off each cell for the grid line is added back, since a Qt section
    // includes its line. The columns then fill 32 * 19 = 608 of 612 pixels and the rows 7 * 23 =
    // 161 of 165.
    for (int r = 0; r < kRows; ++r)
        StringGrid1->setRowHeight(r, m.rowHeight + 1);
    for (int c = 0; c < kColumns; ++c)
        StringGrid1->setColumnWidth(c, m.columnWidth + 1);
    StringGrid1->setFixedSize(m.gridWidth, m.gridHeight);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // The book's code page tells what each byte shows.
            const std::string byte(1, static_cast<char>(CellCode(r, c)));
            // Codes run from 32 in the first cell to 32 + 32 * 6 + 31 = 255 in the last, so each
            // fits in one byte.
            auto* cell = new QTableWidgetItem(BookQs(m_book, byte));
            cell->setTextAlignment(Qt::AlignCenter);
            // The table owns its items and deletes the one it replaces, so filling again at a
            // later show leaves nothing behind.
            StringGrid1->setItem(r, c, cell);
        }
    QFont big(m_symbolFont);
    big.setPixelSize(27);
    Panel1->setFont(big);
}

void TFInsSym::ShowMagnifier(int row, int column)
{
    // Negative indexes mean that there is no current cell.
    if (row < 0 || column < 0)
        return;
    const TGridMetrics& m = m_metrics;
    if (const QTableWidgetItem* cell = StringGrid1->item(row, column))
        Panel1->setText(cell->text());
    // Panel1 is a child of the dialog, so the grid's own position is added. For row 2, column 3
    // the offsets are 3 * 19 - 13 = 44 and 2 * 23 - 9 = 37, which puts the 48 by 49 panel roughly
    // centred over the cell.
    Panel1->move(StringGrid1->x() + column * (m.columnWidth + 1) - 13, StringGrid1->y() + row * (m.rowHeight + 1) - 9);
    Panel1->raise();
    Panel1->show();
}

// The magnifier goes when the mouse button is released; the event is then passed on, so the grid
// still handles the release.
bool TFInsSym::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid1->viewport() && event->type() == QEvent::MouseButtonRelease)
        Panel1->hide();
    return QDialog::eventFilter(watched, event);
}

void TFInsSym::setVisible(bool visible)
{
    // Filled before it is laid out and handed to the window system, so that
    // the window shows at once at the size the grid needs.
    if (visible && !isVisible()) {
        Panel1->hide();
        FillGrid();
        // Signals are held back so that making the first cell current does not bring up the
        // magnifier as the dialog opens.
        StringGrid1->blockSignals(true);
        StringGrid1->setCurrentCell(0, 0);
        StringGrid1->blockSignals(false);
    }
    QDialog::setVisible(visible);
}

void TFInsSym::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_front->Start();
}

void TFInsSym::done(int result)
{
    m_front->Stop();
    // Only result 1 stores a code. After a cancel m_chosenChar keeps its earlier value, which is
    // 32 at first.
    if (result == 1) {
        const int row = StringGrid1->currentRow(), column = StringGrid1->currentColumn();
        // A missing current cell counts as row 0, column 0, so the result stays within 32 to 255.
        m_chosenChar = CellCode(row < 0 ? 0 : row, column < 0 ? 0 : column);
    }
    QDialog::done(result);
}
