#pragma once
// Where a copied text came from: the book it was copied from, carried on
// the clipboard beside the program's own data. A page link of a text is
// the id of a page of its own book; pasted into another book it would open
// that book's page of the same id. So, pasted into another book, the
// text's links to pages of its own book become links into that book, as
// links to other books are written ("vorta://" + its file + "|" + page);
// the links of a book that has no file yet cannot be written so and are
// left out, the text staying.
#include <cstdint>
#include <optional>
#include <string>

class TMemoryStream;
class TNXHset;

struct TTextOrigin {
    std::string instance; // this program, its book object and the book it held
    std::string file;     // the book's file; empty while it has none

    static TTextOrigin Of(const TNXHset& book);
    // The clipboard's bytes, and back; nothing from bytes of another shape.
    std::string Encode() const;
    static std::optional<TTextOrigin> Decode(const std::string& bytes);
    // True when the text was copied from the book in hand: the same file,
    // or, copied before its book had a file, the same book of this
    // program (not another book made or opened since in the same object).
    bool IsBook(const TNXHset& book) const;
};

// The address of a page of another book as the link dialog writes it:
// "vorta://", the book file relative to the folder of the open book (the
// whole path when the open book has no file yet), "|" and the page.
std::string BookLinkText(const std::string& openBookFile, const std::string& file, int32_t page);

// What LinkPagesToOrigin did with the page links of a text.
struct TOriginLinks {
    int linked = 0;  // pages now linked in the book of origin
    int dropped = 0; // pages whose links were left out
};

// Rewrites selection data copied from another book so that its references
// to pages of that book (in the text, in its command links and in its
// objects: zones, pictures, buttons) name links into that book, kept as
// links of the page the data is pasted into. Data that cannot be read is
// left as it is.
TOriginLinks LinkPagesToOrigin(TMemoryStream& data, const TTextOrigin& origin, TNXHset& book);
