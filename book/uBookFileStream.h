#pragma once
#include "book/uBookFileDigest.h"
#include "book/uBookFileLock.h"
#include "platform/Streams.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The open book file, the one way to what a loaded book still reads from
// it later (pictures and embedded files). It remembers the file as it was
// opened and looks whether another program has written it since (size or
// time changed, and bytes other than those opened) or whether its name now
// leads to another file or to none. A file only touched, or written again
// with the same bytes, has not changed: it is taken as it is now.
// Check() tells a change once, naming the file (a page visit and a save
// ask it); every read looks first and, when the file's bytes changed,
// fails with that text instead of handing back another file's bytes.
class TBookFileStream : public TStream {
public:
    // Raises EFOpenError when the file cannot be opened.
    explicit TBookFileStream(const std::string& fileName);
    ~TBookFileStream() override;
    TBookFileStream(const TBookFileStream&) = delete;
    TBookFileStream& operator=(const TBookFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override;
    void SetSize(int64_t newSize) override;

    const std::string& FileName() const { return m_fileName; }
    // The file as it was when opened.
    const TFileIdentity& Opened() const { return m_opened; }

    enum class State { Unchanged, Replaced, Removed, Rewritten, Unreachable };
    // How the file stands now: unchanged; its name leads to another file
    // (the open one still holds what the book was read from); its name
    // leads nowhere; the open file itself was written or cut; or its file
    // system went away (a mount taken away or whose program ended), so
    // that nothing of it can be read.
    State Look();
    // Looks, and tells a change once through `report` (the book's
    // messages). True while what the open file holds is still the book.
    bool Check();
    // Why the file system of the book cannot be reached (an errno), 0
    // while it can.
    int Unreachable() const;
    // Starts the digest of the bytes opened in the background, its blocks
    // also cut at the given places (where pieces of data begin and end), so
    // that a piece whose bytes stay is known to stay when others change.
    // A look or a read that needs it first starts it without places.
    void StartDigest(std::vector<int64_t> dataPlaces);
    // Waits until the digest of the bytes opened is made.
    void WaitForDigest();
    // The text that tells the change, with the step left to the user: a
    // save where the program can save the book, else opening it again.
    // `cause` is the system's error of an unreachable file system.
    static std::string ChangeText(State state, const std::string& fileName, bool canSave = true, int cause = 0);
    // Whether the bytes [pos, pos + size) are still in the open file as
    // they were when it was opened (also when other bytes of it changed).
    bool HoldsAsOpened(int64_t pos, int64_t size);
    // Whether the program that reads the book can save it (the reading
    // program cannot).
    void SetSaveAvailable(bool on) { m_canSave = on; }
    // Whom a change is told to (the book's messages when not set).
    std::function<void(const std::string&)> OnChange;
    // A save of this program wrote through the open file and could not
    // finish nor put the old bytes back: `what` says what failed (the file
    // and the cause) and where the old bytes are. From then on the rewrite
    // is told with that text, never as another program's.
    void WrittenByFailedSave(const std::string& what) { m_ownFailure = what; }
    // What failed in such a save (empty when none did).
    const std::string& OwnFailure() const { return m_ownFailure; }

private:
    static constexpr int64_t kReadAhead = 256 * 1024;
    // Tells the file-system seam of a read the system was asked for.
    void NoteRead(int64_t got) const;
    // Reads up to `count` bytes at `pos`; at least `needed` of them must
    // be the bytes opened, else the read fails with the change told.
    int64_t ReadAt(char* out, int64_t pos, int64_t count, int64_t needed);
    // Whether the open file, now described by `now`, still holds the
    // bytes it held when opened; when so, `now` becomes its identity.
    bool SameBytesAgain(const TFileIdentity& now);
    // The digests of the file as opened, once they are checked against the
    // blocks read before they were known; null when not known.
    const TFileDigest::TDigests* OpenedBlocks();
    // Of the file that changed: how many bytes from `pos` on (at most
    // `count`) are still the bytes opened, copied to `out` when not null.
    int64_t ReadAsOpened(char* out, int64_t pos, int64_t count);
    // Notes the digests of the whole blocks in bytes read at `pos`, until
    // the digests of the file as opened are known.
    void NoteBlocksRead(const char* bytes, int64_t pos, int64_t count);

    std::string m_fileName;
    int m_fd = -1;
    int64_t m_pos = 0;
    TFileIdentity m_opened;
    std::unique_ptr<TFileDigest> m_digest;
    // The last identity found to hold other bytes: not compared again.
    TFileIdentity m_differs;
    State m_told = State::Unchanged;
    int m_cause = 0; // why the file system was found unreachable
    std::vector<int64_t> m_dataPlaces;
    // Blocks read before the digests of the file as opened were known:
    // what the book was loaded from.
    struct TBlockRead {
        int64_t start;
        int64_t end;
        uint64_t digest;
    };
    std::vector<TBlockRead> m_blocksRead;
    bool m_blocksChecked = false;
    bool m_canSave = true;
    std::string m_ownFailure;
    // The text that tells a rewrite of the open file.
    std::string RewrittenText() const;
    // The last piece read: small reads inside it take their bytes from it.
    std::string m_buffer;
    int64_t m_bufferPos = 0;
};
