// The licence window in its e-book mode: the template shown without its
// command line, the edited text written in the book's code page behind a
// fresh command line, and the e-book built on "&Ok".
#include "AuthoringFixture.h"
#include "authoring/u3Err.h"
#include "authoring/u3MainForm.h"
#include "foundation/u3Utils_settings.h"
#include "tools/u3EbookBuilder.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace ebookLicenceTest {

TEST(EbookLicenceTest, TheMenuItemAndTheToolbarButtonAreInPlace)
{
    authtest::AuthoringEnv env("ebook-items");
    WriteOption("demoShown", "1");
    TMainForm window;
    for (const char* name : {"SaveSFXebook1", "BEbook"})
        EXPECT_TRUE(window.Item(name)->isEnabled()) << name;
    EXPECT_EQ(window.Item("SaveSFXebook1")->text(), "Guardar ebook/elibro autoejecutable...");
}

#if defined(TOMESCRIBE_PATH)

TEST(EbookLicenceTest, TheEditedLicenceIsWrittenAndTheEbookBuiltOnOk)
{
    authtest::AuthoringEnv env("ebook-licence");
    const QString shipped = QFileInfo(QStringLiteral(TOMESCRIBE_PATH)).absolutePath() + "/EbookUtils/";
    ASSERT_TRUE(QFileInfo(shipped + "tomesfx").isFile()) << "the build puts the e-book files beside the program";
    ASSERT_TRUE(QFileInfo(shipped + "tomeviewer").isFile());
    ASSERT_TRUE(QFileInfo(shipped + "!!licenseE.txt").isFile());

    ebook::TEbookPlan plan;
    plan.UtilsFolder = authtest::S(shipped);
    plan.UserFolder = authtest::S(env.dir) + "/usuario/";
    plan.BookPath = authtest::WriteBook(env.dir + "/libro.nxh", {"uno", "dos"});
    plan.Target = authtest::S(env.dir) + "/libro.exe";
    plan.FirstLine = ebook::LicenceFirstLine("0", "1", "libro.nxh");
    plan.LicenceBody = ebook::LoadLicenceTemplate(plan.UserFolder, plan.UtilsFolder);
    ASSERT_FALSE(plan.LicenceBody.empty());

    TFErr form;
    form.SetEbookMode(plan, 1252, true);
    EXPECT_EQ(form.windowTitle(), "Licensia Ebook");
    EXPECT_FALSE(form.Memo2->isReadOnly());
    EXPECT_FALSE(form.Memo2->toPlainText().startsWith("a=")) << "the command line is not for editing";
    EXPECT_TRUE(form.cbcompress->isChecked());

    form.Memo2->setPlainText(QStringLiteral("Licencia de Peña\nsegunda línea"));
    form.Button1Click();
    ASSERT_EQ(form.EbookResult(), ebook::TEbookBuilder::TResult::Built);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.LabelWarn->text(), ">>C-OK >>" + env.dir + "/libro.exe");
    EXPECT_EQ(tometest::readFile(env.dir + "/usuario/!!licenseE.txt"),
              QByteArray("v=tomeviewer /INITV libro.nxh\r\nLicencia de Pe\xF1" "a\r\nsegunda l\xEDnea\r\n"));
    EXPECT_TRUE(QFileInfo(env.dir + "/libro.exe").isExecutable());
    EXPECT_FALSE(QFile::exists(env.dir + "/libro.zip"));
    EXPECT_FALSE(QFile::exists(env.dir + "/libro-test.zip"));

    // The next build starts from this licence.
    EXPECT_EQ(ebook::LoadLicenceTemplate(plan.UserFolder, plan.UtilsFolder), "Licencia de Pe\xF1" "a\r\nsegunda l\xEDnea\r\n");
}

#endif

} // namespace ebookLicenceTest
