#pragma once
// Reading one HTML file into the paragraph markup of a new page: text and
// character formatting through the formatting state stack, paragraphs,
// headings and lists, and the objects the page needs on the way (links,
// pictures with their maps, tables, form fields and buttons, media, HTML
// code and notes, named styles of linked style sheets and of the own style
// mark).
#include "convert/uHt2State.h"
#include "convert/uNXHtoHtml_attr.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

class TNXHset;
class TNXHoggetto;

// What the converter asks of one file's reading.
struct THtmlImportOptions {
    bool Preview = false;     // stop once the markup reaches 5000 characters
    bool SkipTables = false;  // tables, rows and cells vanish
    bool KeepScripts = false; // keep the scripts of pages we did not export
};

class THtmlImport {
public:
    // `fileName` is the imported file's full path: references are read
    // relative to its folder. `step` is called every 400 parser steps.
    THtmlImport(TNXHset& book, std::string fileName, THtmlImportOptions options, std::function<void()> step = {});

    // Reads the text (already in the book's code page). An error inside a
    // step ends the reading; what was built so far stays.
    void Parse(const std::string& text);

    // The page's markup: begins with a paragraph tag, every table closed.
    const std::string& Markup() const { return m_markup; }

    std::string Title;
    std::string HeadText;
    std::vector<std::string> Keywords;
    int32_t BackgroundColor = -1;
    int32_t TextColor = -1;
    int32_t LinkColor = -1;
    int32_t VisitedColor = -1;
    TNXHoggetto* Background = nullptr; // image object
    int32_t Language = -1;             // -1: not given
    int SkippedScripts = 0;
    // Characters that entities name and the book's code page cannot show.
    int ReplacedCharacters = 0;
    bool PageMarkerSeen = false;

private:
    // One table being built.
    struct TTableBuild {
        int cellsToCome = 0;  // own-export tables: cells still expected
        int cellsInRow = 0;
        int rows = 0;
        int columns = 0;
        bool rowOpen = false;
        bool cellOpen = false;
        std::vector<int> coveredUntil; // per column: the last row a cell above spans
        int cellSpan = 1;              // the open cell's columns and rows
        int rowSpan = 1;
        bool own = false; // made by the own table mark: its size is known
        int32_t rowBackground = -1;
        std::string backgrounds; // one int32 per cell
    };
    struct TImageMap {
        std::array<uint8_t, 480> zones;
    };

    // --- the parser
    bool Step();
    void Finish();
    THt2State& State() { return *m_stack.Current(); }
    // The tag at m_pos ("<" ...); moves past its ">".
    void ReadTag();
    void BodyTag(const std::string& name, bool end, size_t nameEnd);
    void HeadStep();
    void TextCharacter(char c);
    void EntityCharacter();
    // The bytes of a character an entity names, in the code page of the
    // book's text (the entity code page); "?" when that page lacks it, and
    // the replaced characters count it.
    std::string EntityBytes(char32_t ch);
    // Reads the attributes of the tag at `at` (just after "<") with their
    // values decoded by EntityBytes; the position of its ">" (Scan).
    size_t ScanAttributes(THtmlAttributes& attrs, size_t at);
    // The text with its entities decoded by EntityBytes.
    std::string DecodeText(const std::string& text);
    void SkipPastClose(size_t from);
    void FloatingFrame(size_t tagStart, size_t tagEnd);
    // The lower-cased tag name at a position just after "<" (or "</").
    std::string TagNameAt(size_t at, size_t& end) const;

    // --- writing
    void AddText(char c);
    void AddMarkupChar(char c);
    void StartParagraph();
    void EnsureParagraph();
    void StartCellParagraph();
    std::string CharacterStyleTag() const;
    void WriteCharacterStyle();
    void WriteReference(const TNXHoggetto& object);

    // --- formatting tags
    void PushCharacter(int kind);
    void ApplyAlign(bool onlyPlainStyles);

    // --- objects (uHtmlImport_objects.cpp)
    std::unique_ptr<TNXHoggetto> MakeObject(uint8_t type, uint8_t subtype);
    TNXHoggetto* Registered(std::unique_ptr<TNXHoggetto> object);
    TNXHoggetto* MakeLink(std::string address);
    // The book's web link of that address (the first in the book's order),
    // else none; an index made on first use keeps a page of many links fast.
    TNXHoggetto* SameWebLink(const TNXHoggetto& link);
    std::unordered_map<std::string, TNXHoggetto*> m_webLinks;
    bool m_webLinksIndexed = false;
    TNXHoggetto* AddImage(const std::string& reference);
    void Anchor();
    void Picture();
    void ImageMap();
    void Area();
    void Embed(size_t tagEnd);
    void FormStart();
    void Input();
    void Select(size_t tagEnd);
    void TextArea(size_t tagEnd);
    void ScriptEnd(size_t closeEnd);
    void OwnTagOrComment();
    void OwnStyles(size_t from);
    void OwnTable();
    void LinkMark();
    void Note(const std::string& text);
    void ResolvePendingMaps();

    // --- tables (uHtmlImport_tables.cpp)
    TTableBuild* CurrentBuild();
    void TableStart();
    void RowStart();
    void CellStart();
    void CellEnd();
    // A cell of nothing, standing where a spanning cell reaches.
    void EmptyCell(TTableBuild& build);
    void RowEnd();
    void TableEnd();
    void CloseOpenTables();
    // Fills what the table lacks with placeholder cells and closes it.
    void FinishTable(const char* placeholder);
    int32_t BackgroundWord(int32_t fallback);

    // --- the head
    void HeadTag(const std::string& name, bool end, size_t close);
    void Meta(size_t close);

    TNXHset& m_book;
    std::string m_fileName;
    THtmlImportOptions m_options;
    std::function<void()> m_step;

    const std::string* m_text = nullptr;
    size_t m_pos = 0;
    std::string m_markup;
    THt2StateList m_stack;
    THtmlAttributes m_attrs;
    THtmlClassList m_classes;
    std::map<std::string, TImageMap> m_maps;
    std::string m_currentMap;
    int m_mapZone = 0;
    std::vector<std::pair<TNXHoggetto*, std::string>> m_pendingMaps;
    std::map<const TNXHoggetto*, TTableBuild> m_tables;
    TNXHoggetto* m_ownTable = nullptr; // an own-mark table waiting for its "<table"
    std::map<int, int> m_ownStyles;      // own style number -> book style index

    bool m_head = false;
    bool m_title = false;
    size_t m_titleStart = 0;
    bool m_script = false;
    size_t m_scriptStart = std::string::npos;
    bool m_pre = false;
    bool m_ownExport = false;
    bool m_linkOpen = false;
    int m_lineLength = -1;
    bool m_cellParagraph = false; // the open cell has a paragraph
    bool m_itemStart = false;     // a list item's paragraph begun, nothing in it yet
    bool m_itemBlock = false;     // a "<p>" goes on in the list item's paragraph
    int m_listDepth = 0;          // lists open around the position
    int m_nbspRun = 0;
};

// The character set an HTML file declares: its byte order mark ("utf-8",
// "utf-16le", "utf-16be"), else the charset of a meta tag or the encoding
// of the XML declaration near its start (lower-cased); empty when none.
std::string DeclaredHtmlCharSet(const std::string& bytes);

// The file's text as UTF-8, read in the character set it declares (else
// `fallbackCharSet`); `codePage` the single-byte page that set names, 0 for
// UTF-8 and UTF-16. False when the set names no page this program reads:
// the bytes are then taken as the book's text.
bool HtmlTextAsUtf8(const std::string& bytes, const std::string& fallbackCharSet, std::string& utf8, int& codePage);

// The file's text in the code page of the book: from the character set it
// declares (else `fallbackCharSet`, else taken as it is); characters the
// code page lacks become "?", and `replaced`, when given, grows by their
// number (those of the text, not of the tags).
std::string HtmlTextInCodePage(const std::string& bytes, const std::string& fallbackCharSet, int codePage,
                               int* replaced = nullptr);
