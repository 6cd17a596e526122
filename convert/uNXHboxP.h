#pragma once
// The printable of a text area: the whole text of a page (the root box of
// a job, which also paginates) or the text of one table cell.
#include "convert/uNXHpageP.h"

#include <memory>
#include <vector>

class TMemoryStream;
class TNXHoggetto;
class TNXHparagP;
class TNXHset;
class TNXHtesto;

class TNXHboxP : public TPrintual {
    Q_OBJECT
public:
    explicit TNXHboxP(QObject* owner = nullptr);
    ~TNXHboxP() override;

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    bool IsOpaque() const override;
    void Print() override;

    // Reads the job's page instance with its header and footer.
    void LoadPageText();
    // Reads the paragraphs of the header stream (from 0), the main stream
    // (from its position) and the footer stream (from 0).
    void LoadText(TMemoryStream* stream, TMemoryStream* header, TMemoryStream* footer);
    // Lays the paragraphs out again and sets the bounds (cells of tables).
    void Relayout(int32_t x, int32_t y);
    // The least width the text takes without breaking a word (with its
    // margins); the lines stay broken at the narrowest width until the
    // next Relayout. A box Relayout would leave answers its present width.
    int32_t MinimumWidth();

    TNXHset* Book() const;
    bool IsCellBox() const { return TableObject != nullptr; }
    void HoldLayout() { ++m_hold; }
    void ReleaseLayout()
    {
        if (m_hold > 0)
            --m_hold;
    }
    bool LayoutHeld() const { return m_hold > 0; }
    void RaiseWidestLine(int32_t w)
    {
        if (w > WidestLine)
            WidestLine = w;
    }

    std::vector<std::unique_ptr<TNXHparagP>>& Paragraphs() { return m_paragraphs; }
    const std::vector<std::unique_ptr<TNXHparagP>>& Paragraphs() const { return m_paragraphs; }

    int32_t LayoutWidth = 0;
    int32_t WidestLine = 0;
    TNXHoggetto* TableObject = nullptr;
    uint32_t BackgroundColor = 0xF0F0F0;
    TNXHoggetto* BackgroundPicture = nullptr;
    bool Transparent = false;
    int32_t CellPadding = 0;
    int32_t HorizontalInset = 10;

protected:
    void ReadParagraphs(TMemoryStream& stream);
    // Where the first paragraph of a root box starts.
    int32_t FirstParagraphStart() const;
    void PrintCell();
    void Paginate();

private:
    std::vector<std::unique_ptr<TNXHparagP>> m_paragraphs;
    int m_hold = 0;
};

// Paints a box's background over a rectangle in sheet coordinates.
void PaintBackground(TNXHboxP& box, const TRect& rect);
// A page break: the printer starts a new sheet, with the page background
// when asked.
void StartNewSheet(TNXHboxP& root);
