/*
 * Shows the program's other open windows in a list and brings one forward, closes one, or closes
 * them all in turn. Each showing refills the list, and every row carries its window in the item's
 * user data, which the button handlers read back. The rows are a snapshot, so a window opened
 * meanwhile appears after the next FormShow.
 */
#include "dialogs/u3finestre.h"

#include "dialogs/uDialogControls.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariant>

namespace {

QWidget* FinestreWindowOf(const QListWidgetItem* item)
{
    return item ? qobject_cast<QWidget*>(item->data(Qt::UserRole).value<QObject*>()) : nullptr;
}

// Tooltips, popups and splash screens are top-level widgets too, but their window type is neither
// Window nor Dialog, so this test keeps them out, along with hidden windows.
bool FinestreIsForm(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && w->isVisible() && (type == Qt::Window || type == Qt::Dialog);
}

} // namespace

TFFinestre::TFFinestre(QWidget* parent, QWidget* mainWindow) : QDialog(parent), m_mainWindow(mainWindow)
{
    setObjectName("FFinestre");
    setWindowTitle(QStringLiteral("Ventanas"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    Bchiudi = DialogButton(this, "Bchiudi", QStringLiteral("C&errar"));
    BMostra = DialogButton(this, "BMostra", QStringLiteral("&Mostrar"));
    BchiudiTutto = DialogButton(this, "BchiudiTutto", QStringLiteral("Cerrar &todo"));
    QHBoxLayout* okRow = OkCancelRow(this, BOk, BAnnulla);
    BOk->setText(QStringLiteral("&Ok"));
    BAnnulla->hide();
    auto* side = new QVBoxLayout;
    side->addWidget(BMostra);
    side->addWidget(Bchiudi);
    side->addWidget(BchiudiTutto);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(ListBox1, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(okRow);
    new TFormPlacement(this, "FFinestre");
    m_front = std::make_unique<TFrontTimer>(*this, 600);

    connect(Bchiudi, &QPushButton::clicked, this, &TFFinestre::BchiudiClick);
    connect(BMostra, &QPushButton::clicked, this, &TFFinestre::BMostraClick);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BMostraClick(); });
    connect(BchiudiTutto, &QPushButton::clicked, this, &TFFinestre::BchiudiTuttoClick);
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

TFFinestre::~TFFinestre() = default;

void TFFinestre::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window system sends show events of its own, for example on restoring from minimized;
    // refilling then would drop the user's selection.
    if (event->spontaneous())
        return;
    FormShow();
    m_front->Start();
}

void TFFinestre::FormShow()
{
    ListBox1->clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w || w == this || w == m_mainWindow || !FinestreIsForm(w))
            continue;
        // Passing the list to the constructor appends the row and makes the list its owner.
        auto* item = new QListWidgetItem(w->windowTitle(), ListBox1);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(w)));
    }
}

QWidget* TFFinestre::EntryWindow(int row) const { return FinestreWindowOf(ListBox1->item(row)); }

void TFFinestre::BchiudiClick()
{
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item)
        return;
    if (QWidget* w = FinestreWindowOf(item))
        w->close();
    delete item;
}

void TFFinestre::BMostraClick()
{
    QWidget* w = FinestreWindowOf(ListBox1->currentItem());
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
    // The dialog comes to the front last, so the chosen window ends up just behind it.
    raise();
    activateWindow();
}

void TFFinestre::BchiudiTuttoClick()
{
    // Deleting row 0 on each pass moves the next row up. With three windows where the second
    // refuses, two rows go, the third stays listed and the dialog remains open.
    while (ListBox1->count() > 0) {
        QListWidgetItem* item = ListBox1->item(0);
        QWidget* w = FinestreWindowOf(item);
        // A window that refuses to close stays; the others wait.
        const bool closed = !w || w->close();
        delete item;
        if (!closed)
            return;
    }
    accept();
}
