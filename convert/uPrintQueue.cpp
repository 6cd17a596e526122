#include "convert/uPrintQueue.h"

#include "convert/uNXHpageP.h"

#include <QByteArray>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <cups/cups.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The printer engine's property that holds the options the printer
// dialog chose for the queue, as name and value, one after the other.
constexpr auto kQueueOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The options of one submission, freed with it.
class TQueueOptions {
public:
    TQueueOptions() = default;
    ~TQueueOptions() { cupsFreeOptions(m_count, m_options); }
    TQueueOptions(const TQueueOptions&) = delete;
    TQueueOptions& operator=(const TQueueOptions&) = delete;

    void Add(const QByteArray& name, const QByteArray& value)
    {
        m_count = cupsAddOption(name.constData(), value.constData(), m_count, &m_options);
    }
    int Count() const { return m_count; }
    cups_option_t* List() const { return m_options; }

private:
    int m_count = 0;
    cups_option_t* m_options = nullptr;
};

void AddPrinterChoices(const QPrinter& printer, TQueueOptions& options)
{
    const QPageLayout layout = printer.pageLayout();
    options.Add("media", layout.pageSize().key().toLocal8Bit());
    if (printer.copyCount() > 1) {
        options.Add("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            options.Add("Collate", "True");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.Add("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        options.Add("sides", layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                           : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: options.Add("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.Add("sides", "two-sided-short-edge"); break;
    }
    if (layout.orientation() == QPageLayout::Landscape)
        options.Add("landscape", "");
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList chosen = engine->property(kQueueOptionsProperty).toStringList();
        for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
            options.Add(chosen[i].toLocal8Bit(), chosen[i + 1].toLocal8Bit());
    }
}

// Whether the print server takes a connection now. (A server that is not
// there leaves the print library's own error, "internal", with the
// system's words for the failed connection.)
bool ServerAnswers()
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

constexpr const char* kServerDownCause =
    "el servidor de impresi\xC3\xB3n no est\xC3\xA1 en marcha o no se puede conectar con \xC3\xA9l";
constexpr const char* kQueueGoneCause = "la impresora ya no existe en el servidor";

// The queues remembered for printers whose queue the server did not list.
std::map<const QPrinter*, QString>& WantedQueues()
{
    static std::map<const QPrinter*, QString> queues;
    return queues;
}

// A remembered queue stands only while the printer is what the toolkit
// left of it: a file printer without a file name. A printer set since to a
// queue or a file wants it no more.
bool StillWantsQueue(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
}

// Whether the server lists the queue now.
bool ServerHasQueue(const QByteArray& queue)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
    return true;
}

// Why the server did not take the job for the queue, in the program's
// words for the causes a user meets; any other in the server's own words.
// (A queue the server no longer has leaves the print library's own error,
// "internal", with the system's words for a missing file.)
std::string RefusalCause(ipp_status_t status, const char* serverText, const QByteArray& queue)
{
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || (status == IPP_STATUS_ERROR_INTERNAL && !ServerAnswers()))
        return kServerDownCause;
    if (status == IPP_STATUS_ERROR_INTERNAL && !ServerHasQueue(queue))
        return kQueueGoneCause;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return "la impresora no acepta trabajos en este momento";
    // The server's limits on the jobs it keeps (all, a printer's, a
    // user's, a quota) answer "not possible".
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return "el servidor ha llegado a su l\xC3\xADmite de trabajos; vuelva a intentarlo cuando termine alguno";
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
        return kQueueGoneCause;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return "este usuario no tiene permiso para imprimir en esa impresora";
    default:
        break;
    }
    if (serverText && *serverText)
        return serverText;
    return "estado " + std::to_string(static_cast<int>(status));
}

} // namespace

void SetPrinterQueue(QPrinter& printer, const QString& queue)
{
    // The toolkit carries a file name over to a queue, whose jobs would
    // then go to that file.
    if (!printer.outputFileName().isEmpty())
        printer.setOutputFileName(QString());
    printer.setPrinterName(queue);
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == queue) {
        ForgetPrinterQueue(printer);
        return;
    }
    // Not another queue meanwhile: a file printer without a file name.
    if (printer.outputFormat() != QPrinter::PdfFormat)
        printer.setOutputFormat(QPrinter::PdfFormat);
    WantedQueues()[&printer] = queue;
}

bool PrintServerAnswers() { return ServerAnswers(); }

QString StoredPrinterQueue(const QPrinter& printer)
{
    const QString wanted = WantedPrinterQueue(printer);
    if (!wanted.isEmpty())
        return wanted;
    return PrintsToQueue(printer) ? printer.printerName() : QString();
}

void ReachPrinterQueue(QPrinter& printer)
{
    const auto wanted = WantedQueues().find(&printer);
    if (wanted == WantedQueues().end())
        return;
    if (!StillWantsQueue(printer)) {
        WantedQueues().erase(wanted);
        return;
    }
    const QString queue = wanted->second;
    printer.setPrinterName(queue);
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == queue) {
        ForgetPrinterQueue(printer);
        return;
    }
    throw EPrintRefused(ServerAnswers() ? kQueueGoneCause : kServerDownCause);
}

void ForgetPrinterQueue(const QPrinter& printer) { WantedQueues().erase(&printer); }

QString WantedPrinterQueue(const QPrinter& printer)
{
    const auto wanted = WantedQueues().find(&printer);
    return wanted == WantedQueues().end() || !StillWantsQueue(printer) ? QString() : wanted->second;
}

bool PrintsToQueue(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty() &&
           !printer.printerName().isEmpty();
}

int SubmitToQueue(const QPrinter& printer, const QString& file, const std::string& title)
{
    TQueueOptions options;
    AddPrinterChoices(printer, options);
    // A printer's instance ("queue/instance") only names its own settings:
    // the job goes to the queue.
    const QByteArray queue = printer.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), file.toLocal8Bit().constData(),
                                   title.c_str(), options.Count(), options.List());
    if (job > 0)
        return job;
    // The library's error goes with the next call: it is read first.
    const ipp_status_t status = cupsLastError();
    const std::string answer = cupsLastErrorString() ? cupsLastErrorString() : "";
    throw EPrintRefused(RefusalCause(status, answer.c_str(), queue));
}
