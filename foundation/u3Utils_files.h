#pragma once
// Stream, file-name, digest and run-time helpers of u3Utils.
#include <array>
#include <cstdint>
#include <string>

class TStream;
class QDateTime;

// ---- Streams ----------------------------------------------------------------
// The whole content from position 0; empty for a null stream.
std::string StreamToString(TStream* stream);
// The text (at most 400 bytes) after a block whose 32-bit length is stored at
// position 0; "(bug)" and the first 400 bytes when the length does not fit,
// "bugST1" when the stream cannot be read; empty for a null stream.
std::string ReadTextAfterHeader(TStream* stream);

// ---- File names and paths ----------------------------------------------------
// File paths use "/": the folder three levels above the last component
// (the path up to and including its fourth "/" from the end).
std::string UpThreeFolders(const std::string& path);
std::string BackslashesToSlashes(const std::string& text);
std::string SlashesToBackslashes(const std::string& text);
// Appends the folder separator "/" to a non-empty text that does not end with one.
std::string AddTrailingBackslash(const std::string& text);
// Index 0..6 of the file's upper-case extension (".WAV" style) in the table;
// 7 when none is equal.
int ExtensionIndex(const std::string& fileName, const std::array<std::string, 7>& table);

// ---- Digest texts --------------------------------------------------------------
// The MD5 digest of the text written as 2*n letters "A"-"P" (n is 16 in use).
std::string DigestLetters(const std::string& text, int n);
void ZeroBytesToOnes(uint8_t* buffer, int n);
// For each byte "A" + its low four bits, then "A" + its high four bits.
std::string BytesToLetters(const uint8_t* buffer, int n);
// The seal of a book header: 32 letters; a fixed marker for an empty text.
std::string KeyedSeal(const std::string& text);

// ---- Run-time functions ------------------------------------------------------------
int FreeResourcesPercent();
bool CheckResourcesLimit(bool ask, int limit);
bool CheckResources(bool ask);
// count times: sleep ms milliseconds, then process the pending events (GUI thread).
void PauseProcessingMessages(int count, int ms);
// The class library's date-time formatting ("yyyy-mm-dd", "dd/mm/yy hh:nn" ...).
std::string FormatDateTimeText(const std::string& format, const QDateTime& value);
bool IsFontMissing(const std::string& fontName);
