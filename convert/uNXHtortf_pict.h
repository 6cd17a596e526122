#pragma once
// Pictures of the RTF writer: placeable metafiles in hexadecimal, or, in a
// WinHelp topic file, references to bitmaps written beside it.
#include <map>
#include <set>
#include <string>
#include <vector>

class TNXHtortf;
class TNXHoggetto;

// The bitmap files of one WinHelp export, all in one folder: every image
// gets one file, named after the picture with ".bmp"; when another image
// already has that name (names compare ignoring case), the new one is
// numbered ("Casa_2.bmp") so that no bitmap replaces another.
class TRtfHelpBitmaps {
public:
    struct TEntry {
        std::string name;
        bool isNew; // the file is still to be written
    };
    TEntry NameFor(const TNXHoggetto* image, const std::string& wanted);
    void Clear();

private:
    struct TGiven {
        const TNXHoggetto* image;
        std::string name;
    };
    std::map<std::string, std::vector<TGiven>> m_byWanted; // lower-case wanted name
    std::set<std::string> m_taken;                        // lower-case names given
};

// The RTF of an image (type 5) or picture object (type 16); empty when the
// object has no picture. In a WinHelp topic file it refers to a bitmap that
// `bitmaps` names and that is written once per export.
std::string WriteRtfPicture(TNXHtortf& conv, const TNXHoggetto& object, TRtfHelpBitmaps& bitmaps);

// The hexadecimal lines of a metafile's records (the bytes after its
// placeable header), with the closing padding.
std::string MetafileHex(const std::string& records);
