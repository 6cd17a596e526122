// Feeds arbitrary bytes to LoadBook (as a book file on disk) and to the
// directory reader of other books; a book that loads is saved again after
// an edit that moves its blobs, and its files and images must keep their
// bytes. A seed: any book file saved by the
// program (corpus/ holds a small one).
//   fuzz_bookfile -rss_limit_mb=1024 fuzz/bookfile/corpus
#include "book/uNXHfile.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/Streams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
class QuietMessages : public TBookMessages {
public:
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowError(const std::string&) override {}
    int AskYesNo(const std::string&) override { return idNo; }
    int AskYesNoAll(const std::string&) override { return idNo; }
};

std::string InputFile()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_bookfile_" + std::to_string(getpid()) + ".nxh";
}
// Saves the loaded book after growing its first page, which moves every
// later blob, and checks that the files and images read the same from the
// new file as from the loaded one.
void SaveWithMovedData(TNXHset& book, const std::string& target)
{
    TNXHoggetto* page = book.ObjectAt(0, 0);
    if (!page || page->IsFree())
        return;
    std::vector<std::string> before;
    for (int t : {3, 5})
        for (int i = 0; i < book.ObjectCount(t); ++i)
            if (TNXHoggetto* o = book.ObjectAt(t, i); o && !o->IsFree())
                before.push_back(o->ReadDataBytes());
    page->SetMemoryData(std::make_unique<TMemoryStream>(page->ReadDataBytes() + std::string(4096, ' ')));
    book.KeepBackup = false;
    if (SaveBook(book, target, 2, false)) {
        size_t k = 0;
        for (int t : {3, 5})
            for (int i = 0; i < book.ObjectCount(t); ++i)
                if (TNXHoggetto* o = book.ObjectAt(t, i); o && !o->IsFree()) {
                    if (k >= before.size() || o->ReadDataBytes() != before[k])
                        std::abort();
                    ++k;
                }
    }
    std::remove(target.c_str());
    std::remove(BookFile::ChangeFileExt(target, ".tsp").c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietMessages messages;
    BookServices::SetMessages(&messages);
    static TNXHset book;
    static const std::string path = InputFile();

    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
        const bool loaded = LoadBook(book, path);
        // Reading what was loaded touches every blob entry.
        for (int t = 0; t < 26; ++t)
            for (int i = 0; i < book.ObjectCount(t); ++i)
                if (TNXHoggetto* o = book.ObjectAt(t, i))
                    (void)o->ReadDataBytes();
        OtherBookPageTitle(path, static_cast<int32_t>(size));
        OtherBookPageFileName(path, 0, ".htm");
        if (loaded)
            SaveWithMovedData(book, path + ".saved");
        book.Clear();
        std::remove(path.c_str());
    }

    TMemoryStream s(std::string(reinterpret_cast<const char*>(data), size));
    TBookHeader header;
    TBookDirectory directory;
    ReadOtherBookDirectory(s, header, directory);
    return 0;
}
