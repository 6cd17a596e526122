#pragma once
// The plain-text converter: pages and selections to text, text files to
// pages, xText outlines to linked pages, and pasted text to the editor's
// clipboard object stream.
#include "convert/uNXHexp.h"

#include <memory>

class TNXHtoTxt : public TNXHconv {
    Q_OBJECT
public:
    using TNXHconv::TNXHconv;

    void ConvertToStream(TMemoryStream& source, TStream& dest) override;
    // The pages' texts one after the other in ExportFileName, each page
    // starting on a line of its own.
    void ExportPages(const std::vector<int32_t>& pages) override;
    void ExportPage(std::vector<TNXHoggetto*>& fileList, std::vector<TNXHoggetto*>& writtenList,
                    int32_t pageIndex) override;
    // One page per file; unreadable files are skipped.
    int32_t ImportFiles(const std::vector<std::string>& files, bool manyPages) override;
    // Mode 0: plain paragraphs of the style styleNumber; mode 1: paragraphs
    // of the style "Code", reference notations turned into reference objects.
    void ImportToClipboardStream(const std::string& source, TStream& dest, uint8_t mode,
                                 int32_t styleNumber) override;

    // Text of the markup (a memory stream ending with a zero byte): CR LF
    // between paragraphs, a tab between cells and CR LF after each row.
    void MarkupToText(TStream& markup, TStream& output);
    // The xText import; the index of the first page made, 0 when none.
    int32_t ImportXText(const std::vector<std::string>& files);
    // Replaces every reference notation of a pasted line by a reference to
    // a new reference object appended to `made`.
    std::string ParseReferences(const std::string& text, std::vector<std::unique_ptr<TNXHoggetto>>& made);

private:
    TNXHtesto* FindPage(int32_t pageIndex) const;
    void WritePageText(TNXHtesto& page, TStream& file);
};

// The notation of a reference object (type 11) of subtypes 21 to 28, empty
// for any other object.
std::string ReferenceNotation(const TNXHoggetto& object);

// The lines of a text: CR LF, LF and CR end a line; a final line break
// opens no further line.
std::vector<std::string> SplitTextLines(const std::string& text);
