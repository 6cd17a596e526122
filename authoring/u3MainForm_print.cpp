// The printing commands of the File menu (the print dialog, every page in
// the book's order, the page shown, the page order, printer setup and
// margins, all with the printer profile "PrinterSettings1") and
// Insert > Símbolo.
#include "authoring/u3MainForm.h"

#include "authoring/u3MainForm_guards.h"
#include "book/uNXHorderedTree.h"
#include "convert/PageSetup.h"
#include "convert/uFprint.h"
#include "convert/uNXHpageP.h"
#include "convert/uPrintDevice.h"
#include "convert/uRegisterPrint.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>

namespace {

constexpr const char* kPrintDialog = "TFprint";
constexpr const char* kSymbolDialog = "TFInsSym";

std::string NoPrinterText(const std::string& message)
{
    return std::string(TPageSetupDialog::kNoPrinterText) + " (" + message + ")";
}

// The page order that the print dialog stores marks the book changed here,
// with the window's changed state, so that closing asks to save it.
void MarkOrderChangesOn(TFprint* print, TMainForm* form)
{
    if (print)
        print->OnMarkModified = [form] { form->SetModified(true); };
}

} // namespace

TPageSetupDialog* TMainForm::MainPageSetup() const
{
    return m_editor ? qobject_cast<TPageSetupDialog*>(m_editor->PageSetupDialog()) : nullptr;
}

void TMainForm::StoreShownPage()
{
    // The edits of the page shown go into the book before it prints.
    if (!m_editor || !IsModified() || m_editor->ErrorLatch())
        return;
    const int32_t page = m_editor->MainPageNumber();
    m_editor->SetMainPageNumber(-1);
    m_editor->SetMainPageNumber(page);
}

bool TMainForm::LoadPrinterProfile()
{
    TPageSetupDialog* pageSetup = MainPageSetup();
    if (pageSetup && pageSetup->LoadPrinterSettings(kPrinterProfileName))
        return true;
    // No profile yet: the user chooses a printer once this command is over.
    QTimer::singleShot(0, this, [this] { Impostastampante1Click(); });
    return false;
}

void TMainForm::RunPrintCommand(const std::function<void()>& print)
{
    TCommandGuard guard(CommandReady, SaveReminderAllowed);
    if (!guard || CheckResources(false))
        return;
    StoreShownPage();
    try {
        if (LoadPrinterProfile())
            print();
    } catch (const EFileKept&) {
        // The user kept the file the print would have replaced.
    } catch (const EPrinterError& e) {
        // A job the print server did not take is no missing printer: its
        // own text says what the server answered and which pages did not
        // come out.
        ShowError(dynamic_cast<const EPrintRefused*>(&e) ? std::string(e.what()) : NoPrinterText(e.what()));
    }
    if (m_editor)
        m_editor->Refocus();
}

void TMainForm::FilePrint()
{
    RunPrintCommand([this] {
        if (auto dialog = DialogFactories::Create(kPrintDialog, this, m_editor)) {
            TProfilePrintSetup setup(*MainPageSetup());
            dialog->setProperty("Mode", 0);
            if (auto* print = qobject_cast<TFprint*>(dialog.get())) {
                print->SetPrintSetup(&setup.Setup());
                MarkOrderChangesOn(print, this);
            }
            dialog->exec();
        }
    });
}

void TMainForm::Stampatutte1Click()
{
    RunPrintCommand([this] {
        auto dialog = DialogFactories::Create(kPrintDialog, this, m_editor);
        auto* print = qobject_cast<TFprint*>(dialog.get());
        if (!print)
            return;
        TProfilePrintSetup setup(*MainPageSetup());
        print->SetMode(0);
        print->SetPrintSetup(&setup.Setup());
        MarkOrderChangesOn(print, this);
        print->show();
        print->BtutteClick();
        print->BOkClick();
        print->hide();
    });
}

void TMainForm::Stampapaginacorrente1Click()
{
    RunPrintCommand([this] {
        TNXHbox* box = m_editor ? m_editor->GetMainTextBox() : nullptr;
        if (!box)
            return;
        TProfilePrintSetup setup(*MainPageSetup());
        TPrintOptions options = ReadPrintOptions();
        options.PageBackgrounds = false;
        options.TableBackgrounds = true;
        PrintShownPage(*box, setup.Setup(), options);
    });
}

void TMainForm::Ordinepredefinitopagine1Click()
{
    if (m_helpViewer || CheckResources(false))
        return;
    TCommandGuard guard(CommandReady, SaveReminderAllowed);
    if (!guard)
        return;
    // The tree lets go of its nodes while the dialog changes the order.
    if (m_chapterTree)
        m_chapterTree->ClearNodes();
    if (auto dialog = DialogFactories::Create(kPrintDialog, this, m_editor)) {
        dialog->setProperty("Mode", 1);
        MarkOrderChangesOn(qobject_cast<TFprint*>(dialog.get()), this);
        dialog->exec();
    }
    ReloadChapterTree(); // the pages' order may have changed
    if (m_editor)
        m_editor->Refocus();
}

void TMainForm::Impostastampante1Click()
{
    TPageSetupDialog* pageSetup = MainPageSetup();
    if (!pageSetup)
        return;
    try {
        pageSetup->LoadPrinterSettings(kPrinterProfileName);
        // A cancelled choice keeps the profile as it was.
        if (!RunPrinterDialog(*pageSetup->Printer(), this))
            return;
        pageSetup->SavePrinterSettings();
    } catch (const EPrinterError& e) {
        ShowError(NoPrinterText(e.what()));
    }
}

void TMainForm::Impostamargini1Click()
{
    TCommandGuard guard(CommandReady, SaveReminderAllowed);
    TPageSetupDialog* pageSetup = MainPageSetup();
    if (!guard || !pageSetup)
        return;
    try {
        pageSetup->LoadPrinterSettings(kPrinterProfileName);
        if (pageSetup->Execute())
            pageSetup->SavePrinterSettings();
    } catch (const EPrinterError& e) {
        ShowError(NoPrinterText(e.what()));
    }
}

void TMainForm::Simbolo1Click()
{
    if (m_helpViewer || CheckResources(false) || !m_editor)
        return;
    // Only with a text box that has the caret.
    const QPointer<TNXHbox> box = m_editor->GetActiveTextBox();
    if (!box || !box->GetTextAttributes())
        return;
    auto dialog = DialogFactories::Create(kSymbolDialog, this, m_editor);
    if (!dialog)
        return;
    if (auto* font = findChild<QComboBox*>(QStringLiteral("FontName")))
        dialog->setProperty("FontName", font->currentText());
    // The box may go while the dialog is open.
    if (dialog->exec() == QDialog::Accepted && box) {
        const QVariant chosen = dialog->property("Character");
        if (chosen.isValid() && box->GetTextAttributes()->InsertChar(static_cast<char>(chosen.toInt())))
            box->MoveCaretNext();
    }
    DescribeSelection();
    m_editor->Refocus();
}

void TMainForm::ConnectPrintItems()
{
    const std::pair<const char*, void (TMainForm::*)()> commands[] = {
        {"PrintButton", &TMainForm::FilePrint},
        {"FilePrintItem", &TMainForm::FilePrint},
        {"Stampatutte1", &TMainForm::Stampatutte1Click},
        {"Stampapaginacorrente1", &TMainForm::Stampapaginacorrente1Click},
        {"Ordinepredefinitopagine1", &TMainForm::Ordinepredefinitopagine1Click},
        {"Impostastampante1", &TMainForm::Impostastampante1Click},
        {"Impostamargini1", &TMainForm::Impostamargini1Click},
        {"Simbolo1", &TMainForm::Simbolo1Click},
    };
    for (const auto& [name, handler] : commands) {
        QAction* item = Item(name);
        if (!item)
            continue;
        connect(item, &QAction::triggered, this, [this, handler = handler] {
            try {
                (this->*handler)();
            } catch (const EAbort&) {
            }
        });
    }
    UpdatePrintItems();
}

void TMainForm::UpdatePrintItems()
{
    // An item whose dialog is not registered stays disabled.
    const bool print = DialogFactories::Registered(kPrintDialog);
    for (const char* name : {"PrintButton", "FilePrintItem", "Stampatutte1", "Ordinepredefinitopagine1"})
        SetItemEnabled(name, print);
    for (const char* name : {"Stampapaginacorrente1", "Impostastampante1", "Impostamargini1"})
        SetItemEnabled(name, MainPageSetup() != nullptr);
    SetItemEnabled("Simbolo1", DialogFactories::Registered(kSymbolDialog));
}
