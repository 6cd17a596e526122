#pragma once
// Pictures of the RTF writer: placeable metafiles in hexadecimal, or, in a
// WinHelp topic file, references to bitmaps written beside it.
#include <set>
#include <string>

class TNXHtortf;
class TNXHoggetto;

// The RTF of an image (type 5) or picture object (type 16); empty when the
// object has no picture. `savedBitmaps` holds the objects whose bitmap this
// page body has already written.
std::string WriteRtfPicture(TNXHtortf& conv, const TNXHoggetto& object, std::set<const TNXHoggetto*>& savedBitmaps);

// The hexadecimal lines of a metafile's records (the bytes after its
// placeable header), with the closing padding.
std::string MetafileHex(const std::string& records);
