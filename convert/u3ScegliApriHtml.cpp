/*
 * Asks what to do with an HTML page about to be opened and leaves the answer as a number in
 * Choice. SourceBook decides the form: while it is empty the first radio group is shown and gives
 * 0 to 2, otherwise the second is shown and gives 3 to 6. SourceBook and OnFindBook have to be set
 * before Execute, since FormShow reads them to arrange the controls. The search button can replace
 * SourceBook while the dialog is open, and the OK button checks again that the book exists. Choice
 * is meaningful only when the dialog was accepted.
 */
#include "convert/u3ScegliApriHtml.h"

#include "foundation/uFrontTimer.h"
#include "foundation/uMsgDir.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The literals hold accented letters, so they are read as UTF-8.
QString Q(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// One runner serves all dialogs of this class; while it is empty, Execute shows the real dialog.
std::function<int(TFScegliApriHtml&)>& Runner()
{
    static std::function<int(TFScegliApriHtml&)> runner;
    return runner;
}

// A directory of that name does not count as a book.
bool FileExists(const std::string& file) { return !file.empty() && QFileInfo(Q(file)).isFile(); }

} // namespace

// --- radio group ---------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& caption, const std::vector<QString>& items, QWidget* parent)
    : QWidget(parent), m_box(new QGroupBox(caption, this)), m_group(new QButtonGroup(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_box);
    auto* inner = new QVBoxLayout(m_box);
    // Explicit ids from 0 make an id equal to the item's position. Left to itself, QButtonGroup
    // would hand out negative ids and ItemIndex would be useless as an index.
    int id = 0;
    for (const QString& item : items) {
        auto* button = new QRadioButton(item, m_box);
        m_group->addButton(button, id++);
        inner->addWidget(button);
    }
    // Starts with the first item selected; with an empty list nothing is checked.
    SetItemIndex(0);
}

// Gives -1 when no button is checked, which Button1Click has to allow for.
int TRadioGroup::ItemIndex() const { return m_group->checkedId(); }

// An index without a button is ignored and the selection stays. The group is exclusive, so
// checking one button clears the previous one.
void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = m_group->button(index))
        b->setChecked(true);
}

// The cast holds because the constructor adds only QRadioButton objects; an unknown index gives
// null.
QRadioButton* TRadioGroup::Item(int index) const { return static_cast<QRadioButton*>(m_group->button(index)); }

// --- the dialog ----------------------------------------------------------------------

TFScegliApriHtml::TFScegliApriHtml(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FScegliApriHtml"));
    setWindowTitle(QStringLiteral("Abrir"));
    // The order of the items fixes the meaning of Choice, here 0 to 2. Inserting or moving one
    // changes what the caller receives.
    RGkind = new TRadioGroup(Q("Usted quiere:"),
                             {Q("insertar página en el hipertexto corriente (page import)"),
                              Q("abrir nuevo hipertexto con esta página como la primera página"),
                              Q("edita un conjunto de páginas (hipertext) con esta página como la inicial")},
                             this);
    RGkind->setObjectName(QStringLiteral("RGkind"));
    // These four items become Choice 3 to 6, and Button1Click treats the first two specially
    // because they work on the book itself.
    RGaeh = new TRadioGroup(Q("Usted quiere:"),
                            {Q("editar esta página en su propio hipertexto (formato nativo)"),
                             Q("abrir una copia del hipertexto que contiene la página"),
                             Q("abrir un hipertexto nuevo con la página copiado como la primera página"),
                             Q("insertar copia de la página en el hipertexto corriente")},
                            this);
    RGaeh->setObjectName(QStringLiteral("RGaeh"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label2 = new QLabel(Q("(Pérdidas de formato, si las hay, se pueden corregir en el editor)"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Button1 = new QPushButton(Q("&Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(Q("&Cancelar"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    BCerca = new QPushButton(Q("Buscar..."), this);
    BCerca->setObjectName(QStringLiteral("BCerca"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(RGkind);
    layout->addWidget(RGaeh);
    layout->addWidget(Label2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BCerca);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Cancelling leaves Choice as it was, so the caller must look at the result first.
    connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
    connect(BCerca, &QPushButton::clicked, this, [this] { BCercaClick(); });
}

void TFScegliApriHtml::SetRunner(std::function<int(TFScegliApriHtml&)> runner) { Runner() = std::move(runner); }

int TFScegliApriHtml::Execute()
{
    if (Runner()) {
        // A runner gets no show event, so the controls are arranged by hand before it takes over.
        FormShow();
        return Runner()(*this);
    }
    return exec();
}

// FormShow runs at each show event and works everything out from SourceBook again; the radio
// selections are not reset.
void TFScegliApriHtml::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
    // Once, a moment after showing, the dialog comes to the front (while it
    // is still shown, and not over a window it opened meanwhile).
    QTimer::singleShot(600, this, [this] {
        if (isVisible())
            BringForward(*this);
    });
}

void TFScegliApriHtml::FormShow()
{
    const bool fromBook = !SourceBook.empty();
    RGkind->setVisible(!fromBook);
    RGaeh->setVisible(fromBook);
    Label1->setVisible(fromBook);
    // Hidden first, because ShowSourceBook below may show it again when the book is missing.
    BCerca->setVisible(false);
    // Without a search callback the button can still appear, but greyed out.
    BCerca->setEnabled(static_cast<bool>(OnFindBook));
    if (fromBook)
        ShowSourceBook();
    // A failure to set the focus is of no consequence.
    (fromBook ? RGaeh : RGkind)->setFocus();
}

// The label names the book it will use, with the search button while the
// book is not there.
void TFScegliApriHtml::ShowSourceBook()
{
    const QString quoted = QLatin1Char('"') + Q(SourceBook) + QLatin1Char('"');
    // Looked up on each call, so the text follows a book that was found or has gone since.
    const bool there = FileExists(SourceBook);
    if (there) {
        Label1->setText(Q("Esta página HTML viene del hipertexto  ") + quoted +
                        Q(": Tomescribe utilizará la página en su formato nativo, o sea, se formará la página del "
                          "hipertexto."));
    } else {
        Label1->setText(Q("Esta página HTML viene del hipertexto ") + quoted +
                        Q(". Tomescribe no la encuentra. Oprima Search (Búsqueda). Si no realiza la búsqueda, el "
                          "HTML se editará, y se perderá el formato de la página."));
    }
    BCerca->setVisible(!there);
}

void TFScegliApriHtml::Button1Click()
{
    // Tests isHidden rather than isVisible: under a runner the dialog itself is not on screen, and
    // isVisible would be false for both groups.
    if (!RGkind->isHidden()) {
        // A group with nothing checked reports -1, which is taken as the first item.
        Choice = static_cast<uint8_t>(std::max(0, RGkind->ItemIndex()));
    } else {
        // The offset keeps the two groups apart: the second item of this group has index 1 and
        // becomes 4.
        Choice = static_cast<uint8_t>(std::max(0, RGaeh->ItemIndex()) + 3);
        // Only 3 and 4 need the book, so 5 and 6 go through without a question. An answer other
        // than yes keeps the dialog open, and the next OK sets Choice afresh.
        if (!FileExists(SourceBook) && (Choice == 3 || Choice == 4)
            && AskYesNo("El Tomescribe hipertexto que pertenece a la página seleccionada no se encontró. Seleccione "
                        "\"No\", luego \"Busca\", para buscar el hipertexto. Seleccione \"Si\" para importar el "
                        "hipertexto del HTML.")
                   != idYes)
            return; // the dialog stays, so that the book can be searched
    }
    done(QDialog::Accepted);
}

void TFScegliApriHtml::BCercaClick()
{
    // The button is disabled without a callback, but a direct call can still get here, and calling
    // an empty std::function throws.
    if (!OnFindBook)
        return;
    // The callback works on a copy, so a search that fails cannot alter SourceBook.
    std::string found = SourceBook;
    if (OnFindBook(found)) {
        SourceBook = found;
        // Renews the label and hides the button if the new file exists; otherwise it stays for
        // another try.
        ShowSourceBook();
    }
}
