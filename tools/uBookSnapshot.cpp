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
            if (source) {
                object->Rec() = source->Rec();
                if (!source->IsFree()) {
                    object->SetMemoryData(std::make_unique<TMemoryStream>(source->ReadDataBytes()));
                    if (TMemoryStream* attr = source->AttrStream())
                        object->SetAttrStream(std::make_unique<TMemoryStream>(attr->Bytes()));
                }
            } else {
                object->ResetToFree();
            }
            // A page still enciphered reads as empty here: the search off
            // the GUI thread never asks for a password.
            const bool page = type == static_cast<int>(TOggettiHel::testoHtml);
            if (page && source && !source->IsFree()) {
                const uint8_t slot = object->Rec().Get(RecPage::PasswordSlot);
                if (slot != 0 && slot <= 128) {
                    object->Rec().Set(RecPage::PasswordSlot, 0);
                    object->SetMemoryData(std::make_unique<TMemoryStream>(std::string(1, '\0')));
                }
            }
            copy->RegisterObject(type, index, object.release());
        }
    }
    copy->SetModified(false);
    return copy;
}
