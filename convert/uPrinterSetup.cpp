#include "convert/uPrinterSetup.h"

#include "convert/uPrintDevice.h"
#include "convert/uPrintQueue.h"
#include "convert/uRegisterPrint.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <utility>

namespace {

// The mark of the entry that stands for the stored queue in the list of
// printers.
const QString kStoredQueueMark = QStringLiteral("tome:stored-queue");

// Makes the toolkit's print dialog the printer setup.
void MakePrinterSetup(QPrintDialog& dialog)
{
    // It chooses the printer, its paper and the file a PDF goes to; it
    // prints nothing, so it asks for no pages and no copies.
    dialog.setWindowTitle(QString::fromUtf8(kPrinterSetupTitle));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("Aceptar"));
    // The page range and the copies share the dialog's first tab of options.
    auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabs"));
    auto* copies = dialog.findChild<QWidget*>(QStringLiteral("copiesTab"));
    if (tabs && copies && tabs->indexOf(copies) >= 0)
        tabs->removeTab(tabs->indexOf(copies));
}

// Chooses an entry of the list of printers once the dialog shows (the
// toolkit chooses the file printer for a printer that is not a queue it
// lists, and its first queue for a file printer).
class TChoiceOnShow : public QObject {
public:
    TChoiceOnShow(QComboBox& printers, std::function<int()> index) : m_printers(printers), m_index(std::move(index)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_done) {
            m_done = true;
            m_printers.setCurrentIndex(m_index());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox& m_printers;
    std::function<int()> m_index;
    bool m_done = false;
};

// Says over the dialog's printer that the print server does not answer.
void SayServerSilent(QPrintDialog& dialog, const QString& text)
{
    auto* label = new QLabel(text, &dialog);
    label->setObjectName(QStringLiteral("PrintServerState"));
    label->setWordWrap(true);
    if (auto* layout = qobject_cast<QBoxLayout*>(dialog.layout()))
        layout->insertWidget(0, label);
}

} // namespace

bool ExecPrinterSetup(QPrinter& printer, QWidget* parent)
{
    // The queue the printer stands for, read before the dialog changes the
    // printer to what it lists.
    const QString stored = StoredPrinterQueue(printer);
    const QString file = printer.outputFileName();
    const bool filePrinter = stored.isEmpty() && printer.outputFormat() == QPrinter::PdfFormat && !file.isEmpty();
    const bool serverAnswers = PrintServerAnswers();
    QPrintDialog dialog(&printer, parent);
    MakePrinterSetup(dialog);
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    std::unique_ptr<TChoiceOnShow> choice;
    if (!serverAnswers) {
        QString text = QString::fromUtf8(kPrintServerSilentText) + QLatin1Char('\n');
        if (!stored.isEmpty() && printers && printers->findText(stored) < 0) {
            // The stored queue leads the list, chosen; the toolkit takes it
            // for a queue it cannot reach and leaves the printer alone.
            printers->insertItem(0, stored, kStoredQueueMark);
            choice = std::make_unique<TChoiceOnShow>(*printers, [] { return 0; });
            text += QString::fromUtf8(kStoredQueueKeptText).arg(stored);
        } else {
            text += QString::fromUtf8(kOnlyFilePrinterText);
        }
        SayServerSilent(dialog, text);
    }
    // A file printer shows as such, its file named (the file printer is
    // the list's last entry).
    if (filePrinter && printers)
        choice = std::make_unique<TChoiceOnShow>(*printers, [printers] { return printers->count() - 1; });
    if (choice)
        dialog.installEventFilter(choice.get());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (choice)
        dialog.removeEventFilter(choice.get());
    const bool keptStored = printers && printers->currentData().toString() == kStoredQueueMark;
    // Cancelled, or the stored queue kept: the printer stands for it again
    // (the dialog set the printer to each entry chosen on the way).
    if (!stored.isEmpty() && (!accepted || keptStored)) {
        SetPrinterQueue(printer, stored);
    } else if (accepted) {
        ForgetPrinterQueue(printer);
    } else if (filePrinter) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    }
    // The dialog asks before it takes a file that exists: the print that
    // follows does not ask again.
    if (accepted && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        NoteReplacementConfirmed(printer.outputFileName());
    return accepted;
}
