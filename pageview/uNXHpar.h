#pragma once
// Walks the paragraphs of a text box for find and spell checking, and
// descends into the cells of the tables its paragraphs hold: a table's
// cells come row by row before the paragraph that holds the table.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TNXHparag;
class TParagraphBox;

class TNXHpar {
public:
    // Starts at paragraph 0 with no cell walkers. The parent is the walker
    // whose table cell this one walks (nil for the root).
    TNXHpar(TNXHpar* parent, TParagraphBox* box);
    ~TNXHpar();
    TNXHpar(const TNXHpar&) = delete;
    TNXHpar& operator=(const TNXHpar&) = delete;

    // The paragraph at the current index; nil past the end.
    TNXHparag* Current() const;
    // Moves to the next paragraph, dropping the cell walkers; nil at the end.
    TNXHparag* Next();
    TNXHpar* ParentWalker() const { return m_parent; }
    TParagraphBox* Box() const { return m_box; }
    int CurrentIndex() const { return m_index; }

    // Mode 5 descends into the tables of every paragraph, any other mode
    // only into those of editable paragraphs (not header or footer). True
    // when the current paragraph has cell walkers.
    bool BuildCellWalkers(int mode);
    // The next cell walker not yet handed out; nil when all are.
    TNXHpar* NextCellWalker();

    // Places the walk at a paragraph inside nested tables. The paths run
    // from the innermost box outwards: the paragraph and its index, then
    // for each table the paragraph that anchors it in its host and that
    // paragraph's index. Gives the walker of the innermost box, nil when a
    // cell on the way is not found.
    TNXHpar* PositionAt(std::vector<TNXHparag*> paragraphs, std::vector<int> indexes);

    // The next paragraph from `current` on, descending into cells first
    // (see above); `current` becomes the walker that holds it, nil when
    // the walk is done. Gives nil at the end.
    static TNXHparag* Descend(TNXHpar*& current, int mode);
    // After a paragraph was handed out: moves on, climbing to the parent
    // walker at the end of a cell.
    static void Advance(TNXHpar*& current);

private:
    TNXHpar* m_parent;
    TParagraphBox* m_box;
    std::vector<std::unique_ptr<TNXHpar>> m_cells;
    size_t m_cursor = 0;
    int m_index = 0;
};

class TKoSpellThread;

// The walking state of one background spell check. The check's thread owns
// it; only the GUI thread reads or changes it.
class TParInfoForThread {
public:
    std::unique_ptr<TNXHpar> rootWalker;
    TNXHpar* currentWalker = nullptr;
    int32_t paragraphIndex = 0;
    TNXHparag* paragraph = nullptr;
    // The marks of the paragraph being checked, written into it only when
    // its check completes.
    std::string marks;
    // 0: only paragraphs not checked since their last change; else all.
    uint8_t mode = 0;
    TKoSpellThread* thread = nullptr;
};
