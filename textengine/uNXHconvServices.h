#pragma once
// The converters a text box uses to turn its selection into plain text or
// RTF and foreign text or RTF into selection data. The converters live in
// a higher folder, which registers a factory when the program starts;
// without one the box offers no conversion.
#include <cstdint>
#include <memory>
#include <string>

class TMemoryStream;
class TNXHset;
class TNXHtesto;
class TNXHundoIndiciList;
class TStream;

class TSelectionConverter {
public:
    virtual ~TSelectionConverter() = default;
    // Paragraph markup ended by a zero byte (from the source's position)
    // into the converter's format, appended to the destination.
    virtual void ConvertToStream(TMemoryStream& source, TStream& destination) = 0;
    // Foreign content into selection data of kind 1, written to the
    // destination. `wrap` puts every line into a paragraph of the style
    // "Code"; `styleIndex` is the style entry of the caret's paragraph.
    virtual void ImportToClipboardStream(const std::string& source, TStream& destination, bool wrap,
                                         int32_t styleIndex) = 0;
    // The letters of the last import that the book's code page could not
    // hold and that became "?".
    virtual int LettersReplaced() const { return 0; }
};

enum class TSelectionConverterKind { PlainText, Rtf };

class TSelectionConverterFactory {
public:
    virtual ~TSelectionConverterFactory() = default;
    // A converter linked to the book, the page object shown and the page's
    // control numbering (either may be nil); nil when none can be made.
    virtual std::unique_ptr<TSelectionConverter> MakeConverter(TSelectionConverterKind kind, TNXHset* book,
                                                               TNXHtesto* page,
                                                               TNXHundoIndiciList* numbering) = 0;
};

namespace TextServices {
// Nil while no converters are registered.
TSelectionConverterFactory* Converters();
// The caller keeps ownership; nullptr removes the factory.
void SetConverters(TSelectionConverterFactory* factory);
} // namespace TextServices
