// Archivo > Guardar como with "Guarde en otros formatos": the save dialog
// is answered on the real platform as a person does (the folder typed and
// entered, the file type chosen, the name typed), the export dialog that
// follows is confirmed, and the file lands in the folder the person chose,
// not in the folder of the last export.
#include "AuthoringWindow.h"

#include "convert/u3expF.h"
#include "foundation/u3Utils_settings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace saveAsOtherFormatTest {

using namespace authwin;

class SaveAsOtherFormatTest : public AuthoringWindowTest {};

// Pastes a text into the dialog's file name box and presses Enter (typed
// key by key, the box's completer list would take the Enter).
void PasteNameAndEnter(QFileDialog* dialog, const QString& text)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    tometest::waitForFileDialog(dialog);
    name->setFocus();
    name->setText(text);
    QTest::keyClick(name, Qt::Key_Return);
}

std::string FileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

TEST_F(SaveAsOtherFormatTest, TheExportGoesIntoTheFolderChosenInTheSaveDialog)
{
    const QString last = env.dir + "/ultima_exportacion";
    const QString chosen = env.dir + "/elegida";
    QDir().mkpath(last);
    QDir().mkpath(chosen);
    // The folder of the last export, for every format.
    WriteOption("ExpDir", authtest::S(last) + "/");
    WriteSetting("exp\\2", "expPathInWindow", authtest::S(last) + "/");
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"primera pagina", "segunda pagina"}));

    bool typeChosen = false;
    tometest::ModalAnswer save(tometest::modalOf<QFileDialog>(), [&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // A failed answer fails the test rather than leaving it waiting.
        QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });
        // Into the other folder, as typed in the name box.
        PasteNameAndEnter(dialog, chosen);
        // The second file type, "Guarde en otros formatos", by the keyboard.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (types) {
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down);
            typeChosen = types->currentIndex() == 1;
        }
        PasteNameAndEnter(dialog, QStringLiteral("salida.rtf"));
    });
    QString folderShown;
    bool exportClicked = false;
    tometest::ModalAnswer exportDialog(tometest::modalOf<TFexp>(), [&](QWidget* w) {
        auto* dialog = qobject_cast<TFexp*>(w);
        folderShown = dialog->Edit1->text();
        exportClicked = tometest::clickButton(dialog, QStringLiteral("Exportar"));
        if (!exportClicked)
            dialog->reject();
    });
    tometest::ModalAnswer seeFolder(tometest::messageBoxSaying(QStringLiteral("Los archivos exportados")),
                                    [](QWidget* box) { tometest::clickButton(box, QStringLiteral("No")); });

    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar como"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return save.answered() && exportDialog.answered(); }))
        << "save dialog answered: " << save.answered() << ", export dialog: " << exportDialog.answered();
    EXPECT_TRUE(typeChosen);
    ASSERT_TRUE(exportClicked);
    ASSERT_TRUE(tometest::waitUntil([&] { return seeFolder.answered(); })) << "the export did not end";
    EXPECT_EQ(QDir::cleanPath(folderShown).toStdString(), QDir::cleanPath(chosen).toStdString());

    const QString written = chosen + "/salida.rtf";
    ASSERT_TRUE(QFile::exists(written)) << "nothing in the chosen folder; in the last one: "
                                        << QDir(last).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_FALSE(QFile::exists(last + "/salida.rtf"));
    const std::string rtf = FileText(written);
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf.substr(0, 40);
    EXPECT_NE(rtf.find("primera pagina"), std::string::npos);
    EXPECT_NE(rtf.find("segunda pagina"), std::string::npos);
    // The book stays the book it was.
    EXPECT_EQ(form->CurrentFileName(), file);
}

} // namespace saveAsOtherFormatTest
