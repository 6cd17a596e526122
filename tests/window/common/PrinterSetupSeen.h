#pragma once
// The printer setup ("Configuración de la impresora") as a user sees and
// answers it, the queue of the test's own print server chosen in it, and
// the printer it leaves stored for the print commands.
#include "convert/uRegisterPrint.h"
#include "platform/Registry.h"
#include "PrintServer.h"
#include "WindowTest.h"

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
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

// Chooses the entry of that text and answers "Aceptar", doing what happens
// meanwhile before; false when the setup does not offer it (the setup is
// then cancelled).
inline bool ChooseEntry(QWidget* dialog, const QString& entry, const std::function<void()>& meanwhile = {})
{
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    const int at = printers ? printers->findText(entry) : -1;
    if (at >= 0)
        printers->setCurrentIndex(at);
    if (at >= 0 && meanwhile)
        meanwhile();
    if (at >= 0 && tometest::clickButton(dialog, QStringLiteral("Aceptar")))
        return true;
    static_cast<QDialog*>(dialog)->reject();
    return false;
}

// The same with the queue of the test's own print server.
inline bool ChooseQueue(QWidget* dialog, const std::function<void()>& meanwhile = {})
{
    return ChooseEntry(dialog, tometest::PrintServer::Queue(), meanwhile);
}

// Starts the test's own print server; false when this machine cannot run
// it, with the reason for the test's skip in *skip.
inline bool StartServer(tometest::PrintServer& server, std::string* skip)
{
    QString why;
    if (server.Start(&why))
        return true;
    *skip = "no print server of the test's own: " + why.toStdString();
    return false;
}

// Clicks the menu item of the window that opens the printer setup, and
// answers the setup as it opens.
inline void RunSetup(QWidget* window, const QStringList& item, const std::function<void(QWidget*)>& answer)
{
    tometest::ModalAnswer setup(tometest::modalOf<QPrintDialog>(), answer);
    ASSERT_TRUE(tometest::clickMenu(window, item));
    ASSERT_TRUE(tometest::waitUntil([&] { return setup.answered(); })) << "no printer setup";
    ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

// Archivo > Configuración de la impresora: the queue of the test's own
// print server chosen, "Aceptar"; a fatal failure when the setup does not
// offer the queue.
inline void ChooseQueueInSetup(QWidget* window)
{
    bool offered = false;
    ASSERT_NO_FATAL_FAILURE(RunSetup(window, {QStringLiteral("Archivo"), QStringLiteral("Configuración de la impresora")},
                                     [&](QWidget* w) { offered = ChooseQueue(w); }));
    ASSERT_TRUE(offered) << "the printer setup does not offer the queue";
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
