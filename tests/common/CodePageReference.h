#pragma once
// The reference tables of the single-byte code pages kept with the tests
// (tests/data/codepages, made once from a source that shares nothing with
// the program's own tables).
#include <QString>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tometest {

// The pages that have a reference table.
inline const std::array<int, 11>& ReferenceCodePages()
{
    static const std::array<int, 11> pages{437, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
    return pages;
}

// The character of every byte of a page; no value where the page leaves the
// byte undefined. The test fails when the table cannot be read.
using CodePageReference = std::array<std::optional<char32_t>, 256>;

inline CodePageReference ReadCodePageReference(int codePage)
{
    CodePageReference table{};
    const char* data = std::getenv("TOME_TEST_DATA");
    if (!data) {
        ADD_FAILURE() << "TOME_TEST_DATA names no test data folder";
        return table;
    }
    const std::string path = std::string(data) + "/codepages/cp" + std::to_string(codePage) + ".txt";
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "no reference table " << path;
        return table;
    }
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string byteText, charText;
        fields >> byteText >> charText;
        const unsigned long byte = std::stoul(byteText, nullptr, 16);
        const unsigned long ch = std::stoul(charText, nullptr, 16);
        if (byte > 255) {
            ADD_FAILURE() << path << ": " << line;
            continue;
        }
        table[byte] = static_cast<char32_t>(ch);
        ++rows;
    }
    EXPECT_GE(rows, 128) << path;
    return table;
}

// The capitals of a page whose small letter the page holds too, each with
// that small letter: byte pairs (capital, small) from the case-pairs table
// kept beside the page's reference table. The test fails when the table
// cannot be read.
inline std::vector<std::pair<unsigned char, unsigned char>> ReadCasePairs(int codePage)
{
    std::vector<std::pair<unsigned char, unsigned char>> pairs;
    const char* data = std::getenv("TOME_TEST_DATA");
    if (!data) {
        ADD_FAILURE() << "TOME_TEST_DATA names no test data folder";
        return pairs;
    }
    const std::string path = std::string(data) + "/codepages/case-pairs-cp" + std::to_string(codePage) + ".txt";
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "no case pairs table " << path;
        return pairs;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string capitalText, smallText;
        fields >> capitalText >> smallText;
        const unsigned long capital = std::stoul(capitalText, nullptr, 16);
        const unsigned long small = std::stoul(smallText, nullptr, 16);
        if (capital > 255 || small > 255) {
            ADD_FAILURE() << path << ": " << line;
            continue;
        }
        pairs.emplace_back(static_cast<unsigned char>(capital), static_cast<unsigned char>(small));
    }
    EXPECT_GE(pairs.size(), 26u) << path;
    return pairs;
}

// UTF-8 of one character, through Qt.
inline std::string Utf8Of(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUtf8().toStdString();
}

} // namespace tometest
