/*
 * Builds two small list dialogs, one to pick an entry and one to show errors, with a shared row of
 * buttons. Callers fill them through the properties before running them, and the pick-one dialog
 * gives its choice back through ItemIndex and SelectedText. The list widget itself holds the data,
 * so there is no second copy to keep in step. Both dialogs start a front timer when shown.
 */
#include "dialogs/u3List.h"

#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Buttons in a QDialog are auto-default unless told otherwise, and a focused one then takes over
// Enter. Turning that off for Cancel keeps Enter on OK.
QPushButton* ListDialogButton(QWidget* parent, const char* name, const char* text, bool isDefault)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setDefault(isDefault);
    b->setAutoDefault(isDefault);
    return b;
}

// Panel3: the buttons at the right of a row.
QWidget* ListDialogButtonPanel(QWidget* parent, QPushButton*& ok, QPushButton*& cancel)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("Panel3"));
    auto* row = new QHBoxLayout(panel);
    row->addStretch();
    // Cancel is created first, so it comes before OK in the tab order as well as in the row. Both
    // pointers are set through the references, which the constructors rely on when they connect
    // the signals.
    cancel = ListDialogButton(panel, "BAnnulla", "&Cancelar", false);
    ok = ListDialogButton(panel, "BOk", "&Ok", true);
    row->addWidget(cancel);
    row->addWidget(ok);
    return panel;
}

} // namespace

// --- pick-one list -------------------------------------------------------------

TFlist::TFlist(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Flist"));
    setWindowTitle(QStringLiteral("Elegir:"));
    auto* layout = new QVBoxLayout(this);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* middle = new QHBoxLayout(Panel4);
    middle->setContentsMargins(0, 0, 0, 0);
    ListBox = new QListWidget(Panel4);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    middle->addWidget(ListBox);
    layout->addWidget(Panel1);
    layout->addWidget(Panel4, 1);
    layout->addWidget(Panel2);
    Panel3 = ListDialogButtonPanel(this, BOk, BAnnulla);
    layout->addWidget(Panel3);
    // The two empty panels are just 4-pixel strips above and below the list.
    Panel1->setFixedHeight(4);
    Panel2->setFixedHeight(4);
    resize(260, 300);
    new TFormPlacement(this, "TFlist");
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { BAnnullaClick(); });
    // A double click on an entry counts as choosing it and pressing OK.
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { BOkClick(); });
}

TFlist::~TFlist() = default;

QStringList TFlist::Items() const
{
    QStringList items;
    for (int i = 0; i < ListBox->count(); ++i)
        items << ListBox->item(i)->text();
    return items;
}

// Clearing also drops the selection, so set the items before the index; an index set on a still
// empty list is out of range and selects nothing.
void TFlist::SetItems(const QStringList& items)
{
    ListBox->clear();
    ListBox->addItems(items);
}

// Qt can have a current item that is not selected, so both are checked; otherwise an entry the
// user never picked could be returned.
int TFlist::ItemIndex() const
{
    const QListWidgetItem* item = ListBox->currentItem();
    return item && item->isSelected() ? ListBox->row(item) : -1;
}

void TFlist::SetItemIndex(int index)
{
    // With three entries 0 to 2 are valid; -1 or 3 removes the selection, and on an empty list
    // every index does.
    if (index < 0 || index >= ListBox->count()) {
        ListBox->setCurrentRow(-1);
        ListBox->clearSelection();
        return;
    }
    ListBox->setCurrentRow(index);
}

QString TFlist::SelectedText() const
{
    // Follows ItemIndex, so the text and the index agree on what counts as selected.
    const int index = ItemIndex();
    return index < 0 ? QString() : ListBox->item(index)->text();
}

void TFlist::BOkClick() { done(QDialog::Accepted); }

void TFlist::BAnnullaClick() { done(QDialog::Rejected); }

void TFlist::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_front->Start();
}

// --- error list ------------------------------------------------------------------

TFlistErr::TFlistErr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FlistErr"));
    setWindowTitle(QStringLiteral("Errores"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Lista de errores:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ListaErr = new QListWidget(this);
    ListaErr->setObjectName(QStringLiteral("ListaErr"));
    layout->addWidget(Label1);
    layout->addWidget(ListaErr, 1);
    Panel3 = ListDialogButtonPanel(this, BOk, BAnnulla);
    layout->addWidget(Panel3);
    resize(420, 260);
    m_front = std::make_unique<TFrontTimer>(*this, 600);
    connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
    connect(BAnnulla, &QPushButton::clicked, this, [this] { BAnnullaClick(); });
}

TFlistErr::~TFlistErr() = default;

QStringList TFlistErr::Errors() const
{
    QStringList errors;
    for (int i = 0; i < ListaErr->count(); ++i)
        errors << ListaErr->item(i)->text();
    return errors;
}

// Replaces the earlier errors instead of adding to them.
void TFlistErr::SetErrors(const QStringList& errors)
{
    ListaErr->clear();
    ListaErr->addItems(errors);
}

void TFlistErr::BOkClick() { done(QDialog::Accepted); }

void TFlistErr::BAnnullaClick() { done(QDialog::Rejected); }

void TFlistErr::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_front->Start();
}

// OK, Cancel and Escape all end in done(), so stopping the timer here covers each way out. It is
// stopped before the dialog closes, so it cannot act on a window that is already hidden.
void TFlistErr::done(int result)
{
    m_front->Stop();
    QDialog::done(result);
}
