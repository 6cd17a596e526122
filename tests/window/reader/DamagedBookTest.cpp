// Damaged books named on the reading program's command line: each says
// what the book's loader says of it, as in the authoring program. A book
// cut short says that it could not be read, an empty file opens as a new
// book of that name, and only a file that does not start as a book is
// "Formato no reconocido.".
#include "BoxesAnswered.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHset.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace damagedBookTest {

class DamagedBookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("damagedbook");
    }
    void TearDown() override { platform::setProgramKind(platform::ProgramKind::Authoring); }

    QString dir;
};

TEST_F(DamagedBookTest, EachDamagedBookSaysWhatTheLoaderSaysOfIt)
{
    // A whole book, as the authoring program writes it.
    const QString whole = dir + "/entero.nxh";
    readertest::WriteBook(whole);
    const QByteArray book = tometest::readFile(whole);
    ASSERT_GT(book.size(), 2400);
    QByteArray foreign = book;
    foreign.replace(0, 4, "ZIPX");

    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::string> said; // after the file's path is put in
        bool opens;                    // the window holds a book of that name
    } cases[] = {
        // The header whole, the directory and the records cut off.
        {"cortado.nxh", book.left(2100), {"Error al leer el archivo:  @"}, false},
        // One byte short of a header.
        {"corto.nxh", book.left(1977), {"Error al leer el archivo:  @"}, false},
        {"vacio.nxh", QByteArray(), {}, true},
        {"ajeno.nxh", foreign, {"Formato no reconocido.", "Error al leer el archivo:  @"}, false},
    };
    platform::setProgramKind(platform::ProgramKind::Reading);
    for (const Case& c : cases) {
        const std::string path = (dir + "/" + c.name).toStdString();
        tometest::writeFile(QString::fromStdString(path), c.bytes);
        std::vector<std::string> expected;
        for (std::string text : c.said) {
            if (const size_t at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, path);
            expected.push_back(text);
        }
        tometest::TBoxesAnswered boxes;
        std::unique_ptr<TMainForm> form = readertest::MakeWindow({path});
        ASSERT_TRUE(tometest::showAndActivate(form.get())) << c.name;
        readertest::Settle(*form);
        tometest::waitUntil([&] { return boxes.texts.size() >= expected.size(); });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(boxes.texts, expected) << c.name;
        EXPECT_EQ(form->mainNXHset().NXHFileName(), c.opens ? path : std::string()) << c.name;
        EXPECT_EQ(form->CurrentFile(), c.opens ? path : std::string()) << c.name;
        EXPECT_TRUE(form->isVisible()) << c.name;
    }
}

} // namespace damagedBookTest
