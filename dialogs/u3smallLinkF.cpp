/*
 * Builds and runs three small modal dialogs for links and anchors. Each closes with result 1 for
 * OK; the first two give 2 for their cancel button, and callers read the choice through
 * properties. The anchor dialog works on the object put in its "Object" property: showing it loads
 * the record's number and closing with 1 writes it back. The plug-in dialog must be filled before
 * it is shown, and one shared pointer to the open instance lets a nested request refill it instead
 * of stacking a second one.
 */
#include "dialogs/u3smallLinkF.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/uDialogText.h"
#include "foundation/uDialogFactories.h"
#include "foundation/KoSpin.h"
#include "foundation/uFormPlacement.h"
#include "foundation/uFrontTimer.h"
#include "pageview/uLinkPolicy.h"
#include "platform/ProgramKind.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// Auto-default has to be set along with default: buttons in a QDialog start out auto-default, so a
// focused cancel or test button would otherwise take over Enter from OK.
QPushButton* SmallLinkButton(QWidget* parent, const char* name, const char* text, bool isDefault)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    b->setDefault(isDefault);
    b->setAutoDefault(isDefault);
    return b;
}

// The stretch comes first and pushes the buttons to the right edge. The row has no parent yet; the
// caller hands it over with addLayout.
QHBoxLayout* SmallLinkButtons(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

// A function-local static is built on first use, so setting a runner does not depend on the
// start-up order of other source files.
std::function<int(TFlinkPlugin&)>& PluginLinkRunner()
{
    static std::function<int(TFlinkPlugin&)> runner;
    return runner;
}

// QPointer turns null by itself if the dialog is destroyed, so a later call cannot reach a dead
// one.
QPointer<TFlinkPlugin>& OpenPluginDialog()
{
    static QPointer<TFlinkPlugin> dialog;
    return dialog;
}

} // namespace

// --- edit scope -----------------------------------------------------------------

TFeditLink::TFeditLink(QWidget* parent) : QDialog(parent)
{
    setObjectName("FeditLink");
    setWindowTitle(QString::fromUtf8("Edición enlace"));
    RGtipoM = new TRadioGroup(QStringLiteral("Editar:"),
                              {QStringLiteral("esto enlace"),
                               QStringLiteral("esto enlace aparece cada vez en el hipertexto")},
                              this);
    RGtipoM->setObjectName("RGtipoM");
    RGtipoM->SetItemIndex(1);
    Bok = SmallLinkButton(this, "Bok", "&Ok", true);
    Bannulla = SmallLinkButton(this, "Bannulla", "&Cancelar", false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RGtipoM);
    layout->addLayout(SmallLinkButtons({Bok, Bannulla}));
    // Escape or the window's close button ends in QDialog's own result 0, so a caller should test
    // for 1 rather than for "not 2".
    connect(Bok, &QPushButton::clicked, this, [this] { done(1); });
    connect(Bannulla, &QPushButton::clicked, this, [this] { done(2); });
}

int TFeditLink::Scope() const { return RGtipoM->ItemIndex(); }

void TFeditLink::SetScope(int index) { RGtipoM->SetItemIndex(index); }

// --- anchor number ------------------------------------------------------------------

TFancora::TFancora(QWidget* parent) : QDialog(parent)
{
    setObjectName("Fancora");
    setWindowTitle(QStringLiteral("Ancla"));
    Eancora = new TKoSpinEdit(this);
    Eancora->setObjectName("Eancora");
    Eancora->SetMinValue(0);
    Eancora->SetMaxValue(0);
    Eancora->SetValue(0);
    Bok = SmallLinkButton(this, "Bok", "&Ok", true);
    Bcancel = SmallLinkButton(this, "Bcancel", "Ca&ncelar", false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Insertar nuevo valor para el ancla:"), this));
    layout->addWidget(Eancora);
    layout->addLayout(SmallLinkButtons({Bok, Bcancel}));
    new TFormPlacement(this, "TFancora");
    // The timer's action puts the focus in the number box; showEvent starts the timer and done
    // stops it.
    m_front = std::make_unique<TFrontTimer>(*this, 600, [this] { Eancora->setFocus(); });
    connect(Bok, &QPushButton::clicked, this, [this] { done(1); });
    connect(Bcancel, &QPushButton::clicked, this, [this] { done(2); });
}

// Defined here because the header only forward-declares TFrontTimer, and unique_ptr needs the full
// type to delete it.
TFancora::~TFancora() = default;

// Parses the text itself. Empty text or "abc" gives 0, "3000000000" is cut to 2147483647, and a
// number too long even for 64 bits fails to parse and so also gives 0.
int TFancora::Number() const
{
    bool ok = false;
    const qlonglong v = Eancora->text().trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    return static_cast<int>(std::clamp<qlonglong>(v, INT32_MIN, INT32_MAX));
}

void TFancora::SetNumber(int number) { Eancora->setText(QString::number(number)); }

TNXHoggetto* TFancora::AnchorObject() const
{
    // "Object" is a dynamic property holding a void*. When it was not set, the empty variant
    // yields null; when set, it must have been stored from a TNXHoggetto*, as the cast checks
    // nothing.
    auto* object = static_cast<TNXHoggetto*>(property("Object").value<void*>());
    if (object && object->Type() == T(TOggettiHel::shortObj) && object->Subtype() == 14)
        return object;
    return nullptr;
}

void TFancora::showEvent(QShowEvent* event)
{
    // With a valid anchor, the record's number replaces whatever was put in "Eancora" before
    // showing; without one, that earlier number stays.
    if (TNXHoggetto* anchor = AnchorObject())
        SetNumber(anchor->Rec().Get(RecMarker::Reference));
    QDialog::showEvent(event);
    m_front->Start();
}

// OK, cancel and Escape all pass through here, so the timer is stopped on each way out. The record
// is written before QDialog::done, so code reacting to the close already sees the new number.
void TFancora::done(int result)
{
    m_front->Stop();
    if (result == 1)
        if (TNXHoggetto* anchor = AnchorObject())
            anchor->Rec().Set(RecMarker::Reference, Number());
    QDialog::done(result);
}

// --- plug-in links ------------------------------------------------------------------

TFlinkPlugin::TFlinkPlugin(QWidget* parent) : QDialog(parent)
{
    setObjectName("FlinkPlugin");
    setWindowTitle(QStringLiteral("Plugin del enlace..."));
    LpluginName = new QLabel(this);
    LpluginName->setObjectName("LpluginName");
    Llink = new QLabel(this);
    Llink->setObjectName("Llink");
    for (QLabel* l : {LpluginName, Llink}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    SpeedButton1 = SmallLinkButton(this, "SpeedButton1", "Test!", false);
    Bok = SmallLinkButton(this, "Bok", "&Ok", true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("El funcionamiento de este enlace depende del plugin:"), this));
    layout->addWidget(LpluginName);
    layout->addWidget(new QLabel(QStringLiteral("Link:"), this));
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(Llink, 1);
    linkRow->addWidget(SpeedButton1);
    layout->addLayout(linkRow);
    layout->addLayout(SmallLinkButtons({Bok}));
    new TFormPlacement(this, "TFlinkPlugin");
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(Bok, &QPushButton::clicked, this, [this] { done(1); });
}

// Keeps the link text and book folder in the dialog for the test button, so each refill switches
// the test to the new link.
bool TFlinkPlugin::Fill(TNXHoggetto* link)
{
    if (!link || !link->HasData())
        return false;
    TNXHset* book = link->Owner();
    m_bookFolder = book ? BookFolderOf(*book) : std::string();
    const TPluginLinkData data = TPluginLinkData::Parse(SpecialLinkData(*link));
    LpluginName->setText(BookQs(book, data.PluginId));
    m_linkText = data.LinkText();
    if (platform::programKind() == platform::ProgramKind::Reading) {
        // The reader opens the link text at once and shows nothing.
        if (!m_linkText.empty())
            CarryOut(DecidePlainLink(m_linkText, m_bookFolder));
        return false;
    }
    Llink->setText(BookQs(book, m_linkText));
    return true;
}

void TFlinkPlugin::SpeedButton1Click()
{
    // Addresses from a book go through the link policy, which asks first
    // for anything but web and mail addresses.
    if (!m_linkText.empty())
        CarryOut(DecidePlainLink(m_linkText, m_bookFolder));
}

void SetPluginLinkRunner(std::function<int(TFlinkPlugin&)> runner) { PluginLinkRunner() = std::move(runner); }

// The first call blocks in the dialog's event loop; a call arriving meanwhile only refills and
// raises that dialog, then returns at once.
void ShowPluginLink(TNXHoggetto* link, QWidget* parent)
{
    if (TFlinkPlugin* open = OpenPluginDialog()) {
        try {
            if (!open->Fill(link))
                return;
            open->show();
            open->raise();
            return;
        } catch (...) {
            // If refilling throws, the open dialog is forgotten and the code goes on to build a
            // new one, where a second failure reaches the caller.
            OpenPluginDialog() = nullptr;
        }
    }
    auto dialog = std::make_unique<TFlinkPlugin>(parent);
    DialogFactories::KeepOpeningSize(*dialog);
    // Registered before Fill and exec, since both can run code that asks for another plug-in link.
    OpenPluginDialog() = dialog.get();
    try {
        if (dialog->Fill(link)) {
            if (PluginLinkRunner())
                PluginLinkRunner()(*dialog);
            else
                dialog->exec();
        }
    } catch (...) {
        OpenPluginDialog() = nullptr;
        throw;
    }
    OpenPluginDialog() = nullptr;
}
