#pragma once
#include "book/uBookFileLock.h"
#include "platform/Streams.h"

#include <functional>
#include <memory>
#include <string>

class TFileDigest;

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

    enum class State { Unchanged, Replaced, Removed, Rewritten };
    // How the file stands now: unchanged; its name leads to another file
    // (the open one still holds what the book was read from); its name
    // leads nowhere; or the open file itself was written or cut.
    State Look();
    // Looks, and tells a change once through `report` (the book's
    // messages). True while what the open file holds is still the book.
    bool Check();
    // Waits until the digest of the bytes opened is made (it is made in the
    // background from the open on).
    void WaitForDigest();
    // The text that tells the change, with the step left to the user: a
    // save where the program can save the book, else opening it again.
    static std::string ChangeText(State state, const std::string& fileName, bool canSave = true);
    // Whether the program that reads the book can save it (the reading
    // program cannot).
    void SetSaveAvailable(bool on) { m_canSave = on; }
    // Whom a change is told to (the book's messages when not set).
    std::function<void(const std::string&)> OnChange;

private:
    static constexpr int64_t kReadAhead = 256 * 1024;
    int64_t ReadAt(char* out, int64_t pos, int64_t count);
    // Whether the open file, now described by `now`, still holds the
    // bytes it held when opened; when so, `now` becomes its identity.
    bool SameBytesAgain(const TFileIdentity& now);

    std::string m_fileName;
    int m_fd = -1;
    int64_t m_pos = 0;
    TFileIdentity m_opened;
    std::unique_ptr<TFileDigest> m_digest;
    // The last identity found to hold other bytes: not compared again.
    TFileIdentity m_differs;
    State m_told = State::Unchanged;
    bool m_canSave = true;
    // The last piece read: small reads inside it take their bytes from it.
    std::string m_buffer;
    int64_t m_bufferPos = 0;
};
