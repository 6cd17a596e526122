#pragma once
// Painting of paragraphs on a text canvas: header and footer hatching, the
// number or bullet, and each line's character runs, selection highlight,
// link looks, embedded controls and spelling marks. Painting uses the
// widths that measuring and layout stored; a run whose width on the canvas
// differs from them by more than 4 pixels is drawn character by character
// and its records take the new widths.
#include "platform/Colors.h"

#include <cstdint>

class QObject;
class QWidget;
class TNXHline;
class TNXHoggetto;
class TNXHparag;
class TParagraphBox;
class TTextCanvas;
struct TNXHcharRec;

// The ordered selection of a box: the selected characters run from the
// start place up to, not including, the end place. A place is a paragraph
// index and a character index (the text length is the paragraph end).
struct TPaintSelection {
    int32_t startParagraph = 0;
    int32_t startChar = 0;
    int32_t endParagraph = 0;
    int32_t endChar = 0;
};

// How a line meets the selection.
enum TLineSelection : int {
    lsNone = 0,       // holds no selected text
    lsWhole = 1,      // selected from its start to its end
    lsStartsEnds = 2, // the selection starts and ends in it
    lsEnds = 3,       // the selection ends in it
    lsStarts = 4,     // the selection starts in it and goes on
};

// The line of a place: the last line whose first character is at or before
// the character index (the first line for a paragraph without lines).
int LineOfChar(const TNXHparag& paragraph, int charIndex);

// How line lineIndex of the paragraph at paragraphIndex meets the
// selection; lsNone for a line index out of range.
TLineSelection LineSelectionState(const TNXHparag& paragraph, int paragraphIndex, int lineIndex,
                                  const TPaintSelection& selection);

// How far a font is drawn below the base line for its vertical position:
// half the absolute font height for a subscript (1), else 0.
int32_t VerticalPositionOffset(uint8_t position, int32_t fontHeight);

// Paints the paragraphs of one box on one canvas. The box makes one per
// paint and gives it its selection and its widget (the parent of the
// embedded controls it places).
class TParagraphPainter {
public:
    TParagraphPainter(TParagraphBox& box, TTextCanvas& canvas);

    // The box's selection (null: none). Kept by reference for the paint.
    void SetSelection(const TPaintSelection* selection) { m_selection = selection; }
    // The widget of the box (may be null where no control is placed).
    void SetHost(QWidget* host) { m_host = host; }

    // Paints the paragraph, which is paragraph paragraphIndex of the box.
    // A failure while painting a line ends this paragraph only.
    void PaintParagraph(TNXHparag& paragraph, int paragraphIndex);

private:
    void PaintLine(int lineIndex);
    void PaintNumber();
    void PaintSpelling(const TNXHline& line, int first, int end, int baseLine);
    void SelectFontOf(const class TNXHFontStyle* run);
    void RestoreFont();
    void ApplyLinkLook();
    void HighlightOn();
    void HighlightOff();
    void AfterFontChange();
    void PlaceControl(TNXHoggetto& object, QObject& control, int x, int top);
    int32_t RemeasureChar(char c);
    TColor TextColor(TColor color) const;

    TParagraphBox& m_box;
    TTextCanvas& m_canvas;
    const TPaintSelection* m_selection = nullptr;
    QWidget* m_host = nullptr;

    // State of the paragraph being painted.
    TNXHparag* m_paragraph = nullptr;
    int m_paragraphIndex = 0;
    int32_t m_textTop = 0;
    int32_t m_verticalOffset = 0;
    TColor m_linkColor = 0;
    int32_t m_linkSize = -1;
    uint8_t m_linkStyle = 0;
    TColor m_linkColorInUse = 0;
    int32_t m_currentLink = -1;
    int32_t m_previousLink = -1;
    int32_t m_currentRun = -1;
    bool m_selectionCounts = false;
    bool m_highlight = false;
    TColor m_savedColor = 0;
    int m_previousChar = -1;
};
