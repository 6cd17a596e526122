#pragma once
// What the help-project and e-book package writers share: the lines of the
// book's chapter tree, the text cleaning of help contents, and the book's
// keywords in index order.
#include <cstdint>
#include <string>
#include <vector>

class TNXHset;
class TNXHoggetto;

// One stored line of the chapter tree: "a", the level, ",", the node id,
// "," and the caption.
struct TChapterNode {
    static constexpr int32_t kChapter = -3; // a caption without page
    static constexpr int32_t kSkipped = -2; // a node no writer lists

    std::string LevelText = "1"; // the level as stored
    int Level = 1;               // a level that is not a number counts as 1
    int32_t Id = kSkipped;       // a page's object id, or one of the above
    std::string Caption;
};

// The nodes of a tree's data. A line that does not start with "a" has the
// caption "error decoding nodes" and the level and id of the line before;
// an id that is not a number counts as 1.
std::vector<TChapterNode> ParseChapterTree(const std::string& data);
// The nodes of the book's chapter tree; empty when the book has no tree
// object or its data is empty.
std::vector<TChapterNode> ReadChapterTree(TNXHset& book);

// Help contents texts lose every double quote, "=" and ">".
std::string CleanHelpText(const std::string& text);

// The live keywords of the book sorted by name, case ignored; equal names
// keep their order.
std::vector<TNXHoggetto*> SortedKeywords(TNXHset& book);
// Whether one of the page's 20 keyword slots holds the keyword's index.
bool PageCarriesKeyword(const TNXHoggetto& page, int32_t keywordIndex);
