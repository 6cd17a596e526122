#pragma once
// The reading window on a book, printing as a user prints from it: its
// printer starts as on a machine with no printer (a PDF printer with no
// file, no stored printer setup), and the printer setup is answered as it
// opens from a menu item.
#include "PrinterSetupSeen.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "convert/uFprint.h"
#include "convert/uRegisterPrint.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "platform/Registry.h"
#include "reader/u3MainFormR.h"

#include <QPrinter>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace readerprinting {

// The program's printer as on a machine with no printer: a PDF printer that
// has no file yet.
inline void PrinterWithoutFile()
{
    QPrinter& printer = ProgramPrinter();
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::PdfFormat);
}

// Base is ::testing::Test or a ::testing::TestWithParam.
template <class Base>
class TReaderPrintingTest : public Base {
protected:
    static void SetUpTestSuite()
    {
        RegisterPageViewServices();
        RegisterPrintServices();
    }
    // The reading program with no settings and no printer; a fresh folder.
    void Prepare(const QString& folder)
    {
        readertest::ClearReaderSettings();
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        PrinterWithoutFile();
        platform::setProgramKind(platform::ProgramKind::Reading);
        dir = tometest::newScratchSubdir(folder);
    }
    void TearDown() override
    {
        form.reset();
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        PrinterWithoutFile();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }
    void OpenOn(const readertest::TBookPlan& plan)
    {
        const QString path = dir + "/libro.nxh";
        readertest::WriteBook(path, plan);
        form = readertest::OpenWindow({path.toStdString()});
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        readertest::Settle(*form);
    }
    // Runs a menu item that opens the printer setup and answers it.
    void RunSetup(const QStringList& item, const std::function<void(QWidget*)>& answer)
    {
        tometest::printersetup::RunSetup(form.get(), item, answer);
    }

    QString dir;
    std::unique_ptr<TMainForm> form;
};

} // namespace readerprinting
