#pragma once
// What the e-book export keeps: the e-book data stored in the book's
// properties (identifier, unique id, language, cover, guide pages and
// metadata) and the e-book settings of the program (the Mobi compiler, its
// options and the export's check boxes), with the argument list the
// compiler is started with.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TNXHset;

struct TOebEbookData {
    std::string Identifier = "123456";        // "oeb_isbn"
    std::string Uid = "uid";                  // "oeb_uid"
    std::string Language = "en";              // "oeb_lang"
    int32_t CoverIndex = -1;                  // "mobi_cover": the image's index
    int32_t CoverReplacesIndex = -1;          // "mobi_coverRep": a page's index
    std::map<std::string, int32_t> Guide;     // guide type -> page index ("oebgs_")
    std::map<std::string, std::string> Metadata; // name -> text ("oebms_")

    // The book's data, with the defaults where a value is absent.
    static TOebEbookData Load(TNXHset& book);
    // Writes the data into the book's properties: texts without their
    // leading and trailing blanks, an empty metadata text or a guide type
    // without a page deletes its name.
    void Store(TNXHset& book) const;
    // The converter's lines: type "=" page index, and name "=" text, CR LF
    // ended, in the tables' order.
    std::string GuideText() const;
    std::string MetadataText() const;
};

struct TOebSettings {
    std::string MobiCompiler;  // option "mobi_compiler"
    std::string MobiOptions;   // option "MobiOpt"
    bool CreateMobi = false;   // "export" "cbmobi", only with a compiler
    bool UseToc = false;       // "rbtoc"
    bool TocToNcx = false;     // "cbncx"
    bool StripAddedHtml = true; // "cbstripaddedhtml"
    bool NoScripts = true;     // "cbstripjs"
    bool Strict = false;       // "cbstrict"
    bool StripSizeFromCss = false; // "cbStripSizeFromCSS"
    bool NoStyles = false;     // "cbnostyle"
    bool Multimedia = false;   // "cbmultimedia"
    bool FlashCustom = false;  // "cbflashc"

    // The settings; a compiler path that names no file is dropped, and
    // without one "mobigen" in the program folder is taken when there.
    static TOebSettings Load(const std::string& programFolder);
    void Save() const;
};

// The compiler's arguments: the package path, then the author's options
// (without trailing line breaks and blanks) split as a command line would
// split them, quotes grouping.
std::vector<std::string> MobiCompilerArguments(const std::string& packagePath, const std::string& options);
