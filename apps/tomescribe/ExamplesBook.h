#pragma once
// The examples book that the program shows at its first start: where it
// lives beside the program, and what it holds.

class TNXHset;

// The folder beside the program and the file in it that the first start
// opens.
inline constexpr const char* kExamplesFolder = "es_nxh";
inline constexpr const char* kExamplesBookFile = "demoTSC.nxh";

// Makes the book anew: a cover page with the contents, then pages of
// formatted text in the book's own named styles, with numbered lists and
// links between the pages.
void BuildExamplesBook(TNXHset& book);
