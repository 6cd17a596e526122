// Makes a book of 5,000 pages, each with a picture, saves it and loads it,
// and prints the times next to the time of copying the same file (medians
// of rounds of the three), the peak memory of a load (measured in a fresh
// process) and the file size. The first load checks that every object,
// page text and picture came back as made.
//   bench_bookfile [folder] [pages]
//   bench_bookfile --save-only file pages   (just writes such a book)
//   bench_bookfile --short-records [folder] (load times of hostile books of
//                                            many short records; goal: the
//                                            time per record stays flat)
//   bench_bookfile --calls [folder]          (just the calls below)
// Goals: load <= 1 x copy, save <= 3 x copy, load peak < 2 x file + 50 MB;
// the copy reads, writes and flushes the same bytes to the disk.
// First, the calls a save and a load of a small book (12 KB) ask of the
// file system, counted through its seam: on a slow one (a network share, a
// FUSE mount at 0.3 s a call) each costs its round trip whatever its size.
// Goals: a save of a new book <= 3 writes and 2 reads, a load <= 2 reads,
// a save of the loaded book written through its file (a second name)
// <= 5 writes and 8 reads. The book loaded last is checked against the
// book saved.
#include "book/uBookFileStream.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "platform/FileFaults.h"
#include "platform/Streams.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <QDir>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

class QuietMessages : public TBookMessages {
public:
    void ShowInfo(const std::string& t) override { std::fprintf(stderr, "info: %s\n", t.c_str()); }
    void ShowWarning(const std::string& t) override { std::fprintf(stderr, "warning: %s\n", t.c_str()); }
    void ShowError(const std::string& t) override { std::fprintf(stderr, "error: %s\n", t.c_str()); }
    int AskYesNo(const std::string&) override { return idNo; }
    int AskYesNoAll(const std::string&) override { return idYes; }
};

double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The peak resident size of this process in kB (VmHWM: reset by exec,
// unlike the rusage figure, which keeps the parent's peak).
long PeakKb()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

// Copies the file as a plain copy does: read, write, flush to the disk.
bool CopyFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        return false;
    static char buf[1 << 20];
    ssize_t n;
    bool ok = true;
    while ((n = ::read(in, buf, sizeof buf)) > 0)
        ok = ok && ::write(out, buf, static_cast<size_t>(n)) == n;
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    ::close(out);
    return ok;
}

void MakeBook(TNXHset& book, int pages)
{
    std::mt19937 rng(7);
    for (int i = 0; i < pages; ++i) {
        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        std::string picture(8000 + rng() % 24000, '\0');
        for (char& c : picture)
            c = static_cast<char>(rng());
        picture.replace(0, 6, "GIF89a");
        image->Rec().Set(RecImage::FileName, "foto" + std::to_string(i) + ".gif");
        image->SetMemoryData(std::make_unique<TMemoryStream>(std::move(picture)));
        TNXHoggetto* shown = book.NewObject(TOggettiHel::immagineNew);
        TMemoryStream attr;
        attr.WriteInteger(0);
        attr.WriteBytes("alt=\"foto\"\r\n");
        shown->SetAttrStream(std::make_unique<TMemoryStream>(attr.Bytes()));

        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, "P\xE1gina " + std::to_string(i));
        std::string text = "<Z S0 >";
        while (text.size() < 1500 + rng() % 1500)
            text += "Texto de la p\xE1gina " + std::to_string(i) + " con algunas palabras m\xE1s. ";
        text += '\0';
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::move(text)));
    }
}

// Loads the book in this fresh process and prints "ok seconds kB-before
// kB-peak". With `pages` > 0 it then checks, untimed, that the load did
// the real work: every object is there and every page text and picture
// reads back as MakeBook made it.
int LoadOnly(const char* file, int pages)
{
    static QuietMessages messages;
    BookServices::SetMessages(&messages);
    const long before = PeakKb();
    TNXHset book;
    const auto t = std::chrono::steady_clock::now();
    bool ok = LoadBook(book, file);
    const double secs = Since(t);
    const long peak = PeakKb();
    if (ok && pages > 0) {
        TNXHset made;
        MakeBook(made, pages);
        for (int type : {0, 5, 16})
            if (book.ObjectCount(type) != pages || book.LiveObjectCount(type) != pages) {
                std::fprintf(stderr, "the loaded book has %d objects of type %d, not %d\n", book.ObjectCount(type),
                             type, pages);
                ok = false;
            }
        for (int i = 0; ok && i < pages; ++i) {
            const TNXHoggetto* page = book.ObjectAt(0, i);
            const TNXHoggetto* image = book.ObjectAt(5, i);
            const TNXHoggetto* shown = book.ObjectAt(16, i);
            if (page->Rec().Get(RecPage::Title) != made.ObjectAt(0, i)->Rec().Get(RecPage::Title)
                || page->ReadDataBytes() != made.ObjectAt(0, i)->ReadDataBytes()
                || image->ReadDataBytes() != made.ObjectAt(5, i)->ReadDataBytes()
                || !shown->AttrStream()
                || shown->AttrStream()->Bytes() != made.ObjectAt(16, i)->AttrStream()->Bytes()) {
                std::fprintf(stderr, "page %d of the loaded book differs from the book made\n", i);
                ok = false;
            }
        }
    }
    std::printf("%d %.3f %ld %ld\n", ok ? 1 : 0, secs, before, peak);
    return ok ? 0 : 1;
}

void PutInt(std::string& s, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}

// A hostile book of n short embedded-file records, all of one name, each
// of which the load must give a name of its own.
std::string ShortRecordBook(int n)
{
    TBookHeader h;
    h.Set(BookHdr::Magic, "KOVO");
    h.Set(BookHdr::TypeCount, 25);
    h.Set(BookHdr::Version, 2);
    std::string f(reinterpret_cast<const char*>(h.Data()), kBookHeaderSize);
    constexpr int kSize = 92;
    for (int t = 0; t < 26; ++t) {
        PutInt(f, 0);
        PutInt(f, t == 3 ? kSize : 0);
        PutInt(f, t == 3 ? n : 0);
    }
    PutInt(f, n * kSize);
    TObjectRecord r;
    r.Fill(0xFF);
    r.Set(RecFile::Subtype, RecFile::Live);
    r.Set(RecFile::FileName, "doc.txt");
    r.SetInt32At(0, 0);
    r.SetInt32At(85, 0);
    const std::string record(reinterpret_cast<const char*>(r.Data()), kSize);
    for (int i = 0; i < n; ++i)
        f += record;
    return f;
}

// Load times of growing hostile books: the time per record stays flat
// when the load is linear.
int ShortRecords(const std::string& folder)
{
    static QuietMessages messages;
    BookServices::SetMessages(&messages);
    const std::string name = folder + "/bench_bookfile_short.nxh";
    std::printf("records   load s   us/record\n");
    for (int n : {10000, 20000, 40000, 80000, 160000}) {
        const std::string bytes = ShortRecordBook(n);
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            return 1;
        std::fclose(f);
        TNXHset book;
        const auto t = std::chrono::steady_clock::now();
        if (!LoadBook(book, name))
            return 1;
        const double secs = Since(t);
        std::printf("%7d %8.3f %10.2f\n", n, secs, 1e6 * secs / n);
    }
    std::remove(name.c_str());
    return 0;
}

// The small book of the calls: four pages and a picture, about 12 KB.
void MakeSmallBook(TNXHset& book)
{
    for (int i = 0; i < 4; ++i) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, "P\xE1gina " + std::to_string(i));
        std::string text = "<Z S0 >";
        while (text.size() < 2000)
            text += "Texto de la p\xE1gina " + std::to_string(i) + ". ";
        text += '\0';
        page->SetMemoryData(std::make_unique<TMemoryStream>(std::move(text)));
    }
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->Rec().Set(RecImage::FileName, "foto.gif");
    std::string picture = "GIF89a";
    for (int k = 0; picture.size() < 3000; ++k)
        picture += static_cast<char>('A' + k % 26);
    image->SetMemoryData(std::make_unique<TMemoryStream>(std::move(picture)));
}

namespace ff = platform::filefaults;

void PrintCalls(const char* what, const ff::Calls& c, int64_t writeGoal, int64_t readGoal, bool& met)
{
    const bool ok = c.writes <= writeGoal && c.reads <= readGoal;
    met = met && ok;
    std::printf("%-36s %3lld writes (goal <= %lld), %3lld reads (goal <= %lld); at 0.3 s a call %5.1f s  %s\n", what,
                static_cast<long long>(c.writes), static_cast<long long>(writeGoal), static_cast<long long>(c.reads),
                static_cast<long long>(readGoal), 0.3 * static_cast<double>(c.writes + c.reads),
                ok ? "met" : "NOT MET");
}

// Saves and loads the small book, counting the calls of each in the
// folder; the book loaded last must be the edited book. 0 when it was.
int Calls(const std::string& base)
{
    static QuietMessages messages;
    BookServices::SetMessages(&messages);
    const std::string folder = base + "/bench_bookfile_calls/";
    QDir(QString::fromStdString(folder)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder));
    const std::string name = folder + "libro.nxh";
    bool met = true;
    {
        TNXHset made;
        made.KeepBackup = false;
        MakeSmallBook(made);
        ff::CountCalls(folder);
        const bool saved = SaveBook(made, name, 2, false);
        const ff::Calls save = ff::Counted();
        ff::ClearRules();
        if (!saved) {
            std::fprintf(stderr, "the save of the small book failed\n");
            return 1;
        }
        struct stat st {};
        ::stat(name.c_str(), &st);
        std::printf("calls of a book of %lld bytes (a save loads the file it wrote)\n",
                    static_cast<long long>(st.st_size));
        PrintCalls("save (new book)", save, 3, 2, met);
    }
    // A second name of the file: the save writes through it.
    ::link(name.c_str(), (folder + "otro.nxh").c_str());
    TNXHset book;
    book.KeepBackup = true;
    ff::CountCalls(folder);
    bool ok = LoadBook(book, name);
    if (auto* file = dynamic_cast<TBookFileStream*>(book.BookFileStream()))
        file->WaitForDigest();
    const ff::Calls load = ff::Counted();
    ff::ClearRules();
    PrintCalls("load", load, 0, 2, met);
    const std::string edited = "<Z S0 >cambiado" + std::string(1, '\0');
    if (ok) {
        book.ObjectAt(0, 1)->SetMemoryData(std::make_unique<TMemoryStream>(edited));
        book.SetModified(true);
        ff::CountCalls(folder);
        ok = SaveBook(book, name, 2, false);
        const ff::Calls save = ff::Counted();
        ff::ClearRules();
        PrintCalls("save (loaded, written through)", save, 5, 8, met);
    }
    // The real work: the book read back is the edited one.
    TNXHset made;
    MakeSmallBook(made);
    TNXHset reread;
    ok = ok && LoadBook(reread, name) && reread.ObjectCount(0) == 4 && reread.ObjectCount(5) == 1;
    for (int i = 0; ok && i < 4; ++i)
        ok = reread.ObjectAt(0, i)->ReadDataBytes() == (i == 1 ? edited : made.ObjectAt(0, i)->ReadDataBytes());
    ok = ok && reread.ObjectAt(5, 0)->ReadDataBytes() == made.ObjectAt(5, 0)->ReadDataBytes();
    QDir(QString::fromStdString(folder)).removeRecursively();
    if (!ok) {
        std::fprintf(stderr, "the book read back is not the book saved\n");
        return 1;
    }
    std::printf("the book read back is the book saved; goals %s\n\n", met ? "met" : "NOT MET");
    return 0;
}

struct Load {
    double seconds = 0;
    long beforeKb = 0;
    long peakKb = 0;
};

// Runs this program again with --load-only on the file.
bool LoadInChild(const char* program, const std::string& name, int checkPages, Load& result)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    const std::string check = std::to_string(checkPages);
    char* args[] = {const_cast<char*>(program), const_cast<char*>("--load-only"), const_cast<char*>(name.c_str()),
                    const_cast<char*>(check.c_str()), nullptr};
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, args, environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    char line[256] = {};
    const ssize_t got = spawned ? read(out[0], line, sizeof line - 1) : 0;
    close(out[0]);
    int status = 0;
    if (spawned)
        waitpid(pid, &status, 0);
    int loaded = 0;
    return got > 0
        && std::sscanf(line, "%d %lf %ld %ld", &loaded, &result.seconds, &result.beforeKb, &result.peakKb) == 4
        && loaded == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--load-only") == 0)
        return LoadOnly(argv[2], argc > 3 ? std::atoi(argv[3]) : 0);
    if (argc >= 2 && std::strcmp(argv[1], "--short-records") == 0)
        return ShortRecords(argc > 2 ? argv[2] : "/tmp");
    if (argc == 4 && std::strcmp(argv[1], "--save-only") == 0) {
        static QuietMessages quiet;
        BookServices::SetMessages(&quiet);
        TNXHset small;
        small.KeepBackup = false;
        MakeBook(small, std::atoi(argv[3]));
        return SaveBook(small, argv[2], 2, false) ? 0 : 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--calls") == 0)
        return Calls(argc > 2 ? argv[2] : "/tmp");
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const int pages = argc > 2 ? std::atoi(argv[2]) : 5000;
    if (Calls(folder) != 0)
        return 1;
    static QuietMessages messages;
    BookServices::SetMessages(&messages);

    const std::string name = folder + "/bench_bookfile.nxh";
    const std::string copy = folder + "/bench_bookfile_copy.nxh";
    TNXHset book;
    book.KeepBackup = false;
    MakeBook(book, pages);

    auto t = std::chrono::steady_clock::now();
    if (!SaveBook(book, name, 2, false)) {
        std::fprintf(stderr, "the first save failed\n");
        return 1;
    }
    const double firstSave = Since(t);
    struct stat st{};
    stat(name.c_str(), &st);
    const double mb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);

    // Rounds of the three, side by side; the figures are their medians.
    // A save of the loaded book takes the pictures out of the loaded file.
    constexpr int kRounds = 5;
    std::vector<double> saves, copies, loads;
    Load last;
    for (int r = 0; r < kRounds; ++r) {
        t = std::chrono::steady_clock::now();
        if (!SaveBook(book, name, 2, false)) {
            std::fprintf(stderr, "the save failed\n");
            return 1;
        }
        saves.push_back(Since(t));
        t = std::chrono::steady_clock::now();
        if (!CopyFile(name, copy))
            return 1;
        copies.push_back(Since(t));
        std::remove(copy.c_str());
        // The load in a fresh process, so that its peak memory is its own;
        // the first also checks what it loaded.
        if (!LoadInChild(argv[0], name, r == 0 ? pages : 0, last)) {
            std::fprintf(stderr, "the load failed\n");
            return 1;
        }
        loads.push_back(last.seconds);
    }
    const double save = Median(saves), copyTime = Median(copies), load = Median(loads);
    const double peakMb = static_cast<double>(last.peakKb) / 1024.0;
    const double loadMb = static_cast<double>(last.peakKb - last.beforeKb) / 1024.0;

    std::printf("pages %d, file %.1f MB; medians of %d rounds (the first load checked every page)\n", pages, mb,
                kRounds);
    std::printf("copy           %8.3f s  (read, write and flush to the disk)\n", copyTime);
    std::printf("save (new)     %8.3f s\n", firstSave);
    std::printf("save (loaded)  %8.3f s  = %.2f x copy (goal <= 3) %s\n", save, save / copyTime,
                save <= 3 * copyTime ? "met" : "NOT MET");
    std::printf("load           %8.3f s  = %.2f x copy (goal <= 1) %s\n", load, load / copyTime,
                load <= copyTime ? "met" : "NOT MET");
    std::printf("load peak      %8.1f MB (process), %.1f MB for the load; goal < %.1f MB %s\n", peakMb, loadMb,
                2 * mb + 50, loadMb < 2 * mb + 50 ? "met" : "NOT MET");
    std::printf("rounds (copy / save / load, s):");
    for (int r = 0; r < kRounds; ++r)
        std::printf("  %.3f/%.3f/%.3f", copies[static_cast<size_t>(r)], saves[static_cast<size_t>(r)],
                    loads[static_cast<size_t>(r)]);
    std::printf("\n");
    std::remove(name.c_str());
    return 0;
}
