#pragma once
// The entity functions of u3Utils: decoding ranges, streams and names, and
// escaping text for HTML. Single entities are in uHtmlEntity.h.
#include <string>

class TStream;
class TMemoryStream;

// The decoded text of [start, end): "amp", "gt" and "lt" (any case, ";"
// optional) give the markup characters, every other entity goes through
// DecodeEntity. Nothing at or after end is read.
std::string DecodeEntitiesRange(const char* start, const char* end);
// DecodeEntitiesRange over the whole content (the position is set to 0 first).
std::string DecodeEntitiesOfStream(TMemoryStream& stream);
// Replaces the content by its decoded text and rewinds.
void DecodeEntitiesInStream(TStream& stream);
// Replaces the content: "&" -> "&#38;", "<" -> "&lt;", ">" -> "&gt;"; rewinds.
void EncodeEntitiesInStream(TStream& stream);
// As DecodeEntitiesRange, but "amp", "gt" and "lt" give "+", "]" and "[", so
// that titles made from text hold no markup character of those entities.
std::string DecodeEntitiesForName(const std::string& text);
// Tab -> eight blanks, "&" -> "&#38;", "<" -> "&lt;", ">" -> "&gt;".
std::string TextToHtml(const std::string& text);
std::string EscapeAmpersands(const std::string& text);
std::string EscapeApostrophes(const std::string& text);
