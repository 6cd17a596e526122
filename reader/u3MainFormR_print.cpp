// The reading main window's printing: the print dialog, its options, every
// page in the book's order, the page shown, printer setup and margins, all
// with the printer profile "PrinterSettings1".
#include "reader/u3MainFormR.h"

#include "convert/PageSetup.h"
#include "convert/uFprint.h"
#include "convert/uNXHpageP.h"
#include "convert/uPrintDevice.h"
#include "convert/uRegisterPrint.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QDialog>

#include <string>

namespace {

constexpr const char* kReaderPrintDialog = "TFprint";

TPageSetupDialog* ReaderPageSetup(TInsiemeCornici* view)
{
    return qobject_cast<TPageSetupDialog*>(view->PageSetupDialog());
}

// Runs a printing command: a printer that fails gives the error box, which
// names the cause when it is known (a file printer without a file name),
// as the print dialog does; the page view has the focus again afterwards.
template <typename F>
void ReaderPrinting(TInsiemeCornici* view, F command)
{
    try {
        command();
    } catch (const EFileKept&) {
        // The user kept the file the print would have replaced.
    } catch (const EPrinterError& e) {
        ShowError(PrintCommandErrorText(e, TPageSetupDialog::kNoPrinterText));
    }
    view->Refocus();
}

} // namespace

void TMainForm::ConnectPrintCommands()
{
    const bool dialog = DialogFactories::Registered(kReaderPrintDialog);
    const auto on = [this](const std::string& name, bool enabled, void (TMainForm::*handler)()) {
        if (QAction* item = Item(name)) {
            item->setEnabled(enabled);
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        }
    };
    on("Impostastampante1", true, &TMainForm::Impostastampante1Click);
    on("Impostamargini1", true, &TMainForm::Impostamargini1Click);
    on("Stampacorrente1", true, &TMainForm::Stampacorrente1Click);
    // The others need the print dialog.
    on("Stampatutte1", dialog, &TMainForm::Stampatutte1Click);
    on("FilePrintItem", dialog, &TMainForm::FilePrint);
    on("PrintButton", dialog, &TMainForm::FilePrint);
    on("Printoptions1", dialog, &TMainForm::Printoptions1Click);
    for (int i = 1; i <= 5; ++i) {
        on("FilePrintItem" + std::to_string(i), dialog, &TMainForm::FilePrint);
        on("printoptions" + std::to_string(i + 1), dialog, &TMainForm::Printoptions1Click);
    }
}

bool TMainForm::PrinterProfileLoads()
{
    TPageSetupDialog* setup = ReaderPageSetup(Editor);
    return setup && setup->LoadPrinterSettings(kPrinterProfileName);
}

void TMainForm::Impostastampante1Click()
{
    ReaderPrinting(Editor, [this] {
        TPageSetupDialog* setup = ReaderPageSetup(Editor);
        if (!setup || !setup->Printer())
            return;
        try {
            setup->LoadPrinterSettings(kPrinterProfileName);
        } catch (const EPrinterError&) {
        }
        // A cancelled choice keeps the profile as it was.
        if (RunPrinterDialog(*setup->Printer(), this))
            setup->SavePrinterSettings();
    });
}

void TMainForm::Impostamargini1Click()
{
    ReaderPrinting(Editor, [this] {
        TPageSetupDialog* setup = ReaderPageSetup(Editor);
        if (!setup)
            return;
        try {
            setup->LoadPrinterSettings(kPrinterProfileName);
        } catch (const EPrinterError&) {
        }
        setup->Execute();
        setup->SavePrinterSettings();
    });
}

void TMainForm::RunPrintDialog(int mode)
{
    bool setupInstead = false;
    ReaderPrinting(Editor, [&] {
        if (!PrinterProfileLoads()) {
            setupInstead = true;
            return;
        }
        auto dialog = DialogFactories::Create(kReaderPrintDialog, this, Editor);
        if (!dialog)
            return;
        TProfilePrintSetup setup(*ReaderPageSetup(Editor));
        dialog->setProperty("Mode", mode);
        if (auto* print = qobject_cast<TFprint*>(dialog.get()))
            print->SetPrintSetup(&setup.Setup());
        dialog->exec();
    });
    if (setupInstead)
        Impostastampante1Click();
}

void TMainForm::FilePrint() { RunPrintDialog(0); }

void TMainForm::Printoptions1Click() { RunPrintDialog(2); }

void TMainForm::Stampatutte1Click()
{
    bool setupInstead = false;
    ReaderPrinting(Editor, [&] {
        if (!PrinterProfileLoads()) {
            setupInstead = true;
            return;
        }
        auto dialog = DialogFactories::Create(kReaderPrintDialog, this, Editor);
        auto* print = qobject_cast<TFprint*>(dialog.get());
        if (!print)
            return;
        TProfilePrintSetup setup(*ReaderPageSetup(Editor));
        print->SetMode(0);
        print->SetPrintSetup(&setup.Setup());
        print->show();
        print->BtutteClick();
        print->BOkClick();
        print->hide();
    });
    if (setupInstead)
        Impostastampante1Click();
}

void TMainForm::Stampacorrente1Click()
{
    bool setupInstead = false;
    ReaderPrinting(Editor, [&] {
        TNXHbox* box = Editor->GetMainTextBox();
        if (!PrinterProfileLoads()) {
            setupInstead = true;
            return;
        }
        if (!box)
            return;
        TProfilePrintSetup setup(*ReaderPageSetup(Editor));
        // Colours as black and the scale as set; no page or table
        // backgrounds.
        TPrintOptions options = ReadPrintOptions();
        options.PageBackgrounds = false;
        options.TableBackgrounds = false;
        PrintShownPage(*box, setup.Setup(), options);
    });
    if (setupInstead)
        Impostastampante1Click();
}
