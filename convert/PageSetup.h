#pragma once
// The page-setup component: shows the page-setup dialog for the program's
// printer, keeps the page margins, and stores named printer profiles
// (printer, paper and margins) in the settings store or in an ini file.
// The print jobs take the margins and the page size from it.
#include "foundation/EnumSet.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

class QPageSetupDialog;
class QPrinter;
struct TPrintSetup;

enum class TPageSetupFlags {
    poDefaultMinMargins,
    poDisableMargins,
    poMargins,
    poMinMargins,
    poDisableOrientation,
    poDisablePaper,
    poDisablePrinter,
    poHundredthsOfMillimeters,
    poThousandthsOfInches,
};
using TPageOptions = TEnumSet<TPageSetupFlags>;

// The values of one printer profile, as stored. Text values keep at most
// 79 characters; the device-mode fields keep their stored meaning
// (tenths of a millimetre for paper length and width, 1 portrait and
// 2 landscape, 1 monochrome and 2 colour, 1 simplex, 2 long edge and
// 3 short edge, the print quality in dots per inch).
struct TPrinterProfile {
    std::string device, driver, port;
    int32_t dmPaperSize = 0, dmPaperLength = 0, dmPaperWidth = 0, dmOrientation = 0, dmScale = 0, dmCopies = 0,
            dmDefaultSource = 0, dmPrintQuality = 0, dmColor = 0, dmDuplex = 0;
    int32_t Left = 1000, Right = 1000, Top = 1000, Bottom = 1000;
};

class TPageSetupDialog : public QObject {
    Q_OBJECT
public:
    // printer nil: the program's printer. The printer is never owned.
    explicit TPageSetupDialog(QObject* owner = nullptr, QPrinter* printer = nullptr);
    ~TPageSetupDialog() override;

    // --- published properties
    TPageOptions Options() const { return m_options; }
    void SetOptions(TPageOptions options);
    int32_t MarginLeft() const { return m_margin[0]; }
    int32_t MarginTop() const { return m_margin[1]; }
    int32_t MarginRight() const { return m_margin[2]; }
    int32_t MarginBottom() const { return m_margin[3]; }
    void SetMarginLeft(int32_t v) { SetMargin(0, v); }
    void SetMarginTop(int32_t v) { SetMargin(1, v); }
    void SetMarginRight(int32_t v) { SetMargin(2, v); }
    void SetMarginBottom(int32_t v) { SetMargin(3, v); }
    int32_t MinMarginLeft() const { return m_minMargin[0]; }
    int32_t MinMarginTop() const { return m_minMargin[1]; }
    int32_t MinMarginRight() const { return m_minMargin[2]; }
    int32_t MinMarginBottom() const { return m_minMargin[3]; }
    void SetMinMarginLeft(int32_t v) { SetMinMargin(0, v); }
    void SetMinMarginTop(int32_t v) { SetMinMargin(1, v); }
    void SetMinMarginRight(int32_t v) { SetMinMargin(2, v); }
    void SetMinMarginBottom(int32_t v) { SetMinMargin(3, v); }
    std::string IniFile;
    std::string RegString;

    // --- operations
    // Shows the dialog; on OK the printer takes the paper and orientation
    // chosen. The margins come back through the setters either way.
    bool Execute();
    // The same without showing the dialog.
    void ReadDefaults();
    // Saves the printer and the margins as the current profile.
    void SavePrinterSettings();
    // Reads the profile of that name and applies it; the name becomes the
    // current profile name, so that a save that follows a failed load
    // stores the profile under it.
    bool LoadPrinterSettings(const std::string& name);
    void UpdatePageMetrics();

    const std::string& ProfileName() const { return m_profileName; }
    QPrinter* Printer() const { return m_printer; }
    // Page size in hundredths of a millimetre; printer pixels per
    // hundredth of a millimetre.
    int32_t PageWidth() const { return m_pageWidth; }
    int32_t PageHeight() const { return m_pageHeight; }
    double XFactor() const { return m_xFactor; }
    double YFactor() const { return m_yFactor; }
    // The margins in hundredths of a millimetre, as the print jobs take
    // them.
    void FillPrintSetup(TPrintSetup& setup) const;
    // The profile of the printer and margins as they are now.
    TPrinterProfile CurrentProfile() const;

    // The no-printer state shared by every component: set when the printer
    // cannot be reached, cleared when it can.
    static bool NoPrinter();
    // Runs the dialog; tests replace it. Gives true for OK.
    using TDialogRunner = std::function<bool(QPageSetupDialog& dialog)>;
    static void SetDialogRunner(TDialogRunner runner);
    // Asks whether the printer can be reached; tests replace it to inject
    // a failure.
    using TPrinterQuery = std::function<bool(const QPrinter& printer)>;
    static void SetPrinterQuery(TPrinterQuery query);

    static constexpr const char* kNoPrinterText =
        "No printers available in Windows.\rPlease exit from the application and use the Control Panel in "
        "order to add a printer (it is fine if non connected / non present; just need to be installed).";

private:
    void SetMargin(int side, int32_t value);
    void SetMinMargin(int side, int32_t value);
    // Asks the printer whether it can be reached and sets the shared flag.
    bool QueryPrinter();
    bool Run(bool show);
    void ApplyProfile(const TPrinterProfile& profile);
    bool LoadFromIni(const std::string& section);
    bool LoadFromRegistry(const std::string& key);
    std::string SectionName(const std::string& name) const;
    // A value in the unit of the options to millimetres and back.
    double ToMm(int32_t value) const;
    int32_t FromMm(double mm) const;

    QPrinter* m_printer;
    TPageOptions m_options;
    int32_t m_margin[4] = {1, 1, 1, 1};
    int32_t m_minMargin[4] = {0, 0, 0, 0};
    std::string m_profileName;
    // what the printer has no field for, kept as read
    std::string m_driver, m_port;
    int32_t m_scale = 0, m_defaultSource = 0;
    int32_t m_pageWidth = 0, m_pageHeight = 0;
    double m_xFactor = 0, m_yFactor = 0;
};

// The page-setup dialog a main window creates for printing: margins of
// 10 mm, profiles under the program-wide printer profile key. Nil when it
// cannot be created.
TPageSetupDialog* CreateMainPageSetup(QObject* owner);
