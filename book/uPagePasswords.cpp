/*
 * Stores the passwords of a book's protected pages and turns page data into its protected form and
 * back. A slot is mapped to a key name, kept in a password file or, when that cannot be written,
 * in the registry; reading asks the registry first. Encoding compresses, pads, enciphers and
 * appends the length, and decoding reverses this and checks the result. The free functions do the
 * work, and TPagePasswordStore passes calls on to them.
 */
#include "book/uPagePasswords.h"

#include "codecs/Blowunit.h"
#include "codecs/Cryptcon.h"
#include "codecs/LZRW1.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/IniFile.h"
#include "platform/ProgramKind.h"
#include "platform/Registry.h"
#include "platform/Streams.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSection = "globalpasswords";
// Both fillers have at least 16 characters, so the key is full however short the password, and
// they agree in their first 16, so both directions get the same key.
const char* const kEncipherFiller = "5820937146fadbec7391";
const char* const kDecipherFiller = "5820937146fadbec";
const char* const kMarkup = "<Z S";
constexpr size_t kKeyLength = 16;
// Password files hold passwords as typed: readable by their owner only.
constexpr unsigned kPasswordFileMode = 0600;

std::string KeyName(int n) { return "pass" + std::to_string(n); }

// The file name with its extension (from the last dot of the last path
// component) replaced; a name without extension gets one.
std::string ReplaceExtension(const std::string& fileName, const std::string& ext)
{
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return fileName.substr(0, dot) + ext;
    return fileName + ext;
}

std::string AsciiLower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void PutLE32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads the highest byte first, so the bytes 0D 00 00 00 give 13. The caller must make sure that
// four bytes exist from that offset on.
uint32_t GetLE32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}

// The fallback's value of key n, when it holds one.
bool ReadFallback(const TNXHset& book, int n, std::string& password)
{
    TRegistry reg;
    try {
        if (!reg.OpenKey(PagePasswordRegistryKey(book), false) || !reg.ValueExists(KeyName(n)))
            return false;
        password = reg.ReadString(KeyName(n));
        return true;
    } catch (const ETomeError&) {
        return false;
    }
}

void WriteFallback(const TNXHset& book, int n, const std::string& password)
{
    TRegistry reg;
    try {
        if (reg.OpenKey(PagePasswordRegistryKey(book), true))
            reg.WriteString(KeyName(n), password);
    } catch (const ETomeError&) {
        // The fallback is silent, like the file store it stands in for.
    }
}

// The password file took key n again: an older value that the fallback
// holds for it is no longer the last one written.
void DropFallback(const TNXHset& book, int n)
{
    TRegistry reg;
    try {
        if (reg.OpenKey(PagePasswordRegistryKey(book), false) && reg.ValueExists(KeyName(n)))
            reg.DeleteValue(KeyName(n));
    } catch (const ETomeError&) {
        // A store that cannot be read holds nothing to drop.
    }
}

} // namespace

// Slots 1 to 127 keep their number and 128 to 254 lose 128, so slots 1 and 129 share the key pass1
// and 128 uses pass0. Other slots give -1, on which callers return without touching a store.
int PagePasswordKeyNumber(int slot)
{
    if (slot <= 0 || slot >= 255)
        return -1;
    return slot < 128 ? slot : slot - 128;
}

std::string PagePasswordFileName(const TNXHset& book)
{
    const std::string& name = book.NXHFileName();
    // The reading program prefers the name made from the book's and uses the set file only for a
    // book without a name; otherwise the set file wins. An empty result means there is no password
    // file.
    if (platform::isReadingProgram()) {
        if (!name.empty())
            return ReplaceExtension(name, ".tvp");
        return book.PasswordFile();
    }
    if (!book.PasswordFile().empty())
        return book.PasswordFile();
    if (!name.empty())
        return ReplaceExtension(name, ".tsp");
    return {};
}

std::string PagePasswordRegistryKey(const TNXHset& book)
{
    std::string keyName = MakeSafeName(book.NXHFileName()) + "-" + book.Header().Get(BookHdr::Title);
    // One key name: no separator may split it into several keys.
    for (char& c : keyName)
        if (c == '\\' || c == '/')
            c = '_';
    return SettingsKey() + "Pass\\" + keyName + "\\" + kSection;
}

// Creates a file in the same folder, so it tells whether the folder takes new files, not whether
// the password file itself can be written; SetPagePassword therefore still catches a failed write.
bool PagePasswordFileWritable(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    // A name of its own beside the file: an existing "<file>1" is never
    // touched.
    std::string probe = fileName + "1.XXXXXX";
    namespace ff = platform::filefaults;
    if (ff::Active() && ff::Check(ff::Op::Create, probe) != 0)
        return false;
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fchmod(fd, kPasswordFileMode);
    static const char kLine[] = "a\r\n";
    int fault = 0;
    ssize_t w = -1;
    constexpr int64_t kLineSize = sizeof kLine - 1;
    if (!ff::Active() || ff::AllowedWrite(probe, kLineSize, fault) == kLineSize) {
        do
            w = ::write(fd, kLine, sizeof kLine - 1);
        while (w < 0 && errno == EINTR);
    }
    // The close comes first in the test so that the descriptor is released even after a failed
    // write.
    const bool ok = ::close(fd) == 0 && w == static_cast<ssize_t>(sizeof kLine - 1);
    ::unlink(probe.c_str());
    return ok;
}

// Letters A to Z are lowercased, so "Page" and "PAGE" give one key. Four characters take 12 more
// from the filler to reach 16; of a longer password only the first 16 count.
std::string PagePasswordCipherKey(const std::string& password, bool enciphering)
{
    std::string key = AsciiLower(password) + (enciphering ? kEncipherFiller : kDecipherFiller);
    key.resize(kKeyLength);
    return key;
}

std::string GetPagePassword(int slot, TNXHset& book)
{
    const int n = PagePasswordKeyNumber(slot);
    if (n < 0)
        return {};
    // The fallback holds a key only while the last password written for it
    // could not go to the file (a file write drops it), so it comes first.
    std::string password;
    // A stored empty value counts too: a clearing that could not reach the file still overrides
    // the older password there.
    if (ReadFallback(book, n, password))
        return password;
    const std::string file = PagePasswordFileName(book);
    if (!file.empty())
        password = TIniFile(file, kPasswordFileMode).ReadString(kSection, KeyName(n), "");
    return password;
}

void SetPagePassword(int slot, TNXHset& book, const std::string& password)
{
    const int n = PagePasswordKeyNumber(slot);
    if (n < 0)
        return;
    const std::string file = PagePasswordFileName(book);
    if (PagePasswordFileWritable(file)) {
        try {
            TIniFile(file, kPasswordFileMode).WriteString(kSection, KeyName(n), password);
            // Only after the write has succeeded: an older fallback value left behind would hide
            // the new password from GetPagePassword, which reads the fallback first.
            DropFallback(book, n);
            return;
        } catch (const ETomeError&) {
            // Written to the fallback below.
        }
    }
    WriteFallback(book, n, password);
}

void ClearPagePassword(int slot, TNXHset& book)
{
    SetPagePassword(slot, book, "");
}

// Thirteen packed bytes are padded to 16, enciphered and followed by 4 bytes of length, 20 in all.
// On failure the stream gets its original bytes back. Either way the position ends at 0.
bool EncodeProtectedPage(TMemoryStream& stream, const std::string& password)
{
    const std::string plain = stream.Bytes();
    std::string key;
    try {
        key = PagePasswordCipherKey(password, true);
        std::string packed = Tlzrw1::CompressBytes(plain, TCompressMode::Fast);
        if (packed.size() > static_cast<size_t>(INT32_MAX) - 8)
            throw EWriteError("page too large");
        const uint32_t length = static_cast<uint32_t>(packed.size());
        packed.resize((packed.size() + 7) / 8 * 8, '\0');
        std::string out = TBlowFish::EncipherECB(packed, key);
        WipeBytes(key);
        PutLE32(out, length);
        stream.Clear();
        stream.WriteBytes(out);
        stream.SetPosition(0);
        return true;
    } catch (const std::exception&) {
        WipeBytes(key);
        stream.Clear();
        stream.WriteBytes(plain);
        stream.SetPosition(0);
        return false;
    }
}

// The stream is replaced only after every check has passed, so a wrong password leaves the
// protected bytes in place with the position at 0.
bool DecodeProtectedPage(TMemoryStream& stream, const std::string& password)
{
    stream.SetPosition(0);
    const std::string& protectedForm = stream.Bytes();
    if (protectedForm.size() < 4)
        return false;
    std::string key;
    try {
        key = PagePasswordCipherKey(password, false);
        const size_t cipherSize = protectedForm.size() - 4;
        std::string packed = TBlowFish::DecipherECB(protectedForm.substr(0, cipherSize), key);
        WipeBytes(key);
        // The length field must name the size that was padded to this
        // cipher text: at most 7 bytes of padding.
        const uint32_t length = GetLE32(protectedForm, cipherSize);
        // For a stream of 20 bytes cipherSize is 16, and only lengths 9 to 16 pass.
        if (length == 0 || length > cipherSize || cipherSize - length > 7)
            return false;
        packed.resize(length);
        std::string plain = Tlzrw1::DecompressBytes(packed);
        // A wrong password whose output still unpacks is caught here by the expected opening
        // characters. A text shorter than these simply compares as different.
        if (plain.compare(0, 4, kMarkup) != 0)
            return false;
        stream.Clear();
        stream.WriteBytes(plain);
        stream.SetPosition(0);
        return true;
    } catch (const std::exception&) {
        WipeBytes(key);
        stream.SetPosition(0);
        return false;
    }
}

bool TPagePasswordStore::GetPagePassword(TNXHset& book, int slot, std::string& password)
{
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide. An empty password, whether cleared or not stored, is reported as false.
    password = ::GetPagePassword(slot, book);
    return !password.empty();
}

void TPagePasswordStore::SetPagePassword(TNXHset& book, int slot, const std::string& password)
{
    ::SetPagePassword(slot, book, password);
}

void TPagePasswordStore::ClearPagePassword(TNXHset& book, int slot)
{
    SetPagePassword(book, slot, "");
}

bool TPagePasswordStore::EncodeProtectedPage(TMemoryStream& data, const std::string& password)
{
    return ::EncodeProtectedPage(data, password);
}

bool TPagePasswordStore::DecodeProtectedPage(TMemoryStream& data, const std::string& password)
{
    return ::DecodeProtectedPage(data, password);
}

TPagePasswordStore& DefaultPagePasswords()
{
    static TPagePasswordStore store;
    return store;
}

void RegisterPagePasswords()
{
    // The store is a static object, so the pointer handed over stays valid until the program ends.
    BookServices::SetPasswords(&DefaultPagePasswords());
}
