// Replacing a named style in the text of every page.
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

#include <memory>
#include <string>

namespace {

// The markup with every paragraph tag of style `from` naming `to`; the
// count of tags changed goes to `changed`.
std::string StyleReplacedMarkup(const std::string& data, int32_t from, int32_t to, int& changed)
{
    static const std::string kTag = "<Z S";
    std::string out;
    out.reserve(data.size());
    size_t at = 0;
    while (true) {
        const size_t tag = data.find(kTag, at);
        if (tag == std::string::npos)
            break;
        const size_t digits = tag + kTag.size();
        size_t end = digits;
        // Ten digits are enough for any int32_t and keep the number within the range of stoll.
        while (end < data.size() && end - digits < 10 && data[end] >= '0' && data[end] <= '9')
            ++end;
        out.append(data, at, digits - at);
        // The whole run of digits is compared: with 3 replaced by 12, "<Z S3" becomes "<Z S12"
        // while "<Z S30" stays as it is. A tag without digits is copied unchanged.
        if (end > digits && std::stoll(data.substr(digits, end - digits)) == from) {
            out += std::to_string(to);
            ++changed;
        } else {
            out.append(data, digits, end - digits);
        }
        at = end;
    }
    out.append(data, at, std::string::npos);
    return out;
}

} // namespace

// Returns the number of pages changed. Zero can mean a refusal, or that no page used the style, in
// which case the style is still deleted.
int TNXHset::ReplaceStyleInPages(int32_t from, int32_t to)
{
    const uint8_t styleType = T(TOggettiHel::stileParagrafo);
    TNXHoggetto* deleted = FindObject(styleType, from);
    TNXHoggetto* replacement = FindObject(styleType, to);
    // Styles 0 and 1 cannot be replaced, and both styles must exist and be in use as slots.
    if (from < 2 || from == to || !deleted || deleted->IsFree() || !replacement || replacement->IsFree())
        return 0;
    int pages = 0;
    for (int i = 0; i < ObjectCount(0); ++i) {
        auto* page = static_cast<TNXHtesto*>(FindObject(0, i));
        if (!page || page->IsFree() || !page->HasData())
            continue;
        // The markup is brought up to date before it is read, since the search knows only one form
        // of the tag.
        page->UpgradeMarkup();
        bool readable = true;
        const std::string markup = ReadPageMarkup(*page, false, &readable);
        if (!readable)
            continue; // its password is not known: it cannot be changed
        int changed = 0;
        std::string text = StyleReplacedMarkup(markup, from, to, changed);
        if (changed == 0)
            continue;
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::move(text)));
        page->SetChangeStamp(SaveCounter());
        ++pages;
    }
    deleted->Delete();
    m_modified = true;
    return pages;
}
