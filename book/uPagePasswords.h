#pragma once
#include "book/uNXHservices.h"

#include <string>

class TMemoryStream;
class TNXHset;

// Page passwords: the store of a book's up to 128 page passwords and the
// protected form of a page's data.
//
// A page record's password slot (1..254) names a password; slots 128 and
// above share the key of slot - 128, so the keys run from 0 to 127.
// Passwords live in the book's password file, an ini file with the section
// "globalpasswords" and one key "pass<n>" per slot ("<book>.tsp" beside the
// book for the authoring program, "<book>.tvp" for the reading program).
// When that file cannot be written (the probe fails, or the write itself)
// they go to the settings store under the program's settings key,
// "Pass\<book file>-<title>\globalpasswords", and are read back from there:
// the store keeps a slot's value only while the file has not taken a newer
// one.
// Password files are created readable by their owner only.
//
// Protected form of a page: the page's bytes compressed (LZRW1-KH, fast
// mode), padded with zero bytes to a multiple of 8, enciphered with
// Blowfish in ECB mode, followed by the compressed size as a little-endian
// 32-bit integer.

// The key number of a slot: slot, or slot - 128 for slots of 128 and more;
// -1 for the slots that mean "no password" (0, 255 and anything outside).
int PagePasswordKeyNumber(int slot);

// The password file of a book. The authoring program uses the book's own
// password file field (which the book sets on load to the book file with
// ".tsp", and for a new book to a "tmppass.tsp" in its temporary folder,
// copied beside the book by its first save); without one, the book file
// with ".tsp". The reading program uses the book file with ".tvp". Empty
// when the book has neither a file name nor a password file.
std::string PagePasswordFileName(const TNXHset& book);

// The settings-store key of the fallback (program settings key, "Pass\",
// the book file name made safe, "-", the title, "\globalpasswords"). The
// file name and title form a single key name: separators become "_".
std::string PagePasswordRegistryKey(const TNXHset& book);

// Whether a password file can be written: a one-line file holding "a" is
// written under a new unique name beside it (the file name, "1." and a
// random suffix) and removed again; no existing file is touched.
bool PagePasswordFileWritable(const std::string& fileName);

// The Blowfish key of a password: the password lower-cased, followed by
// the filler, cut to 16 characters (enciphering and deciphering fillers
// share their first 16 characters, so both give the same key).
std::string PagePasswordCipherKey(const std::string& password, bool enciphering);

// The stored password of a slot; empty for none. Read from where the last
// SetPagePassword of the slot put it: the settings-store fallback when it
// holds the slot, else the password file.
std::string GetPagePassword(int slot, TNXHset& book);
// Stores the password of a slot in the password file (dropping what the
// fallback held for the slot) or, when the file cannot be written, in the
// settings-store fallback. Nothing for slots 0 and 255.
void SetPagePassword(int slot, TNXHset& book, const std::string& password);
// SetPagePassword with an empty password: the key stays, with no value.
void ClearPagePassword(int slot, TNXHset& book);

// Replaces the stream's bytes with their protected form. On failure the
// stream holds its plain bytes again and the result is false. The stream
// ends positioned at 0.
bool EncodeProtectedPage(TMemoryStream& stream, const std::string& password);
// Replaces the protected form with the page's markup. Accepted only when
// the length field fits the cipher text, the decompression succeeds and
// the result is paragraph markup (begins with "<Z S"); otherwise false
// and the stream keeps its protected bytes. The stream ends positioned at 0.
bool DecodeProtectedPage(TMemoryStream& stream, const std::string& password);

// The book model's page-password service over the functions above. The
// reading program derives from it to ask the reader for missing passwords.
class TPagePasswordStore : public TPagePasswords {
public:
    bool GetPagePassword(TNXHset& book, int slot, std::string& password) override;
    virtual void SetPagePassword(TNXHset& book, int slot, const std::string& password);
    void ClearPagePassword(TNXHset& book, int slot) override;
    bool EncodeProtectedPage(TMemoryStream& data, const std::string& password) override;
    bool DecodeProtectedPage(TMemoryStream& data, const std::string& password) override;
};

// The store that BookServices::Passwords() gives when no other is set.
TPagePasswordStore& DefaultPagePasswords();

// Makes the page-password store the book model's password service (the
// programs call it at start; it is also the default when none is set).
void RegisterPagePasswords();
