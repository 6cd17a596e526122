/*
 * Swaps the global book services for a test's own fakes, and passes objects through an in-memory
 * book image without a file on disk. The services point at members of the fixture, so its
 * destructor unsets them before those members die.
 */
#include "BookFakes.h"
#include "TestEnv.h"

#include <QDir>

std::string FakeEnvironment::SystemTempPath()
{
    // Made on the first call and then kept; a path the test has set beforehand wins and must bring
    // its own trailing slash.
    if (tempPath.empty())
        tempPath = tometest::newScratchSubdir("systemp").toStdString() + "/";
    return tempPath;
}

BookTestBase::BookTestBase()
{
    BookServices::SetMessages(&messages);
    BookServices::SetEnvironment(&environment);
    BookServices::SetPasswords(&passwords);
}

BookTestBase::~BookTestBase()
{
    BookServices::SetMessages(nullptr);
    BookServices::SetEnvironment(nullptr);
    BookServices::SetPasswords(nullptr);
    // The constructor sets none of these four; clearing them keeps what a test installed itself
    // from reaching the next one.
    BookServices::SetControls(nullptr);
    BookServices::SetPrintables(nullptr);
    BookServices::SetFrameTrees(nullptr);
    BookServices::SetPageBoxes(nullptr);
}

std::unique_ptr<TNXHoggetto> MakeObject(TNXHset* book, int type)
{
    std::unique_ptr<TNXHoggetto> o = type == 0 ? std::make_unique<TNXHtesto>() : std::make_unique<TNXHoggetto>();
    o->SetOwner(book);
    o->SetType(static_cast<uint8_t>(type));
    o->Delete();
    return o;
}

std::vector<std::unique_ptr<TNXHoggetto>> RoundTrip(const std::vector<TNXHoggetto*>& objects, TNXHset& target,
                                                     std::vector<std::string>* errors)
{
    TMemoryStream records, blobs;
    TObjectWriteSession session;
    std::vector<int64_t> offsets;
    std::vector<std::string> localErrors;
    for (TNXHoggetto* o : objects) {
        // Taken before the write, so it marks where this record starts.
        offsets.push_back(records.Size());
        WriteObject(*o, records, blobs, errors ? errors : &localErrors, session);
    }
    // A file: 100 bytes of something, the records, then the blob area.
    std::string file(100, 'h');
    file += records.Bytes();
    // Measured before the blobs are appended: 80 bytes of records give 180.
    const int64_t blobStart = static_cast<int64_t>(file.size());
    file += blobs.Bytes();
    auto stream = std::make_unique<TMemoryStream>(file);
    // Ownership moves to the target next, yet the loop still has to seek.
    TStream* s = stream.get();
    target.SetBookFileStream(std::move(stream), blobStart);
    std::vector<std::unique_ptr<TNXHoggetto>> out;
    for (size_t i = 0; i < objects.size(); ++i) {
        const int type = objects[i]->Type();
        std::unique_ptr<TNXHoggetto> o = type == 0 ? std::make_unique<TNXHtesto>() : std::make_unique<TNXHoggetto>();
        o->SetOwner(&target);
        o->SetType(static_cast<uint8_t>(type));
        o->SetIndex(objects[i]->Index());
        // Skips the filler: a record at offset 40 is read from 140.
        s->SetPosition(100 + offsets[i]);
        ReadObjectRecord(*o, *s, ObjectRecordSize(static_cast<uint8_t>(type)));
        out.push_back(std::move(o));
    }
    return out;
}
