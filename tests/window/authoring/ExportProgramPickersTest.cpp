// The export dialog's program pickers: the help compiler's "..." button and
// the e-book compiler's button open a file dialog on the file type that
// lists every file, so that a program of this system, which has no ".exe",
// shows and can be chosen.
#include "AuthoringWindow.h"

#include "convert/u3expF.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

namespace exportProgramPickersTest {

using namespace authwin;

class ExportProgramPickersTest : public AuthoringWindowTest {};

// Whether a file name matches one of the patterns of a name filter as the
// file dialog shows it ("Programas (*.exe *.com)").
bool FilterLists(const QString& nameFilter, const QString& fileName)
{
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return false;
    for (const QString& pattern : nameFilter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                               QRegularExpression::CaseInsensitiveOption)
                .match(fileName)
                .hasMatch())
            return true;
    return false;
}

// Answers the next file dialog with the path, keeping the file type it
// opened on.
std::unique_ptr<tometest::ModalAnswer> ChooseFile(const QString& path, QString& shownFilter)
{
    return std::make_unique<tometest::ModalAnswer>(tometest::fileDialog(), [path, &shownFilter](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // A failed answer fails the test rather than leaving it waiting.
        QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });
        shownFilter = dialog->selectedNameFilter();
        tometest::answerFileDialog(dialog, path);
    });
}

TEST_F(ExportProgramPickersTest, BothPickersOpenOnEveryFile)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/libro.nxh", {"primera pagina"}));
    const QString helpCompiler = env.dir + "/chmcmd";
    const QString ebookCompiler = env.dir + "/kindlegen";
    tometest::writeFile(helpCompiler, "#!/bin/sh\n");
    tometest::writeFile(ebookCompiler, "#!/bin/sh\n");

    QString helpFilter;
    QString ebookFilter;
    QString helpChosen;
    QString ebookChosen;
    bool asked = false;
    std::unique_ptr<tometest::ModalAnswer> files;
    std::unique_ptr<tometest::ModalAnswer> question;
    tometest::ModalAnswer exportDialog(tometest::modalOf<TFexp>(), [&](QWidget* w) {
        auto* dialog = qobject_cast<TFexp*>(w);
        files = ChooseFile(helpCompiler, helpFilter);
        dialog->BSfoglia->click();
        helpChosen = dialog->EhcpPath->text();
        // "Yes": a compiler of one's own, looked for on the disk.
        question = std::make_unique<tometest::ModalAnswer>(
            tometest::messageBoxSaying(QStringLiteral("compilador OPF")), [&](QWidget* box) {
                asked = true;
                tometest::clickBoxButton(box, QMessageBox::Yes);
            });
        files = ChooseFile(ebookCompiler, ebookFilter);
        dialog->SBbrowseMobiGen->click();
        ebookChosen = QString::fromStdString(dialog->MobiCompilerPath());
        dialog->reject();
    });
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Exportar Html Help"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return exportDialog.answered(); }));

    EXPECT_TRUE(FilterLists(helpFilter, QStringLiteral("chmcmd"))) << helpFilter.toStdString();
    EXPECT_EQ(helpChosen.toStdString(), helpCompiler.toStdString());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(FilterLists(ebookFilter, QStringLiteral("kindlegen"))) << ebookFilter.toStdString();
    EXPECT_EQ(ebookChosen.toStdString(), ebookCompiler.toStdString());
}

} // namespace exportProgramPickersTest
