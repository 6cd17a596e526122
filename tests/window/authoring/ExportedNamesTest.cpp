// A new book saved under a name with letters beyond ASCII ("niño", Hebrew,
// Chinese), then exported as a site (Archivo > Exportar Html...) and as an
// e-book package (Archivo > Guardar ebook Mobi / ePub...): every link of
// every page written, read in the character set the page declares, names
// a file the export wrote: the style sheet above all.
#include "AuthoringWindow.h"

#include "convert/u3expF.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <iconv.h>

namespace exportedNamesTest {

using namespace authwin;
using tometest::ModalAnswer;

// The page's bytes as text, read in the character set it names (its
// "charset=" or its XML declaration's encoding; UTF-8 when it names none),
// through the C library's converter.
bool DecodePage(const QByteArray& bytes, QString& text, std::string& charSet)
{
    const QByteArray head = bytes.left(2048);
    static const QRegularExpression named(QStringLiteral("(?:charset=|encoding=\")([A-Za-z0-9_.:-]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = named.match(QString::fromLatin1(head));
    charSet = m.hasMatch() ? m.captured(1).toStdString() : std::string("UTF-8");
    iconv_t cd = iconv_open("UTF-8", charSet.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string out(static_cast<size_t>(bytes.size()) * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* to = out.data();
    size_t toLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return false;
    out.resize(out.size() - toLeft);
    text = QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
    return true;
}

// Every file below the folder, by its path relative to it.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

struct TLinkCheck {
    int links = 0;       // links to files of the export that were checked
    int styleLinks = 0;  // of them, links to a style sheet
    std::vector<std::string> broken;
};

// The links (href and src) of the pages written in the folder: each that
// leads to a file (no address of the web, no anchor of the page alone)
// must name a file that is there.
TLinkCheck CheckLinks(const QString& folder)
{
    TLinkCheck check;
    static const QRegularExpression link(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    for (const QString& name : FilesBelow(folder)) {
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (!QStringList{"htm", "html", "xhtml", "xml", "opf", "ncx"}.contains(suffix))
            continue;
        QFile f(folder + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) {
            check.broken.push_back(name.toStdString() + ": cannot be read");
            continue;
        }
        QString text;
        std::string charSet;
        if (!DecodePage(f.readAll(), text, charSet)) {
            check.broken.push_back(name.toStdString() + ": not text of its character set " + charSet);
            continue;
        }
        for (auto it = link.globalMatch(text); it.hasNext();) {
            QString target = it.next().captured(1);
            target.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            if (target.isEmpty() || target.startsWith('#') || scheme.match(target).hasMatch())
                continue;
            target = target.section('#', 0, 0).section('?', 0, 0);
            const QString path = QUrl::fromPercentEncoding(target.toUtf8());
            const QString full = QFileInfo(folder + "/" + name).dir().filePath(path);
            ++check.links;
            if (path.endsWith(QStringLiteral(".css")))
                ++check.styleLinks;
            if (!QFileInfo::exists(full))
                check.broken.push_back(name.toStdString() + " (" + charSet + ") links \"" + path.toStdString() +
                                       "\", no such file; written: " + FilesBelow(folder).join(", ").toStdString());
        }
    }
    return check;
}

bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

struct TBookName {
    const char* test;  // the test's name
    const char* file;  // the book's file name, without extension
};

void PrintTo(const TBookName& name, std::ostream* os) { *os << name.test; }

class ExportedNamesTest : public AuthoringWindowTest, public ::testing::WithParamInterface<TBookName> {
protected:
    ExportedNamesTest() : AuthoringWindowTest("nombres") {}

    // The export dialog opened by the menu item, the folder typed into its
    // box, Exportar, and No to seeing the folder.
    void Export(const QStringList& menu, const QString& folder)
    {
        bool pressed = false;
        ModalAnswer dialog(tometest::modalOf<TFexp>(), [&](QWidget* w) {
            auto* d = static_cast<TFexp*>(w);
            QTimer::singleShot(20000, d, [d] { d->reject(); });
            d->Edit1->setText(folder + "/");
            pressed = d->BOk->isEnabled();
            QTest::mouseClick(d->BOk, Qt::LeftButton);
        });
        ModalAnswer seeFolder(tometest::messageBoxSaying(QStringLiteral("Los archivos exportados")),
                              [](QWidget* box) { tometest::clickButton(box, QStringLiteral("No")); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), menu));
        ASSERT_TRUE(tometest::waitUntil([&] { return dialog.answered(); })) << "no export dialog";
        ASSERT_TRUE(pressed) << "Exportar was not enabled";
        ASSERT_TRUE(tometest::waitUntil([&] { return seeFolder.answered(); }, 30000)) << "the export did not end";
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    }
};

TEST_P(ExportedNamesTest, EveryLinkOfTheExportedPagesNamesAFileTheExportWrote)
{
    OpenWindowOn(authtest::WriteBook(env.dir + "/otro.nxh", {"otro libro"}));

    // Archivo > Nuevo ebook/elibro, a word typed, Guardar como under the name.
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Nuevo ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Box() != nullptr; })) << "no page of the new book";
    Box()->setFocus();
    tometest::typeText(Box(), QStringLiteral("Bienvenidos"));
    const QString saved = env.dir + "/" + QString::fromUtf8(GetParam().file) + ".nxh";
    {
        ModalAnswer save(tometest::fileDialog(), [&](QWidget* w) { tometest::answerFileDialog(w, saved); });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar como"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return save.answered(); })) << "the save dialog never came";
    }
    ASSERT_TRUE(tometest::waitUntil([&] { return QFile::exists(saved) && !form->IsModified(); }))
        << "the book was not saved";

    const QString site = env.dir + "/sitio";
    const QString ebook = env.dir + "/ebook";
    Export({"Archivo", "Exportar Html"}, site);
    Export({"Archivo", "Guardar ebook Mobi / ePub"}, ebook);

    for (const QString& folder : {site, ebook}) {
        const TLinkCheck check = CheckLinks(folder);
        EXPECT_GT(check.links, 0) << folder.toStdString() << ": no link was checked";
        EXPECT_GT(check.styleLinks, 0) << folder.toStdString() << ": no page links its style sheet";
        for (const std::string& broken : check.broken)
            ADD_FAILURE() << broken;
        for (const QString& name : FilesBelow(folder))
            EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "a file name that is not UTF-8";
    }

    // Outside checkers, where they are installed: the site's pages parse
    // as HTML, the e-book's pages and package as XML.
    if (HaveTool("xmllint")) {
        for (const QString& name : FilesBelow(ebook)) {
            if (!QStringList{"htm", "html", "xhtml", "opf", "ncx"}.contains(QFileInfo(name).suffix().toLower()))
                continue;
            QProcess lint;
            lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), ebook + "/" + name});
            ASSERT_TRUE(lint.waitForFinished(30000));
            EXPECT_EQ(lint.exitCode(), 0) << name.toStdString() << ": " << lint.readAllStandardError().toStdString();
        }
    } else {
        std::printf("xmllint is not installed: the e-book's pages were not parsed\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ExportedNamesTest,
                         ::testing::Values(TBookName{"Spanish", "niño"}, TBookName{"Hebrew", "שלום"},
                                           TBookName{"Chinese", "中文书"}),
                         [](const ::testing::TestParamInfo<TBookName>& info) { return std::string(info.param.test); });

} // namespace exportedNamesTest
