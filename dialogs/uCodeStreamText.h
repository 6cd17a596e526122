#pragma once
// The text of a code-panel stream: a 32-bit header length, the header,
// then the code text. Read and written here while the code panel itself
// is not on the text object dialog.
#include <memory>
#include <string>

class TMemoryStream;

// The code text; empty for no stream or a damaged header.
std::string CodeStreamText(const TMemoryStream* stream);
// A stream with the old stream's header (an empty one without it) and
// the new text.
std::unique_ptr<TMemoryStream> CodeStreamWithText(const TMemoryStream* old, const std::string& text);
