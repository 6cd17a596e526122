/*
 * Keeps four page margins and a printer's page settings together and moves both between the Qt
 * printer, the page-setup dialog and stored profiles. Execute and ReadDefaults share Run, which
 * asks QueryPrinter first, then passes the margins through the checked setters and recomputes the
 * page metrics. A save gathers a TPrinterProfile in CurrentProfile and writes it out; a load reads
 * one and hands it to ApplyProfile. IniFile or RegString must be set before either, and the ini
 * file wins when both are. The no-printer flag and the two replaceable callbacks are shared by all
 * dialogs.
 */
#include "convert/PageSetup.h"

#include "convert/uNXHpageP.h"
#include "convert/uRegisterPrint.h"
#include "convert/uPrintQueue.h"
#include "foundation/uMsgDir.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/ScreenFit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QScreen>

#include <atomic>
#include <cmath>
#include <exception>
#include <memory>

namespace {

// Holds the outcome of the latest query by any dialog, so a failure seen by one shows in all until
// a later query succeeds.
std::atomic<bool> g_noPrinter{false};

// The function-local static is built on first use, so a runner can be set at any point of program
// start. An empty function means the real dialog runs.
TPageSetupDialog::TDialogRunner& DialogRunner()
{
    static TPageSetupDialog::TDialogRunner runner;
    return runner;
}

// While this is empty, QueryPrinter relies on the printer's own isValid.
TPageSetupDialog::TPrinterQuery& PrinterQuery()
{
    static TPageSetupDialog::TPrinterQuery query;
    return query;
}

bool RunDialog(QPageSetupDialog& dialog)
{
    if (DialogRunner())
        return DialogRunner()(dialog);
    // Centred across the screen of the window that opens it, a third of
    // the free height down (held to that screen, scrolling on a small one).
    if (QScreen* screen = platform::screenToOpenOn(&dialog)) {
        // The size must be settled before the move, since width and height enter the sums. A free
        // area of 1920 by 1040 at 0,0 and a dialog of 520 by 440 give (1920 - 520) / 2 = 700 and
        // (1040 - 440) / 3 = 200.
        dialog.adjustSize();
        const QRect area = screen->availableGeometry();
        dialog.move(area.left() + (area.width() - dialog.width()) / 2,
                    area.top() + (area.height() - dialog.height()) / 3);
    }
    return dialog.exec() == QDialog::Accepted;
}

// Applied on saving and on loading, so a longer text that reached the store by other means is cut
// too.
std::string Cut79(const std::string& text) { return text.size() > 79 ? text.substr(0, 79) : text; }

// The printer that writes a file (the PDF printer, which has no name) has
// that file as its port, as a file port has. A name longer than a port
// name can be is not kept: cut, it would name another file.
std::string FilePort(const QPrinter& printer)
{
    // A named printer or another output format yields an empty port, the same result as a file
    // name that is too long.
    if (!printer.printerName().isEmpty() || printer.outputFormat() != QPrinter::PdfFormat)
        return {};
    const std::string file = printer.outputFileName().toStdString();
    return file.size() <= 79 ? file : std::string();
}

// Only a path from the root counts. A port such as LPT1: or a relative file name does not, and
// ApplyProfile then leaves the output as it is.
bool IsFilePort(const std::string& port) { return !port.empty() && port.front() == '/'; }

// These are the stored key names, so renaming one loses the value in profiles already saved. The
// order must match the array in IntFields, and the loops that save and load count to 10 by hand.
const char* const kIntNames[] = {"dmPaperSize", "dmPaperLength",  "dmPaperWidth", "dmOrientation", "dmScale",
                                 "dmCopies",    "dmDefaultSource", "dmPrintQuality", "dmColor",   "dmDuplex"};

// Lets the save and load loops reach the fields by number; n must be 0 to 9. The array is local,
// but the pointer returned leads into p and stays good as long as p does.
int32_t* IntFields(TPrinterProfile& p, int n)
{
    int32_t* fields[] = {&p.dmPaperSize, &p.dmPaperLength,  &p.dmPaperWidth,   &p.dmOrientation, &p.dmScale,
                         &p.dmCopies,    &p.dmDefaultSource, &p.dmPrintQuality, &p.dmColor,       &p.dmDuplex};
    return fields[n];
}

// The margins in the order the profile names them.
struct MarginValue {
    const char* name;
    int side; // 0 left, 1 top, 2 right, 3 bottom
};
// The names are stored keys. Their order differs from the side numbers (Right comes second but is
// side 2), which is why each entry carries its side.
const MarginValue kMarginNames[] = {{"Left", 0}, {"Right", 2}, {"Top", 1}, {"Bottom", 3}};

int32_t& ProfileMargin(TPrinterProfile& p, int side)
{
    switch (side) {
    case 0: return p.Left;
    case 1: return p.Top;
    case 2: return p.Right;
    default: return p.Bottom;
    }
}

} // namespace

TPageSetupDialog::TPageSetupDialog(QObject* owner, QPrinter* printer)
    : QObject(owner), m_printer(printer ? printer : &ProgramPrinter())
{
    setObjectName("PageSetupDialog");
    QueryPrinter();
    ReadDefaults();
    SetOptions({TPageSetupFlags::poDefaultMinMargins, TPageSetupFlags::poMargins, TPageSetupFlags::poMinMargins,
                TPageSetupFlags::poHundredthsOfMillimeters});
}

TPageSetupDialog::~TPageSetupDialog() = default;

// A newly added flag pushes out its opposite, while a flag that was already set does not. If both
// of a pair are new, the one tested first wins, because the lambda sees options after the
// exclusion: the constructor passes both minimum-margin flags and only poDefaultMinMargins stays.
void TPageSetupDialog::SetOptions(TPageOptions options)
{
    using F = TPageSetupFlags;
    const TPageOptions old = m_options;
    auto added = [&](F f) { return options.Contains(f) && !old.Contains(f); };
    if (added(F::poDefaultMinMargins))
        options.Exclude(F::poMinMargins);
    if (added(F::poMinMargins))
        options.Exclude(F::poDefaultMinMargins);
    if (added(F::poHundredthsOfMillimeters))
        options.Exclude(F::poThousandthsOfInches);
    if (added(F::poThousandthsOfInches))
        options.Exclude(F::poHundredthsOfMillimeters);
    m_options = options;
}

// A value below the minimum is dropped without notice and the old margin stays. To go lower, the
// minimum has to be lowered first.
void TPageSetupDialog::SetMargin(int side, int32_t value)
{
    if (value >= m_minMargin[side])
        m_margin[side] = value;
}

// The mirror of SetMargin: a minimum above the current margin is refused. Together they keep each
// minimum at or below its margin, so raising both means raising the margin first.
void TPageSetupDialog::SetMinMargin(int side, int32_t value)
{
    if (value <= m_margin[side])
        m_minMargin[side] = value;
}

bool TPageSetupDialog::NoPrinter() { return g_noPrinter; }

void TPageSetupDialog::SetDialogRunner(TDialogRunner runner) { DialogRunner() = std::move(runner); }

void TPageSetupDialog::SetPrinterQuery(TPrinterQuery query) { PrinterQuery() = std::move(query); }

bool TPageSetupDialog::QueryPrinter()
{
    // The null test comes first so that neither the callback nor isValid is reached without a
    // printer.
    const bool ok = m_printer && (PrinterQuery() ? PrinterQuery()(*m_printer) : m_printer->isValid());
    g_noPrinter = !ok;
    return ok;
}

// Hundredths of a millimetre are assumed unless thousandths of an inch are set: 1000 is 10 mm in
// the first unit and 25.4 mm in the second.
double TPageSetupDialog::ToMm(int32_t value) const
{
    if (m_options.Contains(TPageSetupFlags::poThousandthsOfInches))
        return value * 25.4 / 1000.0;
    return value / 100.0;
}

// Rounds to the nearest whole unit, so 10 mm becomes 1000 hundredths, or 394 thousandths of an
// inch (393.7 before rounding).
int32_t TPageSetupDialog::FromMm(double mm) const
{
    if (m_options.Contains(TPageSetupFlags::poThousandthsOfInches))
        return static_cast<int32_t>(std::lround(mm * 1000.0 / 25.4));
    return static_cast<int32_t>(std::lround(mm * 100.0));
}

// Without a printer it stops before touching margins or metrics, and only the visible form tells
// the user.
bool TPageSetupDialog::Run(bool show)
{
    if (!QueryPrinter()) {
        if (show)
            platform::showMessageBox({QCoreApplication::applicationName().toStdString(), kNoPrinterText,
                                      platform::MessageIcon::None, {platform::msgresult::Ok}});
        return false;
    }
    bool accepted = false;
    // Starting from the current margins makes a cancelled or hidden run write back the same
    // values, which the setters accept because no margin is below its minimum.
    int32_t margins[4] = {m_margin[0], m_margin[1], m_margin[2], m_margin[3]};
    if (show) {
        // The dialog edits the printer's page layout; the printer keeps its
        // own margins, ours come back through the setters.
        const QPageLayout before = m_printer->pageLayout();
        // Puts our margins on the printer so that the dialog opens with them.
        m_printer->setPageMargins(QMarginsF(ToMm(m_margin[0]), ToMm(m_margin[1]), ToMm(m_margin[2]), ToMm(m_margin[3])),
                                  QPageLayout::Millimeter);
        // An owner that is not a widget gives a null parent here, and the dialog then opens
        // without one.
        QPageSetupDialog dialog(m_printer, qobject_cast<QWidget*>(parent()));
        accepted = RunDialog(dialog);
        if (accepted) {
            const QMarginsF chosen = m_printer->pageLayout().margins(QPageLayout::Millimeter);
            margins[0] = FromMm(chosen.left());
            margins[1] = FromMm(chosen.top());
            margins[2] = FromMm(chosen.right());
            margins[3] = FromMm(chosen.bottom());
        }
        // Only margins and unit go back to their earlier state, on OK and on cancel alike; the
        // paper and orientation chosen stay on the printer.
        m_printer->setPageMargins(before.margins(), before.units());
    }
    // A margin chosen below its minimum is dropped here, so the earlier one survives even though
    // the dialog was accepted.
    SetMarginLeft(margins[0]);
    SetMarginTop(margins[1]);
    SetMarginRight(margins[2]);
    SetMarginBottom(margins[3]);
    UpdatePageMetrics();
    return accepted;
}

bool TPageSetupDialog::Execute() { return Run(true); }

void TPageSetupDialog::ReadDefaults() { Run(false); }

// Has to run again after a change of paper, orientation or resolution, as the results are stored
// and not computed on demand. Portrait A4 is 210 mm wide, so the page width is 21000; at 300 dots
// per inch that is about 2480 pixels and a factor near 0.118.
void TPageSetupDialog::UpdatePageMetrics()
{
    if (!m_printer)
        return;
    const QPageLayout layout = m_printer->pageLayout();
    const QRectF mm = layout.fullRect(QPageLayout::Millimeter);
    const QRect px = layout.fullRectPixels(m_printer->resolution());
    m_pageWidth = static_cast<int32_t>(std::lround(mm.width() * 100));
    m_pageHeight = static_cast<int32_t>(std::lround(mm.height() * 100));
    // An empty page gives a factor of 0 instead of a division by zero.
    m_xFactor = m_pageWidth > 0 ? double(px.width()) / m_pageWidth : 0;
    m_yFactor = m_pageHeight > 0 ? double(px.height()) / m_pageHeight : 0;
}

// Goes through millimetres so that the jobs need not know the unit of the options: a margin of
// 1000 thousandths of an inch is 25.4 mm and arrives as 2540.
void TPageSetupDialog::FillPrintSetup(TPrintSetup& setup) const
{
    auto hundredths = [this](int32_t v) { return static_cast<int32_t>(std::lround(ToMm(v) * 100)); };
    setup.MarginLeft = hundredths(m_margin[0]);
    setup.MarginTop = hundredths(m_margin[1]);
    setup.MarginRight = hundredths(m_margin[2]);
    setup.MarginBottom = hundredths(m_margin[3]);
}

// Reads paper, copies, resolution, colour and duplex live from the printer. Driver, port, scale
// and paper source come from what ApplyProfile last kept, so they survive a load followed by a
// save.
TPrinterProfile TPageSetupDialog::CurrentProfile() const
{
    TPrinterProfile p;
    // A queue the server did not list yet stays the profile's printer.
    const QString wanted = WantedPrinterQueue(*m_printer);
    p.device = Cut79((wanted.isEmpty() ? m_printer->printerName() : wanted).toStdString());
    p.driver = Cut79(m_driver);
    // A file printer's port is its file, never the port of a printer
    // stored before.
    const bool filePrinter = wanted.isEmpty() && m_printer->printerName().isEmpty() &&
                             m_printer->outputFormat() == QPrinter::PdfFormat;
    p.port = Cut79(filePrinter ? FilePort(*m_printer) : m_port);
    const QPageLayout layout = m_printer->pageLayout();
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    // Qt gives 0 for a size without a Windows number, and ApplyProfile skips the paper for 0.
    p.dmPaperSize = layout.pageSize().windowsId();
    // Tenths of a millimetre: the 210 mm of A4 become 2100.
    p.dmPaperWidth = static_cast<int32_t>(std::lround(size.width() * 10));
    p.dmPaperLength = static_cast<int32_t>(std::lround(size.height() * 10));
    p.dmOrientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    p.dmScale = m_scale;
    p.dmCopies = m_printer->copyCount();
    p.dmDefaultSource = m_defaultSource;
    p.dmPrintQuality = m_printer->resolution();
    p.dmColor = m_printer->colorMode() == QPrinter::Color ? 2 : 1;
    // Automatic duplex has no value of its own and is stored as 1, like simplex.
    switch (m_printer->duplex()) {
    case QPrinter::DuplexLongSide: p.dmDuplex = 2; break;
    case QPrinter::DuplexShortSide: p.dmDuplex = 3; break;
    default: p.dmDuplex = 1; break;
    }
    // Margins are stored as they stand, in the unit of the current options; the profile does not
    // record that unit.
    p.Left = m_margin[0];
    p.Top = m_margin[1];
    p.Right = m_margin[2];
    p.Bottom = m_margin[3];
    return p;
}

// The output is chosen first, then the page settings are put on it. Most numbers outside their
// valid range, including the 0 of a missing ini value, leave the printer's setting alone.
void TPageSetupDialog::ApplyProfile(const TPrinterProfile& p)
{
    // The printer becomes what the profile holds, whatever it printed to
    // before: another program may have stored another printer since.
    if (!p.device.empty()) {
        SetPrinterQueue(*m_printer, QString::fromStdString(p.device));
    } else if (IsFilePort(p.port)) {
        // CurrentProfile recognises a file printer only when no queue is wanted, so an old queue
        // must be dropped before switching to the file.
        ForgetPrinterQueue(*m_printer);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(QString::fromStdString(p.port));
    }
    // A profile that names no printer leaves the printer as it is.
    m_driver = p.driver;
    m_port = p.port;
    if (p.dmPaperSize > 0) {
        // A number Qt does not know comes back as Custom, and then the stored width and length
        // decide, 2100 by 2970 giving 210 by 297 mm. If either is missing, the paper stays.
        const QPageSize::PageSizeId id = QPageSize::id(p.dmPaperSize);
        if (id != QPageSize::Custom)
            m_printer->setPageSize(QPageSize(id));
        else if (p.dmPaperWidth > 0 && p.dmPaperLength > 0)
            m_printer->setPageSize(
                QPageSize(QSizeF(p.dmPaperWidth / 10.0, p.dmPaperLength / 10.0), QPageSize::Millimeter));
    }
    if (p.dmOrientation == 1 || p.dmOrientation == 2)
        m_printer->setPageOrientation(p.dmOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Taken even when 0, since it is only kept for the next save.
    m_scale = p.dmScale;
    if (p.dmCopies > 0)
        m_printer->setCopyCount(p.dmCopies);
    m_defaultSource = p.dmDefaultSource;
    if (p.dmPrintQuality > 0 && p.dmPrintQuality != m_printer->resolution())
        m_printer->setResolution(p.dmPrintQuality);
    if (p.dmColor == 1 || p.dmColor == 2)
        m_printer->setColorMode(p.dmColor == 2 ? QPrinter::Color : QPrinter::GrayScale);
    if (p.dmDuplex >= 1 && p.dmDuplex <= 3)
        m_printer->setDuplex(p.dmDuplex == 2   ? QPrinter::DuplexLongSide
                             : p.dmDuplex == 3 ? QPrinter::DuplexShortSide
                                               : QPrinter::DuplexNone);
    // The current minimums still apply, so a stored margin below one is ignored.
    SetMarginLeft(p.Left);
    SetMarginTop(p.Top);
    SetMarginRight(p.Right);
    SetMarginBottom(p.Bottom);
    UpdatePageMetrics();
}

// The same name serves as ini section and as registry subkey. Before any load the profile name is
// empty and the result is the bare prefix.
std::string TPageSetupDialog::SectionName(const std::string& name) const { return "PrnSettings_" + name; }

void TPageSetupDialog::SavePrinterSettings()
{
    if (!QueryPrinter())
        return;
    TPrinterProfile p = CurrentProfile();
    const std::string section = SectionName(m_profileName);
    // With neither store named, nothing is saved and no error is raised.
    if (!IniFile.empty()) {
        TIniFile ini(IniFile);
        ini.WriteString(section, "device", p.device);
        ini.WriteString(section, "driver", p.driver);
        ini.WriteString(section, "port", p.port);
        for (int n = 0; n < 10; ++n)
            ini.WriteInteger(section, kIntNames[n], *IntFields(p, n));
        for (const MarginValue& m : kMarginNames)
            ini.WriteInteger(section, m.name, ProfileMargin(p, m.side));
        // Written after all the values, because both loaders accept a profile only when this mark
        // is true.
        ini.WriteBool(section, "PrnParsSaved", true);
    } else if (!RegString.empty()) {
        TRegistry reg;
        if (!reg.OpenKey(RegString + "\\" + section, true))
            return;
        reg.WriteString("device", p.device);
        reg.WriteString("driver", p.driver);
        reg.WriteString("port", p.port);
        for (int n = 0; n < 10; ++n)
            reg.WriteInteger(kIntNames[n], *IntFields(p, n));
        for (const MarginValue& m : kMarginNames)
            reg.WriteInteger(m.name, ProfileMargin(p, m.side));
        reg.WriteBool("PrnParsSaved", true);
    }
}

// Tolerates gaps, unlike the registry form: a missing number reads as 0 and a missing margin as
// 1000, and the rest is still applied.
bool TPageSetupDialog::LoadFromIni(const std::string& section)
{
    TIniFile ini(IniFile);
    if (!ini.ReadBool(section, "PrnParsSaved", false))
        return false;
    TPrinterProfile p;
    p.device = Cut79(ini.ReadString(section, "device", ""));
    p.driver = Cut79(ini.ReadString(section, "driver", ""));
    p.port = Cut79(ini.ReadString(section, "port", ""));
    for (int n = 0; n < 10; ++n)
        *IntFields(p, n) = ini.ReadInteger(section, kIntNames[n], 0);
    for (const MarginValue& m : kMarginNames)
        ProfileMargin(p, m.side) = ini.ReadInteger(section, m.name, 1000);
    ApplyProfile(p);
    return true;
}

bool TPageSetupDialog::LoadFromRegistry(const std::string& key)
{
    TRegistry reg;
    // The mark is tested for existence before it is read, so an unfinished or absent profile
    // counts as not found.
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists("PrnParsSaved") || !reg.ReadBool("PrnParsSaved"))
        return false;
    // Every value must be there; an incomplete profile applies nothing.
    TPrinterProfile p;
    for (const char* name : {"device", "driver", "port"})
        if (!reg.ValueExists(name))
            return false;
    p.device = Cut79(reg.ReadString("device"));
    p.driver = Cut79(reg.ReadString("driver"));
    p.port = Cut79(reg.ReadString("port"));
    for (int n = 0; n < 10; ++n) {
        if (!reg.ValueExists(kIntNames[n]))
            return false;
        *IntFields(p, n) = reg.ReadInteger(kIntNames[n]);
    }
    for (const MarginValue& m : kMarginNames) {
        if (!reg.ValueExists(m.name))
            return false;
        ProfileMargin(p, m.side) = reg.ReadInteger(m.name);
    }
    // Reached only with a complete profile; each earlier return leaves printer and margins
    // untouched.
    ApplyProfile(p);
    return true;
}

bool TPageSetupDialog::LoadPrinterSettings(const std::string& name)
{
    if (!QueryPrinter())
        return false;
    // Set after the printer check, so without a printer the earlier profile name stays current.
    m_profileName = name;
    // A store that throws counts as a failed load, which callers see as a plain false.
    try {
        if (!IniFile.empty())
            return LoadFromIni(SectionName(name));
        if (!RegString.empty())
            return LoadFromRegistry(RegString + "\\" + SectionName(name));
    } catch (const std::exception&) {
        return false;
    }
    return false;
}

TPageSetupDialog* CreateMainPageSetup(QObject* owner)
{
    try {
        // Until release, the unique_ptr deletes the dialog if a later step throws, and its
        // destructor also takes it off the owner's child list.
        auto dialog = std::make_unique<TPageSetupDialog>(owner);
        dialog->SetOptions({TPageSetupFlags::poDefaultMinMargins, TPageSetupFlags::poMargins,
                            TPageSetupFlags::poHundredthsOfMillimeters});
        dialog->SetMarginLeft(1000);
        dialog->SetMarginTop(1000);
        dialog->SetMarginRight(1000);
        dialog->SetMarginBottom(1000);
        // IniFile stays empty, so the profiles of this dialog go to the registry.
        dialog->RegString = "\\Software\\BM\\printerProfiles";
        // With a null owner nobody else frees the dialog, and that falls to the caller.
        return dialog.release(); // the owner frees it
    } catch (const std::exception&) {
        return nullptr;
    }
}
