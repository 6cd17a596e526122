/*
 * Supplies printing to the book and the page view, and holds the program's printer, its setup and
 * the replaceable dialog runner and device maker. A page-view print picks a setup, either the
 * program's or one built from a page-setup profile, then copies the stored page, writes the typed
 * field texts into the copy and gives it to a job with the print options. The setup points to its
 * device without owning it, so both must outlive the job. A refusal by the print server travels up
 * as an exception and gains the page's name on the way.
 */
#include "convert/uRegisterPrint.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "convert/u3expF.h"
#include "convert/u3impF.h"
#include "convert/uFprint.h"
#include "convert/uFscegliPag.h"
#include "convert/PageSetup.h"
#include "convert/uMyyPrintual.h"
#include "convert/uNXHboxP.h"
#include "convert/uNXHpageP.h"
#include "convert/uPrintDevice.h"
#include "convert/uPrintQueue.h"
#include "convert/uPrinterSetup.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/u3Utils_text.h"
#include "foundation/uMsgDir.h"
#include "pageview/uMyyVisual.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "platform/CodePage.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QPrinter>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace {

TNXHpage* SurfaceOf(TNXHbox& pageBox)
{
    TPageSurfaceServices* surface = pageBox.Page();
    return surface ? surface->ControlPage() : nullptr;
}

TNXHtesto* StoredPageOf(TNXHbox& pageBox)
{
    TNXHpage* page = SurfaceOf(pageBox);
    return page ? page->StoredPage() : nullptr;
}

class TPrintables : public TPrintObjectFactory {
public:
    QObject* CreatePrintObject(TPrintKind kind, TNXHoggetto& object, QObject* owner) override
    {
        // With an owner that is not a page job the cast gives null, and the printable is still
        // made, with that null job.
        auto* job = qobject_cast<TNXHpageP*>(owner);
        switch (kind) {
        case TPrintKind::TableP: {
            auto* table = new TMyyTableP(owner);
            table->SetJob(job);
            table->SetTable(&object);
            return table;
        }
        case TPrintKind::ImageP: {
            auto* image = new TMyyImageP(owner);
            image->SetJob(job);
            image->SetObject(&object);
            return image;
        }
        case TPrintKind::RectangleP: {
            auto* rect = new TMyyRectangleP(owner);
            rect->SetJob(job);
            rect->SetObject(&object);
            return rect;
        }
        default: return nullptr;
        }
    }
    void PrintableExtent(QObject* printable, int& width, int& height) override
    {
        // Both sizes are zeroed first, so an object that is not a TPrintual measures 0 by 0.
        width = height = 0;
        if (auto* p = qobject_cast<TPrintual*>(printable)) {
            width = p->Width();
            height = p->Height();
        }
    }
    QObject* CreatePageBoxPrintable(TNXHtesto& instance, QObject* owner) override
    {
        auto* job = qobject_cast<TNXHpageP*>(owner);
        // The job gives the box its printable size, so no box is made without one.
        if (!job)
            return nullptr;
        auto* box = new TNXHboxP(owner);
        box->SetJob(job);
        box->SetBounds(0, 0, job->PrintableWidth, job->PrintableHeight);
        box->BackgroundPicture = instance.GetAuxObject();
        // The mask keeps the low 24 bits: 0x01123456 becomes 0x123456.
        box->BackgroundColor = static_cast<uint32_t>(instance.Rec().Get(RecPage::BackgroundColor)) & 0xFFFFFF;
        return box;
    }
    void LoadPageText(QObject* printable, TNXHtesto&) override
    {
        if (auto* box = qobject_cast<TNXHboxP*>(printable))
            box->LoadPageText();
    }
};

TPrinterDialogRunner& PrinterDialogRunner()
{
    // The static is made at the first call, so the setter and the readers share it whichever comes
    // first. An empty function stands for the real dialog.
    static TPrinterDialogRunner runner;
    return runner;
}

TPrintDeviceMaker& PrintDeviceMaker()
{
    static TPrintDeviceMaker maker;
    return maker;
}


std::unique_ptr<TPrintDevice> MakePrintDevice(QPrinter& printer)
{
    if (PrintDeviceMaker())
        return PrintDeviceMaker()(printer);
    // The program's printer asks before it replaces a file.
    return std::make_unique<TQPrinterDevice>(printer, AskToReplacePrintFile);
}

// The page view prints the page it shows. With the page-setup dialog that
// the view's owner assigned, the printer profile the print commands keep
// must exist; the printer dialog runs over its printer, the choice is kept
// in the profile and the job takes the profile's margins.
class TViewPagePrinter : public TPagePrinter {
public:
    void PrintPage(TNXHCustomFrameSet& view, TNXHbox& pageBox, bool withDialog) override
    {
        // Checked before a dialog opens, so that the user is not asked to choose a printer for a
        // view with no page.
        if (!StoredPageOf(pageBox))
            return;
        try {
            auto* pageSetup = qobject_cast<TPageSetupDialog*>(view.PageSetupDialog());
            if (!pageSetup) {
                if (withDialog && !ExecPrinterDialog(&view))
                    return;
                PrintShownPage(pageBox, ProgramPrintSetup());
                return;
            }
            if (!pageSetup->LoadPrinterSettings(kPrinterProfileName)) {
                ShowWarning(kUsePrinterSetupText);
                return;
            }
            if (withDialog) {
                if (!RunPrinterDialog(*pageSetup->Printer(), &view))
                    return;
                // Reached only after the dialog is accepted, so a cancel saves nothing to the
                // profile.
                pageSetup->SavePrinterSettings();
            }
            // Built after the dialog, because its constructor reads the printer and metrics that
            // the dialog may have changed.
            TProfilePrintSetup setup(*pageSetup);
            PrintShownPage(pageBox, setup.Setup());
            view.setFocus();
        } catch (const EFileKept&) {
            // The user kept the file: nothing printed, as asked.
        } catch (const EPrinterError& e) {
            // A known cause is said in its own words, as the print
            // commands say it.
            ShowError(PrintCommandErrorText(e, PrinterErrorText(e.what())));
        }
    }
};

// What the one-line fields on a page surface show, by the index of the
// stored field object that each control's object was copied from.
std::map<int32_t, std::string> TypedValues(TNXHpage& page, TNXHset* book)
{
    // Filled with emplace, which keeps the first value when two controls show copies of the same
    // stored field.
    std::map<int32_t, std::string> values;
    for (TMyyVisual* control : page.findChildren<TMyyVisual*>()) {
        TNXHoggetto* field = control->Object();
        if (!field || field->Type() != T(TOggettiHel::inputStat))
            continue;
        // A field without a value is left out, so its copy keeps what it had; an empty text is
        // still a value and is carried over.
        if (const std::optional<std::string> value = EditValueToPrint(*field, book))
            values.emplace(field->Index(), *value);
    }
    return values;
}

// Each field of the copy takes the text that the same stored field shows.
void CarryTypedValues(const std::map<int32_t, std::string>& values, TNXHtesto* copy)
{
    if (!copy)
        return;
    for (int32_t i = 0; i < copy->EmbeddedCount(); ++i) {
        TNXHoggetto* printed = copy->EmbeddedObject(i);
        if (!printed || printed->Type() != T(TOggettiHel::inputStat))
            continue;
        if (const auto it = values.find(printed->Index()); it != values.end())
            printed->SetAttribute("thevaluetoprint", it->second);
    }
}

} // namespace

bool RunPrinterDialog(QPrinter& printer, QWidget* parent)
{
    // ExecPrinterSetup settles the remembered queue itself and may keep it after "Aceptar";
    // forgetting it here as well would undo that.
    if (!PrinterDialogRunner())
        return ExecPrinterSetup(printer, parent);
    const bool accepted = PrinterDialogRunner()(printer, parent);
    // The printer the user chose stands for a queue remembered before.
    if (accepted)
        ForgetPrinterQueue(printer);
    return accepted;
}

void PrintShownPage(TNXHbox& pageBox, TPrintSetup& setup) { PrintShownPage(pageBox, setup, ReadPrintOptions()); }

TProfilePrintSetup::TProfilePrintSetup(TPageSetupDialog& pageSetup) : m_setup(std::make_unique<TPrintSetup>())
{
    pageSetup.UpdatePageMetrics();
    pageSetup.FillPrintSetup(*m_setup);
    m_device = MakePrintDevice(*pageSetup.Printer());
    // The setup holds a bare pointer. The device member is declared before the setup, so it is
    // destroyed after the setup that points to it.
    m_setup->Printer = m_device.get();
}

// Defined here, where the device type is complete: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
TProfilePrintSetup::~TProfilePrintSetup() = default;

void PrintShownPage(TNXHbox& pageBox, TPrintSetup& setup, const TPrintOptions& options)
{
    TNXHpage* page = SurfaceOf(pageBox);
    TNXHtesto* stored = page ? page->StoredPage() : nullptr;
    if (!stored)
        return;
    std::unique_ptr<TNXHtesto> copy = stored->CreatePageInstance(false, nullptr, nullptr);
    if (!copy)
        return;
    const std::map<int32_t, std::string> values = TypedValues(*page, stored->Owner());
    // CarryTypedValues skips a null part, so an absent header or footer needs no test here.
    for (TNXHtesto* part : {copy.get(), copy->HeaderInstance(), copy->FooterInstance()})
        CarryTypedValues(values, part);
    TNXHpageP job;
    job.ColourAsBlack = options.ColourAsBlack;
    job.PageBackgrounds = options.PageBackgrounds;
    job.TableBackgrounds = options.TableBackgrounds;
    job.ImageScale = options.ImageScale;
    // The stored name is in the book's code page and is converted to UTF-8 for the refusal's
    // message.
    const std::string name = platform::CodePageToUtf8(stored->GetName(), BookCodePage(stored->Owner()));
    try {
        // A page the book does not keep is the job's: it frees the copy.
        job.Riempi(copy.release(), &setup, true, true);
    } catch (const EPrintRefused& refused) {
        // The new exception is built from the caught one and adds the page's name, so the report
        // can tell what was not printed.
        throw EPrintRefused(refused, {name}, 1);
    }
}

QPrinter& ProgramPrinter()
{
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

TPrintSetup& ProgramPrintSetup()
{
    // The device is made first because the setup takes its address, and as a static it is also
    // destroyed after the setup. The margins count hundredths of a millimetre: 1000 is 10 mm.
    static TQPrinterDevice device(ProgramPrinter(), AskToReplacePrintFile);
    static TPrintSetup setup{1000, 1000, 1000, 1000, &device};
    return setup;
}

bool ExecPrinterDialog(QWidget* parent) { return RunPrinterDialog(ProgramPrinter(), parent); }

void SetPrinterDialogRunner(TPrinterDialogRunner runner) { PrinterDialogRunner() = std::move(runner); }

void SetPrintDeviceMaker(TPrintDeviceMaker maker) { PrintDeviceMaker() = std::move(maker); }

TPrintOptions ReadPrintOptions()
{
    TPrintOptions o;
    // Just the text "1" turns an option on; any other, such as "true", sets false, even over the
    // struct's default of true for table backgrounds.
    o.ColourAsBlack = ReadOption("printasblack") == "1";
    o.PageBackgrounds = ReadOption("printsf") == "1";
    o.TableBackgrounds = ReadOption("printsft") == "1";
    bool ok = false;
    // " 1500 " is trimmed and read as 1500; "12.5" or an empty text is no integer and gives 2500.
    const int scale = QString::fromStdString(ReadOption("printscale")).trimmed().toInt(&ok);
    o.ImageScale = ok ? scale : 2500;
    return o;
}

std::string PrinterErrorText(const std::string& message)
{
    return "No se puede imprimir: la impresora no acepta el trabajo.\r"
           "Elija una impresora o \"Imprimir en archivo (PDF)\" en el diálogo de impresión. (" +
           message + ")";
}

std::string PrintCommandErrorText(const EPrinterError& error, const std::string& otherwise)
{
    // The types whose message already tells the user the cause are recognised by dynamic type, so
    // exceptions derived from them count too.
    const bool causeKnown =
        dynamic_cast<const ENoOutputFile*>(&error) || dynamic_cast<const EPrintRefused*>(&error);
    return causeKnown ? std::string(error.what()) : otherwise;
}

void RegisterPrintServices()
{
    // Statics, so their addresses stay valid after this call returns. In the dialog factories
    // below, a view that is not a TInsiemeCornici arrives as null.
    static TPrintables printables;
    static TViewPagePrinter pagePrinter;
    BookServices::SetPrintables(&printables);
    SetPagePrinter(&pagePrinter);
    DialogFactories::Register("TFprint", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFprint>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    DialogFactories::Register("TFscegliPag", [](QWidget* parent, QObject* view) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFscegliPag>(parent, qobject_cast<TInsiemeCornici*>(view));
    });
    RegisterExportDialog();
    RegisterImportDialog();
}
