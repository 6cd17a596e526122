// Feeds arbitrary bytes to the frame layout reader (as a ".frm" file) and
// to the frame tree reader (as a frame map's records, the record size taken
// from the first byte); what reads is written again as a layout and as
// FRAMESET text.
#include "pageview/uNXHframeTree.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

void WriteFrameLayoutBack(const TNonVisCornice& tree)
{
    TMemoryStream layout;
    SaveFrameLayout(tree, layout);
    TMemoryStream html;
    int64_t count = 0;
    WriteFramesetHtml(tree, html, nullptr, count, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        TMemoryStream file(bytes);
        if (std::unique_ptr<TNonVisCornice> tree = LoadFrameLayout(file, nullptr))
            WriteFrameLayoutBack(*tree);
    } catch (const ETomeError&) {
    }
    if (size >= 1) {
        try {
            TMemoryStream records(bytes.substr(1));
            TNonVisCornice tree;
            tree.ReadFrameTree(records, data[0]);
            WriteFrameLayoutBack(tree);
        } catch (const ETomeError&) {
        }
    }
    return 0;
}
