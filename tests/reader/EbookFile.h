#pragma once
// A stand-alone e-book as its author makes one: an archive of the reading
// program, its licence (whose first line starts the program on the book)
// and the book, behind the self-extracting stub and its length field.
#include "ReaderTestUtil.h"
#include "TestEnv.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace readertest {

inline QByteArray ReadIfThere(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Why an e-book cannot be made here; empty when it can.
inline std::string WhyNoEbook()
{
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        return "Info-ZIP zip is not installed";
    return {};
}

// The e-book: the stub, its 8-byte length field, the archive.
inline std::string EbookBytes(const std::string& stub, const std::string& zip)
{
    std::string exe = stub;
    const auto putLe32 = [&exe](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            exe += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    putLe32(static_cast<uint32_t>(stub.size() + 8 + zip.size()));
    putLe32(0);
    return exe + zip;
}

// Writes the executable e-book `exe` holding the reading program `program`
// and the book `bookName` with the title, its parts gathered in `src`.
inline void WriteEbook(const QString& exe, const QString& stub, const QString& src, const QString& program,
                       const QString& bookName, const std::string& title)
{
    ASSERT_TRUE(QFile::copy(program, src + "/tomeviewer"));
    tometest::writeFile(src + "/!!licenseE.txt", "a=tomeviewer /INIT " + bookName.toUtf8() + "\r\nLicencia de prueba\r\n");
    TBookPlan plan;
    plan.title = title;
    WriteBook(src + "/" + bookName, plan);
    QProcess zip;
    zip.setWorkingDirectory(src);
    zip.start(QStringLiteral("zip"), {"-q", "-X", "ebook.zip", "tomeviewer", "!!licenseE.txt", bookName});
    ASSERT_TRUE(zip.waitForFinished(60000));
    ASSERT_EQ(zip.exitCode(), 0);
    tometest::writeFile(exe, QByteArray::fromStdString(EbookBytes(tometest::readFile(stub).toStdString(),
                                                                  tometest::readFile(src + "/ebook.zip").toStdString())));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
}

} // namespace readertest
