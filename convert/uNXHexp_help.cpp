/*
 * Reads a book's chapter tree into a flat list of nodes and picks out its live keywords for the
 * help writers. The tree's bytes are stripped of zeros, split into lines and parsed one by one,
 * with nesting given only by each node's level. Damaged lines still yield a node, so the list has
 * one entry per line. The keyword pointers handed out refer to the book's own objects.
 */
#include "convert/uNXHexp_help.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "convert/uNXHtoTxt.h"

#include <algorithm>

namespace {

// The decimal number that the whole text is; `fallback` when it is none.
int32_t WholeNumber(const std::string& text, int32_t fallback)
{
    // stol throws on empty or non-numeric text and stops early at a stray character, so "12x"
    // fails the length test. A sign is accepted, which lets the negative ids through.
    try {
        size_t used = 0;
        const long v = std::stol(text, &used, 10);
        return used == text.size() ? static_cast<int32_t>(v) : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

std::vector<TChapterNode> ParseChapterTree(const std::string& data)
{
    std::vector<TChapterNode> nodes;
    // Declared outside the loop so that a bad line inherits the previous level and id; a bad first
    // line gets the defaults, level 1 and kSkipped.
    TChapterNode node;
    for (const std::string& line : SplitTextLines(data)) {
        node.Caption = "error decoding nodes";
        if (!line.empty() && line[0] == 'a') {
            // Only the first two commas separate fields: "a2,15,Intro, part one" gives level 2, id
            // 15 and the caption "Intro, part one". A line "a3" gives level 3, id 1 and an empty
            // caption.
            const size_t c1 = line.find(',', 1);
            const size_t c2 = c1 == std::string::npos ? std::string::npos : line.find(',', c1 + 1);
            node.LevelText = line.substr(1, c1 == std::string::npos ? std::string::npos : c1 - 1);
            node.Level = WholeNumber(node.LevelText, 1);
            const std::string idText =
                c1 == std::string::npos
                    ? std::string()
                    : line.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
            node.Id = WholeNumber(idText, 1);
            node.Caption = c2 == std::string::npos ? std::string() : line.substr(c2 + 1);
        }
        nodes.push_back(node);
    }
    return nodes;
}

std::vector<TChapterNode> ReadChapterTree(TNXHset& book)
{
    TNXHoggetto* tree = book.GetChapterTreeObject();
    if (!tree)
        return {};
    std::string data = tree->ReadDataBytes();
    // Zero bytes are removed before parsing, as they would otherwise end up inside captions or
    // make a number invalid.
    data.erase(std::remove(data.begin(), data.end(), '\0'), data.end());
    return ParseChapterTree(data);
}

std::string CleanHelpText(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '"' && c != '=' && c != '>')
            out += c;
    return out;
}

std::vector<TNXHoggetto*> SortedKeywords(TNXHset& book)
{
    std::vector<TNXHoggetto*> keywords;
    const int count = book.ObjectCount(T(TOggettiHel::keyword));
    for (int i = 0; i < count; ++i)
        if (TNXHoggetto* k = book.FindObject(T(TOggettiHel::keyword), i); k && !k->IsFree())
            keywords.push_back(k);
    std::stable_sort(keywords.begin(), keywords.end(), [](const TNXHoggetto* a, const TNXHoggetto* b) {
        return BookText::Lower(a->GetName()) < BookText::Lower(b->GetName());
    });
    return keywords;
}

bool PageCarriesKeyword(const TNXHoggetto& page, int32_t keywordIndex)
{
    // The slots are 4-byte integers in a row, so slot 3 is read 12 bytes after the first.
    for (int k = 0; k < RecPage::KeywordCount; ++k)
        if (page.Rec().Int32At(RecPage::Keywords + 4 * k) == keywordIndex)
            return true;
    return false;
}
