/*
 * Runs poppler's command line tools on a PDF and returns or parses what they print. A tool that
 * fails shows only as empty or partial text, which the page count turns into 0.
 */
#include "PdfCheck.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace tometest {

namespace {

QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // The result is not checked: after 60 seconds the output so far is returned, and p's
    // destructor kills the tool.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

bool HasPdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QString PdfInfo(const QString& path)
{
    return Run(QStringLiteral("pdfinfo"), {path});
}

int PdfPageCount(const QString& path)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(PdfInfo(path));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString PdfText(const QString& path, int page, bool layout)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The "-" sends the text to standard output, where Run reads it, instead of to a file.
    args << path << QStringLiteral("-");
    return Run(QStringLiteral("pdftotext"), args);
}

} // namespace tometest
