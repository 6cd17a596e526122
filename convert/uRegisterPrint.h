#pragma once
// Installs the print model: the printables that the book's objects make,
// and the page view's printing of the page it shows. Called once at start
// by RegisterConvertServices.
#include <functional>
#include <memory>
#include <string>

class QPrinter;
class QWidget;
class TNXHbox;
class TPageSetupDialog;
class TPrintDevice;
struct TPrintSetup;

void RegisterPrintServices();

// The program's printer (a CUPS queue, or a PDF file when the user chose
// one in the printer dialog).
QPrinter& ProgramPrinter();
// The page setup of the program's printer: margins of 10 mm until the
// page-setup dialog stores others.
TPrintSetup& ProgramPrintSetup();

// The printer setup over the program's printer; false when cancelled.
bool ExecPrinterDialog(QWidget* parent);
// The printer setup over a printer ("Configuración de la impresora": the
// printer, its paper and its file, confirmed with "Aceptar"); false when
// cancelled. It prints nothing.
bool RunPrinterDialog(QPrinter& printer, QWidget* parent);
inline constexpr const char* kPrinterSetupTitle = "Configuración de la impresora";

// The printer dialog and the device a job draws on; tests replace them
// (an empty function restores the real one).
using TPrinterDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
void SetPrinterDialogRunner(TPrinterDialogRunner runner);
using TPrintDeviceMaker = std::function<std::unique_ptr<TPrintDevice>(QPrinter& printer)>;
void SetPrintDeviceMaker(TPrintDeviceMaker maker);

// The printer profile that the print commands load and save, and the
// warning shown when it has never been saved.
inline constexpr const char* kPrinterProfileName = "PrinterSettings1";
inline constexpr const char* kUsePrinterSetupText = "Usar \"Configuración de la impresora\"";

// The options of a print job read from the settings as the print commands
// read them: ColourAsBlack ("printasblack"), PageBackgrounds ("printsf"),
// TableBackgrounds ("printsft"), ImageScale ("printscale", 2500 when not a
// number).
struct TPrintOptions {
    bool ColourAsBlack = false;
    bool PageBackgrounds = false;
    bool TableBackgrounds = true;
    int ImageScale = 2500;
};
TPrintOptions ReadPrintOptions();

// Prints the page shown around a page's text box, with the options read
// from the settings, as one document. What the reader typed into the
// one-line fields of the page (and of its header and footer) prints: the
// job prints a copy of the page whose fields carry the texts their
// controls show. The book is not changed.
void PrintShownPage(TNXHbox& pageBox, TPrintSetup& setup);
// The same with the options given.
void PrintShownPage(TNXHbox& pageBox, TPrintSetup& setup, const TPrintOptions& options);

// The setup of jobs that print through a page-setup dialog: its printer,
// as a device, and its margins. Lives as long as the jobs that use it.
class TProfilePrintSetup {
public:
    explicit TProfilePrintSetup(TPageSetupDialog& pageSetup);
    ~TProfilePrintSetup();
    TProfilePrintSetup(const TProfilePrintSetup&) = delete;
    TProfilePrintSetup& operator=(const TProfilePrintSetup&) = delete;
    TPrintSetup& Setup() { return *m_setup; }

private:
    std::unique_ptr<TPrintDevice> m_device;
    std::unique_ptr<TPrintSetup> m_setup;
};

// The text of a printer error as the print commands report it.
std::string PrinterErrorText(const std::string& message);

class EPrinterError;
// The text with which a print command of the menus or of the print dialog
// reports a printer error: its cause when it is known (a file printer
// without a file name, a document the print server did not take, with the
// pages not printed), else the command's own text.
std::string PrintCommandErrorText(const EPrinterError& error, const std::string& otherwise);
