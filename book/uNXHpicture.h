#pragma once
// A picture shown for a book's image: loaded from a file, kept in the form
// it came in (a GIF with its frames, a JPEG, a bitmap read through Qt).
#include "platform/Picture.h"

#include <memory>
#include <string>

class TNXHset;

class TNXHpicture : public TPicture {
public:
    // The file the picture was loaded from.
    const std::string& ImageNameL() const { return m_imageName; }
    // Loads the picture from the file (nothing when the path is the current
    // one; the empty path empties the picture). A JPEG is brought to the
    // shared palette on a palette screen. A file that cannot be read leaves
    // an empty picture with an empty name.
    void SetImageNameL(const std::string& path);

    // False when the picture has see-through parts (a GIF whose first frame
    // is transparent); true for an empty picture.
    bool IsOpaque() const;

    // Switches transparency of every frame of a GIF and writes the GIF. Only
    // files in the book's temporary folder are written: a picture loaded
    // from anywhere else is first copied there and goes on from the copy,
    // so that a user's own file is never changed.
    void SetGifTransparent(bool on, TNXHset& book);

    // Puts a non-empty picture on the program's clipboard as an image.
    void CopyToClipboard() const;

private:
    std::string m_imageName;
};

// The picture files that selection data names ("externalfile") for a
// picture object without an image of the book. Only copies this program
// wrote into its own private folder are ever read back, never a path that
// data from the clipboard or a drop happens to name.
namespace SelectionFiles {
// A copy of the file in the program's private folder (the path itself when
// it is such a copy already); empty when no copy can be made.
std::string MakeCopy(const std::string& path);
// True only for a regular file that MakeCopy wrote in this run.
bool IsOwnCopy(const std::string& path);
} // namespace SelectionFiles

// A control that shows a cached picture (the page view's picture control).
// The image cache reaches it only through this, to make it let go of a
// picture before the picture is freed.
class TNXHpictureUser {
public:
    virtual ~TNXHpictureUser() = default;
    virtual const TNXHpicture* ShownPicture() const = 0;
    // Stops a running GIF animation and waits until it has stopped.
    virtual void StopAnimation() = 0;
    // Stops using the picture: nothing is drawn from it afterwards.
    virtual void ForgetPicture() = 0;
};
