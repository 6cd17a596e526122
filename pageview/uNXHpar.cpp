/*
 * Walks a text box as a tree of walkers: each walker owns those for the table cells of its current
 * paragraph. Descend hands out a paragraph after its cells, and Advance must follow, or the next
 * Descend gives the same paragraph again. Moving or repositioning a walker destroys its cell
 * walkers, so pointers to them end there.
 */
#include "pageview/uNXHpar.h"

#include "textengine/uNXHparag.h"
#include "textengine/uParagraphBox.h"

TNXHpar::TNXHpar(TNXHpar* parent, TParagraphBox* box) : m_parent(parent), m_box(box) {}

TNXHpar::~TNXHpar() = default;

TNXHparag* TNXHpar::Current() const
{
    if (!m_box || m_index < 0 || m_index >= m_box->ParagraphCount())
        return nullptr;
    return &m_box->Paragraph(m_index);
}

TNXHparag* TNXHpar::Next()
{
    m_cells.clear();
    m_cursor = 0;
    // The index stops at the paragraph count: with three paragraphs it goes 0, 1, 2, 3 and stays
    // at 3, where Current gives nil.
    if (m_box && m_index < m_box->ParagraphCount())
        ++m_index;
    return Current();
}

bool TNXHpar::BuildCellWalkers(int mode)
{
    // Walkers already built are kept with their cursor, so repeated calls from Descend go on to
    // the next cell instead of starting over.
    if (!m_cells.empty())
        return true;
    TNXHparag* paragraph = Current();
    if (paragraph && (mode == 5 || (paragraph->kind != kParagHeader && paragraph->kind != kParagFooter))) {
        const int records = static_cast<int>(paragraph->Records().size());
        for (int i = 0; i < records; ++i) {
            TTableControl* table = TableControlOf(paragraph->ObjectOf(i));
            if (!table)
                continue;
            for (int row = 0; row < table->GetRowCount(); ++row)
                for (int col = 0; col < table->GetColCount(); ++col)
                    if (TParagraphBox* cell = table->GetCell(row, col))
                        m_cells.push_back(std::make_unique<TNXHpar>(this, cell));
        }
    }
    m_cursor = 0;
    return !m_cells.empty();
}

TNXHpar* TNXHpar::NextCellWalker()
{
    if (m_cursor >= m_cells.size())
        return nullptr;
    return m_cells[m_cursor++].get();
}

TNXHpar* TNXHpar::PositionAt(std::vector<TNXHparag*> paragraphs, std::vector<int> indexes)
{
    TNXHpar* walker = this;
    while (!indexes.empty() && !paragraphs.empty()) {
        walker->m_cells.clear();
        walker->m_cursor = 0;
        // Paths are read from the back: indexes {4, 2} put this walker at paragraph 2, then the
        // matching cell's walker at 4.
        walker->m_index = indexes.back();
        indexes.pop_back();
        paragraphs.pop_back();
        if (indexes.empty() || paragraphs.empty())
            return walker;
        walker->BuildCellWalkers(5);
        TParagraphBox* inner = paragraphs.back() ? paragraphs.back()->Box() : nullptr;
        TNXHpar* found = nullptr;
        // The search leaves the cursor just past the found cell, so a later climb resumes with the
        // following one.
        while (TNXHpar* cell = walker->NextCellWalker()) {
            if (cell->m_box == inner) {
                found = cell;
                break;
            }
        }
        if (!found)
            return nullptr;
        walker = found;
    }
    return walker;
}

TNXHparag* TNXHpar::Descend(TNXHpar*& current, int mode)
{
    while (current) {
        TNXHparag* paragraph = current->Current();
        if (!paragraph) {
            // a cell (or the root) is done: its holder is current again
            current = current->ParentWalker();
            continue;
        }
        if (current->BuildCellWalkers(mode)) {
            if (TNXHpar* cell = current->NextCellWalker()) {
                current = cell;
                continue;
            }
        }
        return paragraph;
    }
    return nullptr;
}

void TNXHpar::Advance(TNXHpar*& current)
{
    if (current && !current->Next())
        current = current->ParentWalker();
}
