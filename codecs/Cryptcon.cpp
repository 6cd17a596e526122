/*
 * Runs a block cipher supplied by a derived class over a file, a byte array or a string, and looks
 * after the chaining between blocks. Encipher and Decipher first go through Prepare, which sets up
 * the key and loads the chain register, then pass the source to EncipherData or DecipherData; a
 * file gets there in pieces through FileData. Blocks travel through WorkBlock, where the derived
 * class transforms them in place. ChainRegister carries the CBC and CFB state from one block,
 * piece or call to the next.
 */
#include "codecs/Cryptcon.h"

#include "platform/Streams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/random.h>

namespace {

const char* const kBlockError = "block error";

std::mutex& MessageMutex()
{
    static std::mutex m;
    return m;
}

TCryptoMessageProc& MessageProc()
{
    static TCryptoMessageProc proc;
    return proc;
}

// Random characters with codes 33 to 125 from the system's random source.
std::string RandomVectorText(int count)
{
    std::string text;
    uint8_t pool[64];
    size_t have = 0, at = 0;
    while (int(text.size()) < count) {
        if (at == have) {
            const ssize_t n = getrandom(pool, sizeof pool, 0);
            if (n <= 0)
                throw ECryptoError("The system's random source is not available");
            have = size_t(n);
            at = 0;
        }
        // 186 is 2 x 93: bytes 0 and 93 both give code 33, byte 185 gives 125, and 186 to 255 are
        // dropped.
        const uint8_t b = pool[at++];
        // 93 codes; take bytes below 186 so that every code is equally likely.
        if (b < 186)
            text.push_back(char(33 + b % 93));
    }
    return text;
}

} // namespace

void SetCryptoMessageProc(TCryptoMessageProc proc)
{
    std::lock_guard<std::mutex> lock(MessageMutex());
    MessageProc() = std::move(proc);
}

void ShowCryptoMessage(const std::string& message)
{
    // The handler is copied under the lock and called after its release, so a handler that
    // installs another one does not deadlock.
    TCryptoMessageProc proc;
    {
        std::lock_guard<std::mutex> lock(MessageMutex());
        proc = MessageProc();
    }
    if (proc)
        proc(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

void WipeBytes(std::string& text)
{
    // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
    // about to be freed or overwritten.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
}

TCrypto::TCrypto() = default;

TCrypto::~TCrypto()
{
    WipeBytes(m_key);
    if (!ChainRegister.empty()) {
        volatile uint8_t* p = ChainRegister.data();
        for (size_t i = 0; i < ChainRegister.size(); ++i)
            p[i] = 0;
    }
}

void TCrypto::SetKey(const std::string& key)
{
    // The old key is wiped first, as assignment may leave its tail or its former buffer behind.
    // The new text takes effect at the next SetupKey; a call that continues the chain still works
    // with the earlier key.
    WipeBytes(m_key);
    m_key = key;
}

void TCrypto::LoadChainRegister()
{
    // The generated text stays in IVector, where the caller can read it: deciphering needs the
    // same text.
    if (IVector.empty())
        IVector = RandomVectorText(BlockSize);
    if (IVector.size() < BlockSize)
        throw ECryptoError("The initialisation vector must hold at least " + std::to_string(BlockSize) + " characters");
    ChainRegister.assign(IVector.begin(), IVector.begin() + BlockSize);
}

void TCrypto::Prepare(bool continueChain)
{
    const bool chained = CipherMode != TCipherMode::ECBMode;
    if (!continueChain || !m_keyReady) {
        // Cleared before SetupKey, so that a refused key leaves the cipher not ready and the next
        // call sets it up again even with continueChain.
        m_keyReady = false;
        SetupKey();
        m_keyReady = true;
        if (chained)
            LoadChainRegister();
    } else if (chained && ChainRegister.size() != BlockSize) {
        LoadChainRegister();
    }
}

void TCrypto::Encipher(bool continueChain)
{
    Prepare(continueChain);
    switch (InputType) {
    case TSourceType::SourceFile:
        FileData(true);
        break;
    case TSourceType::SourceByteArray:
        EncipherData();
        break;
    case TSourceType::SourceString:
        InputArray = reinterpret_cast<const uint8_t*>(InputString.data());
        InputLength = int(InputString.size());
        EncipherData();
        break;
    }
}

void TCrypto::Decipher(bool continueChain)
{
    Prepare(continueChain);
    switch (InputType) {
    case TSourceType::SourceFile:
        FileData(false);
        break;
    case TSourceType::SourceByteArray:
        DecipherData();
        break;
    case TSourceType::SourceString:
        break;
    }
}

void TCrypto::CheckBuffers(bool blockMode)
{
    if (InputLength < 0 || (blockMode && InputLength % BlockSize != 0)) {
        ShowCryptoMessage(kBlockError);
        throw ECryptoError(kBlockError);
    }
    // Null buffers pass when the length is 0, since the loops then do not run.
    if (InputLength > 0 && (InputArray == nullptr || OutputArray == nullptr))
        throw ECryptoError("No input or output buffer to work on");
    if (!blockMode && ChainRegister.size() != BlockSize)
        LoadChainRegister();
}

void TCrypto::EncipherData()
{
    const int b = BlockSize;
    switch (CipherMode) {
    case TCipherMode::ECBMode:
        CheckBuffers(true);
        for (int i = 0; i < InputLength; i += b) {
            std::memcpy(WorkBlock, InputArray + i, size_t(b));
            EncipherBlock();
            std::memcpy(OutputArray + i, WorkBlock, size_t(b));
        }
        break;
    case TCipherMode::CBCMode:
        CheckBuffers(true);
        if (ChainRegister.size() != BlockSize)
            LoadChainRegister();
        for (int i = 0; i < InputLength; i += b) {
            // The plain block is mixed with the previous cipher block before enciphering; the
            // register then takes the result for the next block.
            for (int k = 0; k < b; ++k)
                WorkBlock[k] = uint8_t(InputArray[i + k] ^ ChainRegister[size_t(k)]);
            EncipherBlock();
            std::memcpy(ChainRegister.data(), WorkBlock, size_t(b));
            std::memcpy(OutputArray + i, WorkBlock, size_t(b));
        }
        break;
    case TCipherMode::CFBMode:
        CheckBuffers(false);
        CfbData(true);
        break;
    }
}

void TCrypto::DecipherData()
{
    const int b = BlockSize;
    uint8_t cipherText[64];
    switch (CipherMode) {
    case TCipherMode::ECBMode:
        CheckBuffers(true);
        for (int i = 0; i < InputLength; i += b) {
            std::memcpy(WorkBlock, InputArray + i, size_t(b));
            DecipherBlock();
            std::memcpy(OutputArray + i, WorkBlock, size_t(b));
        }
        break;
    case TCipherMode::CBCMode:
        CheckBuffers(true);
        if (ChainRegister.size() != BlockSize)
            LoadChainRegister();
        for (int i = 0; i < InputLength; i += b) {
            // The cipher block is kept aside because the output may overwrite it when both buffers
            // are the same, and the register needs it afterwards.
            std::memcpy(cipherText, InputArray + i, size_t(b));
            std::memcpy(WorkBlock, cipherText, size_t(b));
            DecipherBlock();
            for (int k = 0; k < b; ++k)
                OutputArray[i + k] = uint8_t(WorkBlock[k] ^ ChainRegister[size_t(k)]);
            std::memcpy(ChainRegister.data(), cipherText, size_t(b));
        }
        break;
    case TCipherMode::CFBMode:
        CheckBuffers(false);
        CfbData(false);
        break;
    }
}

// Enciphers the register and mixes the result with the data, so both directions use EncipherBlock
// and a last segment shorter than a block needs no padding. The register takes in cipher text in
// both directions, which keeps the two sides in step.
void TCrypto::CfbData(bool encipher)
{
    const int b = BlockSize;
    uint8_t cipherText[64];
    int done = 0;
    while (done < InputLength) {
        const int piece = std::min(4096, InputLength - done);
        for (int at = 0; at < piece; at += b) {
            const int seg = std::min(b, piece - at);
            const uint8_t* in = InputArray + done + at;
            uint8_t* out = OutputArray + done + at;
            std::memcpy(WorkBlock, ChainRegister.data(), size_t(b));
            EncipherBlock();
            if (!encipher)
                std::memcpy(cipherText, in, size_t(seg)); // read before the output is written
            for (int k = 0; k < seg; ++k)
                out[k] = uint8_t(in[k] ^ WorkBlock[k]);
            if (encipher)
                std::memcpy(cipherText, out, size_t(seg));
            if (seg == b) {
                std::memcpy(ChainRegister.data(), cipherText, size_t(b));
            } else {
                // With 8-byte blocks and 3 bytes left, register bytes 3 to 7 move to the front and
                // the 3 cipher bytes follow. The ranges overlap, hence memmove.
                std::memmove(ChainRegister.data(), ChainRegister.data() + seg, size_t(b - seg));
                std::memcpy(ChainRegister.data() + (b - seg), cipherText, size_t(seg));
            }
        }
        done += piece;
    }
}

void TCrypto::FileData(bool encipher)
{
    constexpr int kPiece = 4096;
    TFileStream in(InputFilePath, TFileStream::fmOpenRead);
    TFileStream out(OutputFilePath, TFileStream::fmCreate);
    std::vector<uint8_t> buffer(size_t(kPiece) + 64, 0);
    for (;;) {
        int n = 0;
        while (n < kPiece) {
            const int64_t got = in.Read(buffer.data() + n, kPiece - n);
            if (got <= 0)
                break;
            n += int(got);
        }
        const bool last = n < kPiece;
        if (last && encipher) {
            // For n = 13 and 8-byte blocks, (13 + 7) / 8 * 8 gives 16, so three zero bytes are
            // added; an empty piece stays at 0. Deciphering leaves such bytes in its output.
            const int padded = (n + BlockSize - 1) / BlockSize * BlockSize;
            std::memset(buffer.data() + n, 0, size_t(padded - n));
            n = padded;
        }
        InputArray = buffer.data();
        OutputArray = buffer.data();
        InputLength = n;
        try {
            if (encipher)
                EncipherData();
            else
                DecipherData();
        } catch (...) {
            // The buffer is local to this call, so the public pointers must not outlive it, on
            // this path or at the normal end.
            InputArray = nullptr;
            OutputArray = nullptr;
            throw;
        }
        out.WriteBuffer(buffer.data(), n);
        if (last)
            break;
    }
    InputArray = nullptr;
    OutputArray = nullptr;
}
