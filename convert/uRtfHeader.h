#pragma once
// The head of an RTF document: default font, font table, colour table and
// stylesheet. Each style of the stylesheet becomes, or is matched to, a
// named style of the book.
#include "convert/uRtfRead.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TNXHoggetto;
class TNXHset;
class TObjectRecord;

class TRtfHeader {
public:
    explicit TRtfHeader(TRtfImp& run);

    // Reads the head; false when the data does not begin with "{\rtf1" or
    // the head was read before. The position is left where the body starts.
    bool ReadHeader(TRtfInput& in);
    // Applies control words to the formatting fields of a style record.
    void ApplyToStyleRecord(TObjectRecord& record, const TRtfWords& words) const;
    // Keeps the new style or takes the book's matching one instead (then the
    // new one is freed), and maps the RTF style number to it.
    void MapStyle(std::unique_ptr<TNXHoggetto>& style, const std::string& name, int32_t rtfStyle);

    int32_t StyleIndexFor(int32_t rtfStyle) const;
    uint32_t ColorAt(int32_t number) const;
    std::string FontName(int32_t number) const;
    // The code page of the bytes written in the font (-1: the default
    // font): 0 when they are taken as they are (RtfFontCodePage).
    int FontCodePage(int32_t number) const;
    // The code page the head names for the document's text (1252 when none).
    int DocumentCodePage() const { return m_codePage; }
    int32_t DefaultFont() const { return m_defaultFont; }
    bool HasStyles() const { return !m_styleNumbers.empty(); }
    const std::vector<uint32_t>& Colors() const { return m_colors; }

private:
    TNXHset* Book() const;
    void ReadFontTable(TRtfInput& in);
    void ReadColorTable(TRtfInput& in);
    void ReadStyleSheet(TRtfInput& in);
    void ReadStyleEntry(TRtfInput& in);

    TRtfImp& m_run;
    std::vector<std::pair<int32_t, std::string>> m_fonts;
    // Font number, its "\fcharset" and its "\cpg" (or none).
    struct TFontSet {
        int32_t number;
        int charSet;
        int cpg;
    };
    std::vector<TFontSet> m_fontSets;
    int m_codePage = 1252;
    std::vector<uint32_t> m_colors;
    std::vector<int32_t> m_styleNumbers;
    std::vector<int32_t> m_styleIndexes;
    int32_t m_defaultFont = 0;
};

// The words of ApplyToStyleRecord and of the body reader that decide the
// sign of a vertical shift: "\up" and "\dn" with their parameter.
uint8_t RtfVerticalPosition(const std::string& word, int32_t param, uint8_t current);
