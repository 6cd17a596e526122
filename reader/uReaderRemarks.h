#pragma once
// The reader's remarks: one remark per page of a book, kept in a remarks
// file (".rem", an initialisation file in the book's code page) with one
// section per page number and the key "remark" holding the text on one
// line ("§!" for line breaks).
#include <string>

// The book key: the title with every character other than 0-9, A-Z and
// a-z replaced by '_'; the author likewise when the title gives nothing;
// "Sin Título" when neither does. Title and author in the book's code page,
// the key in UTF-8.
std::string RemarksBookKey(const std::string& title, const std::string& author);

// The remarks file: empty without a book file; else the file chosen for the
// key (settings section "remarkfiles"); else the book's folder, the key and
// ".rem".
std::string RemarksFileFor(const std::string& bookFile, const std::string& key);
// Keeps the file chosen for the key.
void ChooseRemarksFile(const std::string& key, const std::string& file);

// The remark of a page (UTF-8), empty when none. Reading errors give an
// empty text.
std::string ReadPageRemark(const std::string& file, int page, int codePage);
// Writes the remark of a page; raises ETomeError when the file cannot be
// written.
void WritePageRemark(const std::string& file, int page, const std::string& text, int codePage);
