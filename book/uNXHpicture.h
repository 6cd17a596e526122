#pragma once
// A picture shown for a book's image: loaded from a file, kept in the form
// it came in (a GIF with its frames, a JPEG, a bitmap read through Qt).
#include "platform/Picture.h"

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

private:
    std::string m_imageName;
};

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
