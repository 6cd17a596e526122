/*
 * Builds a second book from a given one, object by object, with text and attribute streams of its
 * own. The walk goes type by type and rebuilds each slot at its old index, so a position found in
 * the copy is valid for the source as it was then. Page text comes from ReadPageMarkup, other
 * objects as raw data bytes, and the caller owns the finished set.
 */
#include "tools/uBookSnapshot.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

std::unique_ptr<TNXHset> SnapshotBook(TNXHset& book)
{
    auto copy = std::make_unique<TNXHset>();
    copy->Header() = book.Header();
    for (int type = 0; type < kObjectTypeCount; ++type) {
        copy->ClearList(type);
        const int count = book.ObjectCount(type);
        for (int index = 0; index < count; ++index) {
            TNXHoggetto* source = book.ObjectAt(type, index);
            std::unique_ptr<TNXHoggetto> object = type == static_cast<int>(TOggettiHel::testoHtml)
                ? std::make_unique<TNXHtesto>()
                : std::make_unique<TNXHoggetto>();
            object->SetType(static_cast<uint8_t>(type));
            const bool page = type == static_cast<int>(TOggettiHel::testoHtml);
            if (source) {
                // A page is read as the editor shows it, deciphered here on
                // the GUI thread: the search off it never asks for a
                // password. One that cannot be read is empty in the copy.
                bool readable = true;
                std::string text;
                if (!source->IsFree())
                    text = page ? ReadPageMarkup(*source, false, &readable) : source->ReadDataBytes();
                object->Rec() = source->Rec();
                if (!source->IsFree()) {
                    // The password slot is zeroed along with the text, so the copied record names
                    // no password for what is now a single zero byte.
                    if (!readable) {
                        object->Rec().Set(RecPage::PasswordSlot, 0);
                        text = std::string(1, '\0');
                    }
                    object->SetMemoryData(std::make_unique<TMemoryStream>(std::move(text)));
                    if (TMemoryStream* attr = source->AttrStream())
                        object->SetAttrStream(std::make_unique<TMemoryStream>(attr->Bytes()));
                }
            } else {
                // A null slot still gets a free object, which keeps the later indexes in step with
                // the source.
                object->ResetToFree();
            }
            copy->RegisterObject(type, index, object.release());
        }
    }
    copy->SetModified(false);
    return copy;
}
