#include "convert/uPrintQueue.h"

#include "convert/uNXHpageP.h"

#include <QByteArray>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

#include <cups/cups.h>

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

} // namespace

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
    const char* answer = cupsLastErrorString();
    throw EPrintRefused(answer && *answer ? std::string(answer)
                                          : "estado " + std::to_string(static_cast<int>(cupsLastError())));
}
