/*
 * Lists the toolbars docked in the main window and sets the visibility mode of one or of all
 * listed. Each show rebuilds the list, with a pointer to its toolbar in every entry. Picking an
 * entry loads its mode into the radio group, and clicking a mode writes it straight to the
 * toolbar. The listed toolbars must stay alive while the dialog is in use.
 */
#include "dialogs/u3toolbarF.h"

#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogControls.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "foundation/uTB97ext.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace {

// Gives null for a missing item or one without a toolbar, so callers can pass currentItem() or
// item(row) unchecked.
TKoToolBar97* ToolbarOfItem(const QListWidgetItem* item)
{
    return item ? dynamic_cast<TKoToolBar97*>(item->data(Qt::UserRole).value<QObject*>()) : nullptr;
}

// The toolbars of one dock in their order: by row, then along the row.
std::vector<TKoToolBar97*> ToolbarsDockedAt(QMainWindow& window, Qt::ToolBarArea area)
{
    std::vector<TKoToolBar97*> bars;
    for (QToolBar* docked : window.findChildren<QToolBar*>())
        if (auto* bar = dynamic_cast<TKoToolBar97*>(docked))
            if (window.toolBarArea(bar) == area && !bar->isFloating())
                bars.push_back(bar);
    // Rows run across in the top and bottom docks and down in the side docks, so the sort keys
    // swap. Top bars at (200,0), (0,30) and (0,0) come out as (0,0), (200,0), (0,30).
    const bool across = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    std::stable_sort(bars.begin(), bars.end(), [across](const TKoToolBar97* a, const TKoToolBar97* b) {
        const QPoint pa = a->pos();
        const QPoint pb = b->pos();
        return across ? std::make_pair(pa.y(), pa.x()) < std::make_pair(pb.y(), pb.x())
                      : std::make_pair(pa.x(), pa.y()) < std::make_pair(pb.x(), pb.y());
    });
    return bars;
}

} // namespace

TFtoolbar::TFtoolbar(QWidget* parent, QMainWindow* mainWindow) : QDialog(parent), m_mainWindow(mainWindow)
{
    setObjectName("Ftoolbar");
    setWindowTitle(QStringLiteral("Barras de herramientas"));
    ListaTool = new QListWidget(this);
    ListaTool->setObjectName("ListaTool");
    RGsel = new TRadioGroup(QStringLiteral("Barras de herramientas seleccionada"),
                            {QStringLiteral("Esconder"), QStringLiteral("Mostrar"),
                             QString::fromUtf8("Autom\xC3\xA1tico")},
                            this);
    RGsel->setObjectName("RGsel");
    RGglob = new TRadioGroup(QStringLiteral("Global:"),
                             {QStringLiteral("Esconder todo"), QStringLiteral("Mostrar todo"),
                              QString::fromUtf8("Autom\xC3\xA1tico")},
                             this);
    RGglob->setObjectName("RGglob");
    RGglob->SetItemIndex(2);
    BapplicaGlob = DialogButton(this, "BapplicaGlob", QStringLiteral("Aplicar global"));
    QHBoxLayout* okRow = OkCancelRow(this, BOk, BAnnulla);
    // Modes take effect the moment they are clicked, so there is nothing to cancel.
    BAnnulla->hide();
    auto* side = new QVBoxLayout;
    side->addWidget(RGsel);
    side->addWidget(RGglob);
    side->addWidget(BapplicaGlob);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(ListaTool, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(okRow);
    new TFormPlacement(this, "Ftoolbar");
    m_front = std::make_unique<TFrontTimer>(*this, 600);

    connect(ListaTool, &QListWidget::currentRowChanged, this, [this] { ListaToolClick(); });
    // Uses clicked, not toggled: setting a button from code emits toggled but not clicked, so
    // showing an entry's mode does not write it back to the toolbar.
    for (int i = 0; i < 3; ++i)
        connect(RGsel->Item(i), &QRadioButton::clicked, this, [this] { RGselClick(); });
    connect(BapplicaGlob, &QPushButton::clicked, this, &TFtoolbar::BapplicaGlobClick);
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

TFtoolbar::~TFtoolbar() = default;

void TFtoolbar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
    m_front->Start();
}

void TFtoolbar::FormShow()
{
    // Clearing and filling can change the current row and so call ListaToolClick; the flag keeps
    // the radio group still meanwhile.
    m_filling = true;
    ListaTool->clear();
    if (m_mainWindow)
        for (Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea,
                                     Qt::RightToolBarArea})
            for (TKoToolBar97* bar : ToolbarsDockedAt(*m_mainWindow, area)) {
                // The item adds itself to the list, which owns it and deletes it on clear().
                auto* item = new QListWidgetItem(bar->windowTitle(), ListaTool);
                // Stored as QObject*, the type ToolbarOfItem reads back.
                item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(bar)));
            }
    m_filling = false;
}

TKoToolBar97* TFtoolbar::EntryToolbar(int row) const { return ToolbarOfItem(ListaTool->item(row)); }

void TFtoolbar::ListaToolClick()
{
    if (m_filling)
        return;
    // The radio order must match the values of TVisibleMode, because the index is cast both ways.
    if (TKoToolBar97* bar = ToolbarOfItem(ListaTool->currentItem()))
        RGsel->SetItemIndex(static_cast<int>(bar->VisibleMode()));
}

void TFtoolbar::RGselClick()
{
    TKoToolBar97* bar = ToolbarOfItem(ListaTool->currentItem());
    const int mode = RGsel->ItemIndex();
    if (bar && mode >= 0 && mode <= 2)
        bar->SetVisibleMode(static_cast<TVisibleMode>(mode));
}

void TFtoolbar::BapplicaGlobClick()
{
    const int mode = RGglob->ItemIndex();
    if (mode < 0 || mode > 2)
        return;
    for (int row = 0; row < ListaTool->count(); ++row)
        if (TKoToolBar97* bar = EntryToolbar(row))
            bar->SetVisibleMode(static_cast<TVisibleMode>(mode));
    // The current row has not changed, so no signal comes; the call brings the radio group up to
    // date with the new mode.
    ListaToolClick();
}
