// The choice shown when an HTML file is opened: after "Buscar..." found the
// book, the label names the book found and the search button goes.
#include "convert/u3ScegliApriHtml.h"

#include "TestEnv.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace scegliApriHtmlTest {

TEST(ScegliApriHtml, AfterTheSearchTheLabelNamesTheBookFound)
{
    const std::string folder = tometest::newScratchSubdir("scegli").toStdString() + "/";
    const std::string found = folder + "hallado.nxh";
    tometest::writeFile(QString::fromStdString(found), "NXH");
    TFScegliApriHtml dialog;
    dialog.SourceBook = folder + "perdido.nxh";
    dialog.OnFindBook = [&](std::string& book) {
        EXPECT_EQ(book, folder + "perdido.nxh");
        book = found;
        return true;
    };
    dialog.FormShow();
    ASSERT_FALSE(dialog.BCerca->isHidden());
    EXPECT_TRUE(dialog.BCerca->isEnabled());
    QTest::mouseClick(dialog.BCerca, Qt::LeftButton);
    EXPECT_EQ(dialog.SourceBook, found);
    EXPECT_EQ(dialog.Label1->text().toStdString(),
              "Esta página HTML viene del hipertexto  \"" + found +
                  "\": Tomescribe utilizará la página en su formato nativo, o sea, se formará la página del "
                  "hipertexto.");
    EXPECT_TRUE(dialog.BCerca->isHidden());
}

} // namespace scegliApriHtmlTest
