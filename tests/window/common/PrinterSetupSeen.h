#pragma once
// The printer setup ("Configuración de la impresora") as a user sees and
// answers it, and the printer it leaves stored for the print commands.
#include "convert/uRegisterPrint.h"
#include "platform/Registry.h"
#include "WindowTest.h"

#include <QByteArray>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <string>

namespace tometest::printersetup {

// What the printer setup showed when it was answered.
struct TSetupSeen {
    QStringList printers;  // the entries of its list of printers
    QString chosen;        // the entry chosen
    QString state;         // what it said of the print server
    QString file;          // the file a file printer would write
};

inline TSetupSeen LookAt(QWidget* dialog)
{
    TSetupSeen seen;
    if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"))) {
        for (int i = 0; i < printers->count(); ++i)
            if (!printers->itemText(i).isEmpty())
                seen.printers << printers->itemText(i);
        seen.chosen = printers->currentText();
    }
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(QStringLiteral("servidor de impresión")))
            seen.state += label->text();
    if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
        seen.file = file->text();
    return seen;
}

inline std::string Shown(const TSetupSeen& seen)
{
    return ("printers: " + seen.printers.join(", ") + "; chosen: " + seen.chosen + "; said: " + seen.state)
        .toStdString();
}

// Chooses the entry of that text and answers "Aceptar"; false when the
// setup does not offer it (the setup is then cancelled).
inline bool ChooseEntry(QWidget* dialog, const QString& entry)
{
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    const int at = printers ? printers->findText(entry) : -1;
    if (at >= 0)
        printers->setCurrentIndex(at);
    if (at >= 0 && tometest::clickButton(dialog, QStringLiteral("Aceptar")))
        return true;
    static_cast<QDialog*>(dialog)->reject();
    return false;
}

// Answers "Aceptar" on the setup as it is.
inline void Accept(QWidget* dialog)
{
    if (!tometest::clickButton(dialog, QStringLiteral("Aceptar")))
        static_cast<QDialog*>(dialog)->reject();
}

// Chooses printing to that PDF file and answers "Aceptar".
inline bool ChooseFile(QWidget* dialog, const QString& pdf)
{
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (printers && file) {
        printers->setCurrentIndex(printers->count() - 1);
        file->setText(pdf);
        if (tometest::clickButton(dialog, QStringLiteral("Aceptar")))
            return true;
    }
    static_cast<QDialog*>(dialog)->reject();
    return false;
}

// The printer that the settings hold for the print commands, as stored.
inline std::string StoredPrinter()
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly("\\Software\\BM\\printerProfiles\\PrnSettings_" + std::string(kPrinterProfileName)))
        return "(none)";
    return reg.ReadString("device") + "|" + reg.ReadString("port");
}

inline QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tometest::printersetup
