/*
 * Reads streams as text, takes paths and extensions apart, writes digests as letters, pauses while
 * events run, and formats dates. The functions keep no state between calls. Digest texts go from
 * MD5Digest through ZeroBytesToOnes to BytesToLetters. Date formatting starts in
 * FormatDateTimeText and is done by formatInto, which walks the format once, appends to one output
 * string and calls itself for specifiers that stand for a whole format.
 */
#include "foundation/u3Utils_files.h"

#include "codecs/Md5unit.h"
#include "platform/Streams.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <cstring>

// ---- Streams ----------------------------------------------------------------

std::string StreamToString(TStream* stream)
{
    if (!stream)
        return {};
    stream->SetPosition(0);
    std::string s(static_cast<size_t>(std::max<int64_t>(0, stream->Size())), '\0');
    const int64_t n = stream->Read(s.data(), static_cast<int64_t>(s.size()));
    // A short read cuts the string to the bytes that arrived, and a negative count gives an empty
    // text.
    s.resize(static_cast<size_t>(std::max<int64_t>(0, n)));
    return s;
}

std::string ReadTextAfterHeader(TStream* stream)
{
    if (!stream)
        return {};
    constexpr int64_t kMaxText = 400;
    try {
        const int64_t size = stream->Size();
        int64_t n = -1;
        if (size >= 4) {
            stream->SetPosition(0);
            n = stream->ReadInteger();
        }
        if (n >= 0 && n < size) {
            // Only what is left after the block is read, never beyond the end.
            const int64_t start = 4 + n;
            // With size 100 and n 20 the text starts at 24 and 76 bytes are read. With size 10 and
            // n 8 the start would be 12, past the end, so the clamp gives 0 and the text is empty.
            const int64_t count = std::clamp<int64_t>(size - start, 0, kMaxText);
            if (count == 0)
                return {};
            stream->SetPosition(start);
            return stream->ReadBytes(count);
        }
        stream->SetPosition(0);
        return "(bug)" + stream->ReadBytes(std::min(kMaxText, size));
    } catch (const std::exception&) {
        return "bugST1";
    }
}

// ---- File names and paths ----------------------------------------------------

std::string UpThreeFolders(const std::string& path)
{
    int seen = 0;
    // "/a/b/c/d/e.txt" gives "/a/": the fourth slash from the end is the one after "a". A path
    // with fewer than four slashes comes back unchanged, and a slash at the very end counts as one
    // of the four.
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == '/' && ++seen == 4)
            return path.substr(0, i + 1);
    }
    return path;
}

std::string BackslashesToSlashes(const std::string& text)
{
    std::string s = text;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string SlashesToBackslashes(const std::string& text)
{
    std::string s = text;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string AddTrailingBackslash(const std::string& text)
{
    // An empty text stays empty, since a lone "/" would name the root folder. Only "/" counts as
    // an ending: "a\" becomes "a\/".
    if (text.empty() || text.back() == '/')
        return text;
    return text + '/';
}

int ExtensionIndex(const std::string& fileName, const std::array<std::string, 7>& table)
{
    const size_t dot = fileName.find_last_of('.');
    const size_t sep = fileName.find_last_of("/\\");
    std::string ext;
    // The dot must come after the last separator, so "a.b/file" has no extension. An ext left
    // empty equals an empty table entry. The letters a-z are raised below, so table entries must
    // be in capitals and include their dot.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (int i = 0; i < 7; ++i)
        if (ext == table[static_cast<size_t>(i)])
            return i;
    return 7;
}

// ---- Digest texts --------------------------------------------------------------

namespace {
// Joined to the text before it is digested into a seal; the same in both programs.
const char kSealConstant[] = "Tome.BookHeaderSeal.2f8a91c4e7";
// The "seal" of an empty text: letters outside "A"-"P", so never a real seal.
const char kNoSealMarker[] = "SINSELLOSINSELLOSINSELLOSINSELLO";
} // namespace

void ZeroBytesToOnes(uint8_t* buffer, int n)
{
    if (!buffer)
        return;
    // A byte 0 becomes 1, so its letters are "BA" instead of "AA"; digests that differ only by 0
    // and 1 in a byte therefore give the same letters.
    for (int i = 0; i < n; ++i)
        if (buffer[i] == 0)
            buffer[i] = 1;
}

std::string BytesToLetters(const uint8_t* buffer, int n)
{
    std::string out;
    if (!buffer || n <= 0)
        return out;
    out.reserve(static_cast<size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        // The low half comes first: 0x2F gives "P" for 15 and then "C" for 2.
        out += static_cast<char>('A' + (buffer[i] & 15));
        out += static_cast<char>('A' + (buffer[i] >> 4));
    }
    return out;
}

std::string DigestLetters(const std::string& text, int n)
{
    uint8_t buffer[33];
    std::memset(buffer, ' ', sizeof buffer);
    const std::string digest = MD5Digest(text);
    std::memcpy(buffer, digest.data(), 16);
    // Only 16 bytes come from the digest. A larger n takes in the blanks set above, each written
    // as "AC", and the clamp keeps n inside the buffer.
    n = std::clamp(n, 0, static_cast<int>(sizeof buffer)); // the buffer holds 33 bytes
    ZeroBytesToOnes(buffer, n);
    return BytesToLetters(buffer, n);
}

std::string KeyedSeal(const std::string& text)
{
    if (text.empty())
        return kNoSealMarker;
    std::string digest = MD5Digest(text + kSealConstant);
    auto* bytes = reinterpret_cast<uint8_t*>(digest.data());
    ZeroBytesToOnes(bytes, 16);
    return BytesToLetters(bytes, 16);
}

// ---- Run-time functions ------------------------------------------------------------

int FreeResourcesPercent()
{
    // The 16-bit resource heaps of old Windows do not exist here: the answer
    // given when that service cannot be reached.
    return 75;
}

bool CheckResourcesLimit(bool /*ask*/, int /*limit*/)
{
    // As on the systems of version 5 and above, graphics resources are not a
    // fixed heap that can run out: the caller may always go on.
    return false;
}

bool CheckResources(bool ask)
{
    return CheckResourcesLimit(ask, 5);
}

void PauseProcessingMessages(int count, int ms)
{
    for (int i = 0; i < count; ++i) {
        // A negative ms would become a huge unsigned wait, so only positive values sleep; with an
        // application object, events are still processed on each round. Handlers run inside
        // processEvents, so the caller's state may have changed on return.
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
}

bool IsFontMissing(const std::string& /*fontName*/)
{
    return false;
}

// ---- Date-time formatting -----------------------------------------------------------

namespace {

const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
// Monday comes first because QDate::dayOfWeek gives 1 for Monday, and formatInto subtracts 1 for
// the index.
const char* const kShortDays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kLongDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char kShortDateFormat[] = "dd/mm/yyyy";
const char kLongDateFormat[] = "dddd, d mmmm yyyy";
const char kShortTimeFormat[] = "hh:nn";
const char kLongTimeFormat[] = "hh:nn:ss";

std::string pad(int v, int width)
{
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), '0');
    return s;
}

bool startsWithNoCase(const std::string& s, size_t i, const char* word)
{
    for (size_t k = 0; word[k] != '\0'; ++k) {
        if (i + k >= s.size())
            return false;
        char c = s[i + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[k])
            return false;
    }
    return true;
}

// Tells the hour specifier whether a 12-hour marker follows it. Quoted text is jumped over, so
// "am/pm" inside quotes does not count; after a quote that never closes, the rest is literal and
// the answer is no.
bool hasAmPmAfter(const std::string& f, size_t i)
{
    for (; i < f.size(); ++i) {
        if (f[i] == '"' || f[i] == '\'') {
            const size_t close = f.find(f[i], i + 1);
            if (close == std::string::npos)
                return false;
            i = close;
            continue;
        }
        if (startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "a/p") || startsWithNoCase(f, i, "ampm"))
            return true;
    }
    return false;
}

// A run of one specifier letter ("hhh", "zz", "mmmmm", "dddddddd") is one
// specifier: its length picks the form (longer runs take the longest form),
// and nothing of the run is read again as another specifier.
void formatInto(std::string& out, const std::string& f, const QDateTime& v, int depth)
{
    const QDate date = v.date();
    const QTime time = v.time();
    char lastLetter = 0; // the last specifier letter, to tell minutes ("h:m") from months
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        const char lc = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        size_t run = 1;
        while (i + run < f.size() && ((f[i + run] >= 'A' && f[i + run] <= 'Z') ? f[i + run] - 'A' + 'a' : f[i + run]) == lc)
            ++run;
        switch (lc) {
        case '"':
        case '\'': {
            const size_t close = f.find(c, i + 1);
            // A quote that is never closed makes the rest of the format literal. The continue
            // below leaves lastLetter alone, so quoted words between "h" and "m" do not turn
            // minutes into months.
            const size_t end = close == std::string::npos ? f.size() : close;
            out.append(f, i + 1, end - i - 1);
            i = close == std::string::npos ? f.size() : close + 1;
            continue;
        }
        case 'y':
            out += run <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            break;
        case 'm':
            // In "hh:mm dd/mm" the first "mm" follows "h" and is minutes, the second follows "d"
            // and is the month. Separators do not change lastLetter.
            if (lastLetter == 'h')
                out += run == 1 ? std::to_string(time.minute()) : pad(time.minute(), 2);
            else if (run == 1)
                out += std::to_string(date.month());
            else if (run == 2)
                out += pad(date.month(), 2);
            else if (run == 3)
                out += kShortMonths[date.month() - 1];
            else
                out += kLongMonths[date.month() - 1];
            break;
        case 'd':
            if (run == 1)
                out += std::to_string(date.day());
            else if (run == 2)
                out += pad(date.day(), 2);
            else if (run == 3)
                out += kShortDays[date.dayOfWeek() - 1];
            else if (run == 4)
                out += kLongDays[date.dayOfWeek() - 1];
            else if (depth < 2)
                formatInto(out, run == 5 ? kShortDateFormat : kLongDateFormat, v, depth + 1);
            break;
        case 'h': {
            int h = time.hour();
            if (hasAmPmAfter(f, i + run)) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? std::to_string(h) : pad(h, 2);
            break;
        }
        case 'n':
            out += run == 1 ? std::to_string(time.minute()) : pad(time.minute(), 2);
            break;
        case 's':
            out += run == 1 ? std::to_string(time.second()) : pad(time.second(), 2);
            break;
        case 'z':
            // 7 ms gives "7" with one or two letters and "007" with three or more.
            out += run <= 2 ? std::to_string(time.msec()) : pad(time.msec(), 3);
            break;
        case 't':
            // A nested format runs one level deeper, and at depth 2 nothing expands further, so
            // formats that refer to each other cannot recurse without end. The nested call starts
            // with its own lastLetter.
            if (depth < 2)
                formatInto(out, run == 1 ? kShortTimeFormat : kLongTimeFormat, v, depth + 1);
            break;
        case 'c':
            if (depth < 2) {
                formatInto(out, kShortDateFormat, v, depth + 1);
                // At exactly midnight "c" shows the date alone, as "05/03/2024"; otherwise the
                // time follows, as "05/03/2024 14:07:09".
                if (time != QTime(0, 0)) {
                    out += ' ';
                    formatInto(out, kLongTimeFormat, v, depth + 1);
                }
            }
            break;
        case 'a':
            if (startsWithNoCase(f, i, "am/pm")) {
                // The case of the marker's first letter picks the case of the output. The run,
                // counted as 1 for the single "a", is replaced by the marker's length so that the
                // rest of it is not read as specifiers.
                const bool upper = f[i] == 'A';
                out += time.hour() < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
                run = 5;
            } else if (startsWithNoCase(f, i, "a/p")) {
                const bool upper = f[i] == 'A';
                out += time.hour() < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
                run = 3;
            } else if (startsWithNoCase(f, i, "ampm")) {
                out += time.hour() < 12 ? "AM" : "PM";
                run = 4;
            } else {
                run = 1; // a plain letter; the next one may begin "am/pm"
                out += c;
            }
            break;
        case '/':
            run = 1;
            out += '/';
            break;
        case ':':
            run = 1;
            out += ':';
            break;
        default:
            run = 1;
            out += c;
            break;
        }
        if ((lc >= 'a' && lc <= 'z'))
            lastLetter = lc;
        i += run;
    }
}

} // namespace

std::string FormatDateTimeText(const std::string& format, const QDateTime& value)
{
    std::string out;
    formatInto(out, format.empty() ? std::string("c") : format, value, 0);
    return out;
}
