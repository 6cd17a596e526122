#pragma once
#include <QObject>
#include <memory>
#include <string>

class QIcon;
class QPixmap;

namespace platform {

// The program's own stand-in for the system image list: one process-wide
// list of file-type icons, filled on demand from the MIME database and Qt's
// file icons. An index, once given, keeps its icon for the program's life.
// The first entries are fixed: 0 a file of unknown type, 1 a folder, 2 a
// drive, 3 a program.
class SystemImageList {
public:
    static constexpr int UnknownFileIndex = 0;
    static constexpr int FolderIndex = 1;
    static constexpr int DriveIndex = 2;
    static constexpr int ProgramIndex = 3;

    static SystemImageList& instance();

    // The icon index of an existing file or folder (an executable file is a
    // program). Each call is one shell lookup.
    int indexOfFile(const std::string& path);

    // The icon index of a file type known only by its extension (with its
    // dot), found through the MIME database by name: nothing is written to
    // disk. Each call is one shell lookup.
    int indexOfExtension(const std::string& extension);

    // How many shell lookups the program has made so far.
    long long lookupCount() const;

    int count() const;
    QIcon icon(int index) const;           // a null icon for a bad index
    std::string mimeTypeName(int index) const;

    // Lets go of the icons made so far (the GUI application ends).
    void forgetIcons();

private:
    SystemImageList();
    ~SystemImageList();
    int indexOfMimeType(const QString& name);
    struct Data;
    std::unique_ptr<Data> d;
};

// One view of the system image list at one icon size (16 for the small
// list, 32 for the large one). It shares the images: it owns none of them.
class SystemImageListView : public QObject {
    Q_OBJECT
public:
    SystemImageListView(int iconSize, QObject* owner);
    int iconSize() const { return size_; }
    bool sharesImages() const { return true; }
    int count() const;
    QPixmap pixmap(int index) const;       // a null pixmap for a bad index

private:
    int size_;
};

} // namespace platform
