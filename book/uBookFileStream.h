#pragma once
#include "book/uBookFileLock.h"
#include "platform/Streams.h"

#include <functional>
#include <string>

// The open book file, the one way to what a loaded book still reads from
// it later (pictures and embedded files). It remembers the file as it was
// opened and looks whether another program has written it since (size or
// time changed) or whether its name now leads to another file or to none.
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
    State Look() const;
    // Looks, and tells a change once through `report` (the book's
    // messages). True while what the open file holds is still the book.
    bool Check();
    // The text that tells the change.
    static std::string ChangeText(State state, const std::string& fileName);
    // Whom a change is told to (the book's messages when not set).
    std::function<void(const std::string&)> OnChange;

private:
    static constexpr int64_t kReadAhead = 256 * 1024;
    int64_t ReadAt(char* out, int64_t pos, int64_t count);

    std::string m_fileName;
    int m_fd = -1;
    int64_t m_pos = 0;
    TFileIdentity m_opened;
    State m_told = State::Unchanged;
    // The last piece read: small reads inside it take their bytes from it.
    std::string m_buffer;
    int64_t m_bufferPos = 0;
};
