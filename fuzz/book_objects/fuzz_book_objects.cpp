// Feeds arbitrary bytes to the object stream reader and to the record
// reader (as a book file whose blob area starts at the first byte's offset).
#include "book/uNXHobjectIO.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {
// Answers yes to each question and drops the messages, so a run never waits for a user.
class QuietMessages : public TBookMessages {
public:
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}
    int AskYesNo(const std::string&) override { return idYes; }
    int AskYesNoAll(const std::string&) override { return idYes; }
};
} // namespace

// Makes two trials per input: all the bytes as an object stream, then, from 2 bytes up, a record
// with its blob area. ETomeError is the expected answer to bad data; another exception leaves the
// function and ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietMessages messages;
    BookServices::SetMessages(&messages);
    static TNXHset book;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    {
        TMemoryStream s(bytes);
        TNXHoggetto o;
        try {
            o.LoadFromStream(s);
            TMemoryStream out;
            o.SaveToStream(out);
        } catch (const ETomeError&) {
        }
    }
    if (size >= 2) {
        // Gives types 0 to 24; a first byte of 26 becomes type 1.
        const uint8_t type = static_cast<uint8_t>(data[0] % 25);
        const int64_t blobStart = data[1];
        auto file = std::make_unique<TMemoryStream>(bytes.substr(2));
        // Taken before the move, which leaves file empty; the record is read through this pointer
        // below.
        TStream* f = file.get();
        book.SetBookFileStream(std::move(file), blobStart);
        std::unique_ptr<TNXHoggetto> o =
            type == 0 ? std::make_unique<TNXHtesto>() : std::make_unique<TNXHoggetto>();
        o->SetOwner(&book);
        o->SetType(type);
        try {
            ReadObjectRecord(*o, *f, ObjectRecordSize(type));
            o->ReadDataBytes();
            TMemoryStream rec, blobs;
            TObjectWriteSession session;
            std::vector<std::string> errors;
            WriteObject(*o, rec, blobs, &errors, session);
        } catch (const ETomeError&) {
        }
        // The object has the book as its owner, so it goes before the book's file is closed.
        o.reset();
        book.CloseBookFile();
    }
    return 0;
}
