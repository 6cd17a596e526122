// Where a copied text came from, and the address of a page of another book.
// Rewriting the selection data itself lives with the selection data
// (uNXHTextAttributes_sel.cpp).
#include "textengine/uTextPasteOrigin.h"

#include "book/uNXHset.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <vector>

namespace {

QString LocalName(const std::string& file) { return QFile::decodeName(QByteArray::fromStdString(file)); }

// The book's file while one exists on disk; empty for a book never saved.
std::string ExistingFile(const TNXHset& book)
{
    const std::string& file = book.NXHFileName();
    if (file.empty() || !QFileInfo(LocalName(file)).isFile())
        return {};
    return file;
}

bool SameFile(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    const QString ca = QFileInfo(LocalName(a)).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(LocalName(b)).canonicalFilePath();
}

std::vector<std::string> FoldersOf(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    const size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
    for (char c : folder) {
        if (c == '/' || c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string AsciiLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

TTextOrigin TTextOrigin::Of(const TNXHset& book)
{
    TTextOrigin origin;
    // The book object is kept for the program's life and takes every book
    // made or opened in it: the book it holds now is told by its serial.
    origin.instance = std::to_string(QCoreApplication::applicationPid()) + ":"
                      + std::to_string(reinterpret_cast<std::uintptr_t>(&book)) + ":"
                      + std::to_string(book.BookSerial());
    origin.file = ExistingFile(book);
    return origin;
}

std::string TTextOrigin::Encode() const { return instance + std::string(1, '\0') + file; }

std::optional<TTextOrigin> TTextOrigin::Decode(const std::string& bytes)
{
    const size_t zero = bytes.find('\0');
    if (zero == 0 || zero == std::string::npos || bytes.find('\0', zero + 1) != std::string::npos)
        return std::nullopt;
    TTextOrigin origin;
    origin.instance = bytes.substr(0, zero);
    origin.file = bytes.substr(zero + 1);
    return origin;
}

bool TTextOrigin::IsBook(const TNXHset& book) const
{
    const TTextOrigin here = Of(book);
    if (!file.empty())
        return !here.file.empty() && SameFile(file, here.file);
    return instance == here.instance;
}

std::string BookLinkText(const std::string& openBookFile, const std::string& file, int32_t page)
{
    const std::string name = file.substr(file.find_last_of("/\\") + 1);
    const std::vector<std::string> their = FoldersOf(file);
    std::string relative;
    if (openBookFile.empty()) {
        // No folder to start from: the whole path.
        relative = "/";
        for (const std::string& folder : their)
            relative += folder + "/";
    } else {
        const std::vector<std::string> own = FoldersOf(openBookFile);
        size_t shared = 0;
        while (shared < own.size() && shared < their.size() && AsciiLower(own[shared]) == AsciiLower(their[shared]))
            ++shared;
        for (size_t i = shared; i < own.size(); ++i)
            relative += "..\\";
        for (size_t i = shared; i < their.size(); ++i)
            relative += their[i] + "\\";
    }
    return "vorta://" + relative + name + "|" + std::to_string(page < 0 ? 0 : page);
}
