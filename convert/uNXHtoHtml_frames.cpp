// The frame set of a page with a frame map: the map's frame tree written as
// FRAMESET/FRAME text whose frames name the frame-free twins of their pages.
#include "convert/uNXHtoHtml.h"

#include "book/uNXHoggetto.h"
#include "pageview/uNXHframeTree.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

class TTwinNamer : public TFramePageNamer {
public:
    explicit TTwinNamer(TNXHtoHtml& writer) : m_writer(writer) {}
    std::string FramePageFileName(TNXHoggetto& page) override { return m_writer.ObjectAddress(&page, 1); }

private:
    TNXHtoHtml& m_writer;
};

} // namespace

bool TNXHdefaultObjectWriter::WriteFrameSet(TNXHtoHtml& writer, TNXHoggetto& frameMap, std::string& buffer,
                                            std::vector<TNXHoggetto*>* twinList)
{
    if (frameMap.Type() != T(TOggettiHel::mappaFrame) || !frameMap.DataStream())
        return false;
    std::unique_ptr<TNonVisCornice> tree;
    try {
        tree = ReadFrameMap(frameMap);
    } catch (const EFormatError&) {
        return false; // a damaged map: the page is written without frames
    }
    if (!tree)
        return false;
    TTwinNamer namer(writer);
    TMemoryStream text;
    int64_t count = 0;
    WriteFramesetHtml(*tree, text, &namer, count, twinList);
    buffer += text.Bytes();
    return true;
}
