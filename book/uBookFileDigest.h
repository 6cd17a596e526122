#pragma once
#include "book/uBookFileLock.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

// The digest of an open file's bytes, made in the background: one of the
// whole file and one of each block. A later look compares them with what
// the file holds then, so that a file whose time changed while its bytes
// did not (touched, or written again with the same bytes) is not taken for
// a file that another program changed, and so that a read of a file that
// did change can still take the blocks it needs that hold their bytes as
// opened. Blocks are kBlock bytes, also cut where the owner says that one
// piece of data ends and another begins, so that each piece is compared on
// its own bytes.
class TFileDigest {
public:
    static constexpr int64_t kBlock = 4096;

    struct TDigests {
        QByteArray whole; // empty: not known
        std::vector<int64_t> starts; // where each block starts, in order
        std::vector<uint64_t> blocks; // the digest of each block
        // The block that holds the byte at `pos` (-1 when none).
        int64_t BlockAt(int64_t pos) const;
        // Where block `i` ends, in a file of `size` bytes.
        int64_t BlockEnd(size_t i, int64_t size) const;
    };

    // Starts reading `fd`, which the owner keeps open for as long as this
    // object lives; `opened` is the file as the owner opened it, `cuts` the
    // places where blocks end besides the multiples of kBlock; `fileName`
    // names the file to the file-system seam.
    TFileDigest(int fd, const std::string& fileName, const TFileIdentity& opened, std::vector<int64_t> cuts);
    // Stops the reading and waits for it.
    ~TFileDigest();
    TFileDigest(const TFileDigest&) = delete;
    TFileDigest& operator=(const TFileDigest&) = delete;

    // The digests of the bytes the file held when it was opened; empty when
    // they cannot be known (the file was written while it was read, or
    // could not be read).
    const TDigests& Opened();
    // Forgets the digests of the file as opened (they were found not to
    // describe what the owner read).
    void Forget();
    // The digest of what `fd` holds now; empty when it could not be read
    // or did not hold still.
    static QByteArray Now(int fd, const std::string& fileName);
    // The digest of one block's bytes.
    static uint64_t BlockDigest(const char* data, size_t size);

private:
    // Reads until the bytes hold still: a reading during which the file
    // did not change (and, with `opened`, that found it as opened), or two
    // readings in a row that agree while only the file's times moved.
    static TDigests Settled(int fd, const std::string& fileName, const std::atomic<bool>* stop,
                            const TFileIdentity* opened, const std::vector<int64_t>& cuts);

    std::atomic<bool> m_stop{false};
    std::future<TDigests> m_pending;
    TDigests m_opened;
    bool m_known = false;
};
