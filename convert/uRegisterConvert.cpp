/*
 * Connects the text engine to the converters through two service objects. A factory builds a
 * plain-text or RTF converter for a request, links it to the book, page and numbering, and hands
 * it over inside an adapter that owns it and forwards the calls. A lookup resolves the control
 * numbers in a selection's markup to objects. Both service objects are function-local statics, so
 * the pointers handed to the engine stay valid until the program ends.
 */
#include "convert/uRegisterConvert.h"

#include "convert/uNXHtoTxt.h"
#include "convert/uNXHtortf.h"
#include "convert/uRegisterPrint.h"
#include "pageview/uMyyVisual.h"
#include "textengine/uNXHconvServices.h"

#include <memory>

namespace {

// One converter, used once by a text box and freed afterwards.
class TConverterAdapter : public TSelectionConverter {
public:
    explicit TConverterAdapter(std::unique_ptr<TNXHconv> converter) : m_converter(std::move(converter)) {}

    void ConvertToStream(TMemoryStream& source, TStream& destination) override
    {
        m_converter->ConvertToStream(source, destination);
    }
    void ImportToClipboardStream(const std::string& source, TStream& destination, bool wrap,
                                 int32_t styleIndex) override
    {
        m_converter->ImportToClipboardStream(source, destination, wrap ? 1 : 0, styleIndex);
    }
    int LettersReplaced() const override
    {
        // The count is read from the RTF converter; with the plain-text one the cast gives null
        // and the answer is 0.
        const auto* rtf = dynamic_cast<const TNXHtortf*>(m_converter.get());
        return rtf ? rtf->ReplacedCharacters : 0;
    }

private:
    std::unique_ptr<TNXHconv> m_converter;
};

class TConverterFactory : public TSelectionConverterFactory {
public:
    std::unique_ptr<TSelectionConverter> MakeConverter(TSelectionConverterKind kind, TNXHset* book, TNXHtesto* page,
                                                       TNXHundoIndiciList* numbering) override
    {
        std::unique_ptr<TNXHconv> converter;
        if (kind == TSelectionConverterKind::Rtf)
            converter = std::make_unique<TNXHtortf>();
        else
            converter = std::make_unique<TNXHtoTxt>();
        // The links are set before the wrapping, because the adapter's interface offers no way to
        // reach the converter afterwards.
        converter->SetLinkedNXHset(book);
        converter->CurrentPage = page;
        converter->ControlIndexList = numbering;
        return std::make_unique<TConverterAdapter>(std::move(converter));
    }
};

// The objects that a selection's markup names by control number: the
// objects of the controls of the page surface's numbering.
class TControlObjectLookup : public TMarkupObjectLookup {
public:
    TNXHoggetto* PageLocalObject(TNXHtesto&, int32_t) override { return nullptr; }
    TNXHoggetto* IndexedControlObject(TNXHundoIndiciList& list, int32_t number) override
    {
        return GetIndexedControlObject(list, number);
    }
};

} // namespace

void RegisterConvertServices()
{
    static TConverterFactory factory;
    TextServices::SetConverters(&factory);
    static TControlObjectLookup lookup;
    SetMarkupObjectLookup(&lookup);
    RegisterPrintServices();
}
