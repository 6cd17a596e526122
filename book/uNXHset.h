#pragma once
#include "book/uBookFileLock.h"
#include "book/uNXHoggetto.h"

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;
class QTemporaryDir;
class TNXHpicture;
class TNXHpictureUser;
class TNXHundoIndiciList;
class TNXHundoList;
struct TStoredNameIndex;

// The 1978-byte book header, exactly as stored.
constexpr int kBookHeaderSize = 1978;

namespace BookHdr {
constexpr RecBytes Magic{0, 4};
constexpr RecName Title{4, 79};
constexpr RecBytes Description{84, 1258};
constexpr RecInt32 ChapterTree{1342};
constexpr RecName ExportPrefix{1346, 16};
constexpr RecName EditPassword{1363, 16};
constexpr RecName Company{1380, 79};
constexpr RecName Copyright{1460, 79};
constexpr RecName Author{1540, 79};
constexpr RecByte TypeCount{1620};
constexpr RecInt16 Version{1621};
constexpr RecByte EditProtected{1623};
constexpr RecInt32 SummaryPage{1624};
constexpr RecInt32 CoverPage{1628};
constexpr RecInt32 SaveCounter{1632};
constexpr RecByte ContentsButton{1636};
constexpr RecByte SearchButton{1637};
constexpr RecByte HelpButton{1638};
constexpr RecByte NoCoverButton{1639};
constexpr RecByte Reserved1640{1640};
constexpr RecByte ButtonBar{1641};
constexpr RecName FirstFont{1642, 39};
constexpr RecName SecondFont{1682, 39};
constexpr RecInt16 PixelsPerInch{1722};
constexpr RecInt32 HeaderPage{1724};
constexpr RecInt32 FooterPage{1728};
constexpr RecInt32 PrototypeTree{1732};
constexpr RecInt32 BackgroundColor{1736};
constexpr RecInt32 BackgroundImage{1740};
constexpr RecInt16 Language{1744};
constexpr RecInt32 TextColor{1746};
constexpr RecInt32 LinkColor{1750};
constexpr RecInt32 VisitedColor{1754};
constexpr RecInt32 PropertiesObject{1758};
constexpr RecByte CoverAsIndex{1762};
constexpr RecByte DisplayFlags1{1763};
constexpr RecName Seal{1773, 7};
constexpr RecByte DisplayFlags2{1781};
constexpr RecByte ShowChapterTree{1783};
constexpr RecByte BoxBackgroundTiling{1784};
constexpr RecByte ReaderWindowFlag{1785};
constexpr RecByte ReaderWindowOption{1786};
}

// The fixed text of the edit-password field that says the digest of the
// edit password is kept in book property "NewPHa_h".
const std::string& EditPasswordMarker();

class TBookHeader {
public:
    TBookHeader() { m_bytes.fill(0); }
    void Clear() { m_bytes.fill(0); }
    uint8_t* Data() { return m_bytes.data(); }
    const uint8_t* Data() const { return m_bytes.data(); }
    static constexpr int Size() { return kBookHeaderSize; }

    uint8_t Get(RecByte f) const;
    int16_t Get(RecInt16 f) const;
    int32_t Get(RecInt32 f) const;
    std::string Get(RecName f) const;
    std::string Get(RecBytes f) const;
    void Set(RecByte f, uint8_t v);
    void Set(RecInt16 f, int16_t v);
    void Set(RecInt32 f, int32_t v);
    void Set(RecName f, const std::string& v);
    void Set(RecBytes f, const std::string& v);

private:
    std::array<uint8_t, kBookHeaderSize> m_bytes;
};

// A page view linked to the book (the page view subsystem implements it).
class TNXHbookView {
public:
    virtual ~TNXHbookView() = default;
    // Lets go of the book: no page shown, history and selection dropped.
    virtual void ClearView() = 0;
    // The frame of that name (case-insensitive), or nullptr.
    virtual QObject* FindFrame(const std::string& name) = 0;
    // The id of the page shown, -1 none. Setting -1 stores what the view
    // shows and releases the page's controls; a page id shows that page.
    virtual int32_t MainPageNumber() const { return -1; }
    virtual void SetMainPageNumber(int32_t) {}
};

// The object-type directory of a book file, as read.
constexpr int kMaxDirectoryEntries = 27;
struct TBookDirectory {
    int entries = 0; // header byte 1620 + 1
    std::array<int32_t, kMaxDirectoryEntries> offset{};
    std::array<int32_t, kMaxDirectoryEntries> size{};
    std::array<int32_t, kMaxDirectoryEntries> count{};
    int64_t recordAreaStart = 0;
    int64_t recordAreaSize = 0;
    int64_t blobAreaStart = 0;
};

// The open book.
class TNXHset : public QObject {
public:
    explicit TNXHset(QObject* owner = nullptr);
    ~TNXHset() override;

    using TNotifyEvent = std::function<void(TNXHset*)>;
    TNotifyEvent OnBeforeNew;
    TNotifyEvent OnAfterNew;
    // Called whenever the undo list gains or loses steps, or is renewed.
    std::function<void()> OnUndoStepsChanged;
    void UndoStepsChanged()
    {
        if (OnUndoStepsChanged)
            OnUndoStepsChanged();
    }

    // --- life cycle
    void Clear();
    void NewBook();
    // The depth of the undo list; each new or loaded book's list takes it.
    void SetUndoDeep(int n);
    int UndoDeep() const { return m_undoDeep; }
    bool BeginTemporaryDisplay() { return true; }
    void EndTemporaryDisplay() {}
    void AfterOpenAsTemplate() {}
    // Loads the named book file (OnBeforeNew, then LoadBook).
    bool SetNXHFileName(const std::string& path);
    // Which book this object holds: a number no other book made or opened
    // in this process has had. A new book and an opened file take a new
    // one; the reload that ends a save keeps it.
    uint64_t BookSerial() const { return m_bookSerial; }

    // --- state
    bool Modified() const { return m_modified; }
    void SetModified(bool on) { m_modified = on; }
    const std::string& NXHFileName() const { return m_fileName; }
    void SetFileNameField(const std::string& name) { m_fileName = name; }
    TBookHeader& Header() { return m_header; }
    const TBookHeader& Header() const { return m_header; }
    // Puts back a header kept aside (a save that failed); the export prefix
    // is read again from it.
    void RestoreHeader(const TBookHeader& header);
    TBookDirectory& Directory() { return m_directory; }
    const TBookDirectory& Directory() const { return m_directory; }
    // Set while LoadBook or SaveBook works on the book: neither runs inside
    // the other.
    bool FileBusy() const { return m_fileBusy; }
    void SetFileBusy(bool on) { m_fileBusy = on; }
    int Version() const { return m_header.Get(BookHdr::Version); }
    int32_t SaveCounter() const { return m_header.Get(BookHdr::SaveCounter); }
    std::vector<std::string>& ErrorList() { return m_errors; }
    // Set by a save that failed because the place of the file refuses it
    // (a folder of that name, a folder that lets nobody replace the file):
    // the book is still only in memory, and another name is the way out.
    bool SaveNeedsOtherName() const { return m_saveNeedsOtherName; }
    void SetSaveNeedsOtherName(bool on) { m_saveNeedsOtherName = on; }
    std::vector<int32_t>& OldIds() { return m_oldIds; }
    std::vector<int32_t>& NewIds() { return m_newIds; }
    int MaxCacheImg = 20;
    bool KeepBackup = true;
    bool ImageNameAsText = true;
    TNXHset* WrapperSet = nullptr;
    const std::string& PasswordFile() const { return m_passwordFile; }
    void SetPasswordFile(const std::string& f) { m_passwordFile = f; }

    // The open book file: blobs of loaded objects are read from it.
    TStream* BookFileStream() const { return m_bookFile.get(); }
    int64_t BlobAreaStart() const { return m_blobStart; }
    void SetBlobAreaStart(int64_t start) { m_blobStart = start; }
    // While a file loads: the blob bytes that records may still copy into
    // memory (-1 = no limit). False when `bytes` would pass the limit.
    void SetLoadCopyBudget(int64_t bytes) { m_loadCopyBudget = bytes; }
    bool TakeLoadCopyBudget(int64_t bytes)
    {
        if (m_loadCopyBudget < 0)
            return true;
        if (bytes > m_loadCopyBudget)
            return false;
        m_loadCopyBudget -= bytes;
        return true;
    }
    void SetBookFileStream(std::unique_ptr<TStream> file, int64_t blobAreaStart);
    void CloseBookFile();
    // Looks whether another program changed the open book file and tells
    // it once, naming the file. False when the open file no longer holds
    // what the book was read from.
    bool CheckBookFile();
    // The book file as it was when the book was read from it (not Known()
    // for a book without a file).
    TFileIdentity LoadedFileIdentity() const;

    // --- the edit lock: an editor keeps other editors off the book it has
    // open (the reading program does not ask for it).
    void SetEditLocking(bool on) { m_editLocking = on; }
    bool EditLocking() const { return m_editLocking; }
    // Whether another editor held the book file locked when it was loaded.
    bool LockedByOther() const { return m_lockedByOther; }
    void SetLockedByOther(bool on) { m_lockedByOther = on; }
    bool HoldsEditLock() const { return m_editLock != nullptr; }
    std::unique_ptr<TFileLock> TakeEditLock() { return std::move(m_editLock); }
    void SetEditLock(std::unique_ptr<TFileLock> lock) { m_editLock = std::move(lock); }
    // Damaged blob entries met while reading objects: the first of a book
    // file is shown, all are kept.
    void ReportDamagedObject(const std::string& text);
    const std::vector<std::string>& LoadWarnings() const { return m_loadWarnings; }

    // --- page views
    int AddView(TNXHbookView* view);
    void RemoveView(TNXHbookView* view);
    QObject* FindFrameInOtherViews(const std::string& name, TNXHbookView* asking);
    // The page views linked to the book (entries may be null).
    const std::vector<TNXHbookView*>& Views() const { return m_views; }

    // --- undo: the book's steps, and its numbering of the page views that
    // show it (a view joins it when linked and empties its entry when it
    // lets go), by which the steps find their controls again.
    TNXHundoList& UndoList() { return *m_undoList; }
    TNXHundoIndiciList& ViewNumbering() { return *m_viewNumbering; }
    const TNXHundoIndiciList& ViewNumbering() const { return *m_viewNumbering; }

    // --- header values and special objects
    int32_t GetSummaryPageId() const { return m_header.Get(BookHdr::SummaryPage); }
    int32_t GetCoverPageId() const { return m_header.Get(BookHdr::CoverPage); }
    TNXHoggetto* GetChapterTreeObject();
    TNXHoggetto* GetPrototypeTreeObject();
    TNXHoggetto* GetPropertiesObject();
    std::string GetEditPasswordDigest();
    std::string GetCharSet();
    void SetCharSet(const std::string& cs);
    uint8_t GetFontCharSet();
    void SetFontCharSet(uint8_t cs);
    int32_t GetGlobalMargin();
    void SetGlobalMargin(int32_t m);
    std::string GetExpPrefix();
    void SetExpPrefix(const std::string& prefix);
    void ComputeHeaderSeal();

    // --- objects
    int ObjectCount(int type) const;
    int LiveObjectCount(int type) const;
    TNXHoggetto* ObjectAt(int type, int index) const;
    // Puts an object into a list as a loader does (appending, no rules).
    void AppendObject(int type, std::unique_ptr<TNXHoggetto> object);
    // Puts a loose object at a slot of a list as a loader does, without the
    // searches of RegisterObject: a slot at the end appends, what the slot
    // held is freed; the object gets the slot's index and is registered.
    void PutObject(int type, int32_t slot, std::unique_ptr<TNXHoggetto> object);
    // Takes an object out of its list and hands it over (its slot becomes
    // empty); null when the slot holds no object.
    std::unique_ptr<TNXHoggetto> TakeObject(int type, int index);
    void ClearList(int type);
    TNXHoggetto* FindObjectById(int32_t id) const;
    TNXHoggetto* FindObject(int type, int32_t index) const;
    TNXHoggetto* GetPageFrameMap(int32_t pageIndex) const;
    // Places a loose object into the book; the book takes ownership when
    // the result is not -1.
    int32_t RegisterObject(int type, int32_t index, TNXHoggetto* object);
    // Frees the object of a slot and leaves the entry empty.
    void EmptySlot(int type, int32_t index);
    // The slot of a listed object may have changed (its record was written,
    // it left or it came): the slots known to hold live objects end there.
    void NoteSlotChange(int type, int32_t index);
    TNXHoggetto* FindSameObject(const TNXHoggetto& object) const;
    TNXHoggetto* FindSameStyle(const TNXHoggetto& style) const;
    TNXHoggetto* FindPageByAttributeText(const std::string& text) const;
    // Appends every live prototype that refers to the object.
    void FindLibraryObjectsReferring(TNXHoggetto& object, std::vector<TNXHoggetto*>& list) const;
    // Makes a new live object of a type, registered at a free slot.
    TNXHoggetto* NewObject(TOggettiHel type);
    // A new live object of a type owned by this book but not registered:
    // the caller keeps it until a page or the book takes it.
    std::unique_ptr<TNXHoggetto> NewLooseObject(TOggettiHel type);

    // --- pages (uNXHtesto_inst.cpp)
    // The reference fix-up of every live page after an import.
    void ResolvePageReferences();

    // --- styles
    int FindStyleIndex(const std::string& name) const;
    TNXHoggetto* FindStyle(const std::string& name) const;
    bool NameExists(const std::string& name, int type) const;
    bool StyleNameExists(const std::string& name) const { return NameExists(name, 17); }
    std::string UniqueName(const std::string& name, int type) const;
    std::string UniqueStyleName(const std::string& name) const;
    void MakeStyleNamesUnique();
    const std::vector<std::string>& StyleNames();
    void CreateDefaultStyles();
    // Every paragraph of every live page that refers to the style of index
    // `from` refers to `to` instead, keeping its own overrides, and the
    // style `from` is freed. The built-in styles 0 and 1 are never
    // replaced; nothing happens when `from` equals `to` or either is no
    // live style. Enciphered pages keep their text. Returns the number of
    // pages changed.
    int ReplaceStyleInPages(int32_t from, int32_t to);
    TNXHoggetto* DefaultStyle() const { return m_defaultStyle; }
    TNXHoggetto* DefaultTableStyle() const { return m_defaultTableStyle; }
    void SetDefaultStyles(TNXHoggetto* style, TNXHoggetto* tableStyle);

    // --- files, folders and links
    std::string GetTempFolder();
    std::string UniqueTempFileName(const std::string& path);
    std::string UniqueStoredFileName(const std::string& path) const;
    // While a file loads, the stored file names of the files and images
    // appended so far are kept in a set, so that making each loaded name
    // unique does not walk every earlier object.
    void BeginStoredNameIndex();
    void EndStoredNameIndex();
    // Each "cddrive:" of the path becomes the CD folder kept in the
    // settings. With ask and none kept, the user is asked for it; a
    // question the user cancels sets *refused (the request ends there).
    std::string ResolveCdDrivePath(const std::string& path, bool ask, bool* refused = nullptr);
    // A book link ("vorta:" file "|" page): its file and page. Only a link
    // followed passes page -2, which may ask for the CD folder; false also
    // when that question was cancelled (file empty: nothing to open).
    bool ParseBookLink(const std::string& link, std::string& file, bool& isThisBook, int32_t& page);
    TTextMetrics GetFontMetrics(const std::string& fontName);

    // --- image cache: the decoded pictures of images, shared by the pages
    // that show them; at most MaxCacheImg of them, the oldest dropped first.
    void AddImageControl(TNXHpictureUser* control);
    void RemoveImageControl(TNXHpictureUser* control);
    TNXHpicture* FindCachedPicture(const TNXHoggetto* object) const;
    // The cache takes ownership of the picture.
    void CachePicture(TNXHoggetto* object, std::unique_ptr<TNXHpicture> picture);
    void ReleaseCachedPicture(const TNXHoggetto* object);
    void ClearImageCache();
    bool IsCachedGif(const TNXHpicture* picture) const;
    int CachedPictureCount() const { return static_cast<int>(m_cachedObjects.size()); }

    // --- bringing outside things into the book
    TNXHoggetto* FindSameNamed(const TNXHoggetto& object) const;
    TNXHoggetto* AddEmbeddedFile(const std::string& path, TNXHoggetto* object = nullptr);
    // Status: 0 new prototype, 1 existing prototype, 2 files copied, 3 at
    // least one file taken from this book.
    int ImportLibraryObject(TNXHoggetto& source, TNXHoggetto*& object, bool replace);
    // Unregistered results are handed over; an equal object already in the
    // book is returned as a plain pointer in `existing` instead.
    struct TImportResult {
        std::unique_ptr<TNXHoggetto> made;
        TNXHoggetto* existing = nullptr;
        TNXHoggetto* get() const { return made ? made.get() : existing; }
    };
    TImportResult ImportImage(const TNXHoggetto& source);
    TImportResult CreateImageObject(const std::string& path, bool transparent, int width, int height);
    TNXHoggetto* AddImageFile(const std::string& path);
    std::unique_ptr<TNXHoggetto> CreateLinkObject(const std::string& address);

private:
    void DropCacheEntry(size_t i);
    void ResetUndoList();

    TNXHoggetto* SpecialObject(RecInt32 field, TOggettiHel type, bool propertiesKind);

    std::vector<TNXHbookView*> m_views;
    std::vector<int32_t> m_oldIds;
    std::vector<int32_t> m_newIds;
    std::vector<std::string> m_errors;
    bool m_saveNeedsOtherName = false;
    std::string m_tempFolder;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<TFileLock> m_tempLock; // while the private folder is this program's
    std::vector<std::string> m_styleNames;
    TNXHoggetto* m_defaultStyle = nullptr;
    TNXHoggetto* m_defaultTableStyle = nullptr;
    bool m_modified = false;
    int32_t m_globalMargin = -1;
    std::string m_fileName;
    uint64_t m_bookSerial = 0;
    void TakeNewSerial();
    std::unique_ptr<TStream> m_bookFile;
    bool m_editLocking = false;
    bool m_lockedByOther = false;
    std::unique_ptr<TFileLock> m_editLock;
    TBookHeader m_header;
    TBookDirectory m_directory;
    bool m_fileBusy = false;
    int64_t m_loadCopyBudget = -1;
    int64_t m_blobStart = 0;
    std::vector<std::string> m_loadWarnings;
    std::array<std::vector<std::unique_ptr<TNXHoggetto>>, kObjectTypeCount> m_lists;
    // Per list: every slot below the mark held a live object when last
    // looked at and has not changed since, so the search for a free slot
    // starts there and one registration does not walk the whole list.
    std::array<int32_t, kObjectTypeCount> m_liveBelow{};
    int32_t FirstFreeSlot(int type);
    std::unique_ptr<TStoredNameIndex> m_storedNames;
    int m_undoDeep = 0;
    std::unique_ptr<TNXHundoIndiciList> m_viewNumbering;
    std::unique_ptr<TNXHundoList> m_undoList;
    std::string m_expPrefix;
    std::string m_charSet = "\xA3\xA3";
    int m_fontCharSet = 255;
    std::string m_passwordFile;
    std::vector<TNXHpictureUser*> m_imageControls;
    std::vector<TNXHoggetto*> m_cachedObjects;
    std::vector<std::unique_ptr<TNXHpicture>> m_cachedPictures;
    bool m_cacheClearing = false;
};

// A picture object (type 16) that shows the image (null: the book's image 0
// when there is one); unregistered, handed over. Null when the image belongs
// to another book.
std::unique_ptr<TNXHoggetto> AddImmagineNew(TNXHset& book, TNXHset::TImportResult image);

// Marks the book busy with its file for one load or save (RAII).
class TBookFileBusy {
public:
    explicit TBookFileBusy(TNXHset& book) : m_book(book) { m_book.SetFileBusy(true); }
    ~TBookFileBusy() { m_book.SetFileBusy(false); }
    TBookFileBusy(const TBookFileBusy&) = delete;
    TBookFileBusy& operator=(const TBookFileBusy&) = delete;

private:
    TNXHset& m_book;
};

// Registers an object into its book (used by TNXHoggetto::Register).
int32_t RegisterObject(TNXHset* book, int type, int32_t index, TNXHoggetto* object);

// The Windows code page of a book's text (from its font character set);
// 1252 without a book.
int BookCodePage(TNXHset* book);

// The program's own words, which this layer writes in the Windows Latin
// code page (1252), in the code page of the book they go into or are shown
// with: a letter that page lacks becomes its base letter ("Sin Titulo" in a
// Cyrillic book), never a letter of another alphabet.
std::string ProgramTextIn(TNXHset* book, const std::string& latinText);

// Style names as the windows show them (UTF-8) and back. The two styles
// every book has are named in the program's own words ("[ningún estilo]"):
// whatever code page the book has, those names read as the program wrote
// them; every other name is read in the book's code page.
std::string StyleNameToUtf8(TNXHset* book, const std::string& name);
std::string StyleNameFromUtf8(TNXHset* book, const std::string& shown);
