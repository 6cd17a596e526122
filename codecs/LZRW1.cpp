/*
 * Packs a stream or a file into a small container and unpacks it again: a 4-byte tag, the 4-byte
 * original size, both low byte first, then a body from one of two engines. The fast body is a row
 * of chunks with 2-byte lengths; the LZH body is one run of bytes moved through LzhRead and
 * LzhWrite. Compress may first let Advise choose the engine by sampling the input. The runs share
 * m_in, m_out, two buffers and the byte counters; OpenFiles sets the streams, and Cleanup lets go
 * of them after success and failure alike.
 */
#include "codecs/LZRW1.h"

#include "codecs/LZRW1KH.h"
#include "codecs/lzh.h"
#include "platform/Streams.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

// Input is handled in pieces of kChunk bytes, and a shorter piece marks the end. kBuffer is the
// size of both I/O buffers and so the upper limit for a packed chunk read back.
constexpr int kChunk = TLZR::kChunkSize;
constexpr int kBuffer = TLZR::kBufferSize;
constexpr int64_t kAdviseMinimum = 98304;

const char* const kNoBuffers = "Lzrw1 (de)compression : Failed to get memory for I/O buffers !";
const char* const kFastMismatch = "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !";
const char* const kLzhMismatch = "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !";

void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetLE32(const uint8_t* p)
{
    // The casts come before the shifts, since a top byte of 128 or more shifted as an int would
    // reach the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

Tlzrw1::Tlzrw1()
    : m_lzr(std::make_unique<TLZR>())
    , m_lzh(std::make_unique<TLZH>())
{
}

Tlzrw1::~Tlzrw1() = default;

void Tlzrw1::SetCaption(const std::string& caption)
{
    m_caption = caption;
    if (OnProgress)
        OnProgress(m_caption);
}

void Tlzrw1::ShowProgress(const char* engine)
{
    SetCaption(std::string(engine) + " Bytes in : " + std::to_string(m_bytesIn) + " Bytes out : " + std::to_string(m_bytesOut));
}

std::string Tlzrw1::Percent() const
{
    // An empty input has nothing to gain: it shows as 100%.
    if (m_bytesIn <= 0)
        return "100";
    // Multiplied before dividing, and rounded down: 458 bytes out for 1000 in gives 45. After
    // decompression the figure can exceed 100, as it still compares output with input.
    return std::to_string(m_bytesOut * 100 / m_bytesIn);
}

void Tlzrw1::AllocateBuffers(const char* message)
{
    try {
        m_inBuffer.assign(kBuffer, 0);
        m_outBuffer.assign(kBuffer, 0);
    } catch (const std::bad_alloc&) {
        throw ELzrw1Exception(message);
    }
}

int64_t Tlzrw1::InputSize(const std::string& streamMessage, const std::string& fileMessage)
{
    // Stays at -1 for a null stream or a failed query, and both end in the stream message.
    // Compress puts the result in the header but reads from the stream's current position, so the
    // two agree when the stream stands at its start.
    int64_t size = -1;
    if (m_useStream) {
        if (InputStream) {
            try {
                size = InputStream->Size();
            } catch (const ETomeError&) {
                size = -1;
            }
        }
        if (size < 0)
            throw ELzrw1Exception(streamMessage);
    } else {
        std::error_code ec;
        const auto n = std::filesystem::file_size(std::filesystem::path(m_inputFile), ec);
        if (ec)
            throw ELzrw1Exception(fileMessage);
        size = int64_t(n);
    }
    return size;
}

void Tlzrw1::OpenFiles()
{
    if (m_useStream) {
        auto check = [](TStream* s, const char* message) {
            bool ok = s != nullptr;
            if (ok) {
                try {
                    // A seek by zero leaves the position alone and shows whether the stream
                    // responds. The streams remain the caller's; m_in and m_out just borrow them.
                    s->Seek(0, TSeekOrigin::soCurrent);
                } catch (const ETomeError&) {
                    ok = false;
                }
            }
            if (!ok)
                throw ELzrw1Exception(message);
        };
        check(InputStream, "Lzrw1 (de)compression : Failed to initialize input stream !");
        check(OutputStream, "Lzrw1 (de)compression : Failed to initialize output stream !");
        m_in = InputStream;
        m_out = OutputStream;
        return;
    }
    // The input is opened first, so that a missing input does not create or empty the output file.
    try {
        m_inFile = std::make_unique<TFileStream>(m_inputFile, TFileStream::fmOpenRead);
    } catch (const ETomeError&) {
        throw ELzrw1Exception("Lzrw1 (de)compression : Failed to open input file : " + m_inputFile);
    }
    try {
        m_outFile = std::make_unique<TFileStream>(m_outputFile, TFileStream::fmCreate);
    } catch (const ETomeError&) {
        throw ELzrw1Exception("Lzrw1 (de)compression : Failed to open output file : " + m_outputFile);
    }
    m_in = m_inFile.get();
    m_out = m_outFile.get();
}

int64_t Tlzrw1::ReadIn(void* buffer, int64_t count, const std::string& suffix)
{
    // Fills the buffer as far as the input goes, so that only the end of the
    // input gives a short chunk.
    auto* p = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        int64_t n = -1;
        try {
            n = m_in->Read(p + done, count - done);
        } catch (const ETomeError&) {
            n = -1;
        }
        if (n < 0) {
            if (m_useStream)
                throw ELzrw1Exception("Lzrw1 : Error reading from input stream !" + suffix);
            throw ELzrw1Exception("Lzrw1 : Error reading from input file : " + m_inputFile + suffix);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void Tlzrw1::ReadExactly(void* buffer, int64_t count)
{
    if (ReadIn(buffer, count, "") != count) {
        if (m_useStream)
            throw ELzrw1Exception("Lzrw1 : Error reading from input stream !");
        throw ELzrw1Exception("Lzrw1 : Error reading from input file : " + m_inputFile);
    }
}

void Tlzrw1::WriteOut(const void* buffer, int64_t count)
{
    if (count <= 0)
        return;
    int64_t n = -1;
    try {
        n = m_out->Write(buffer, count);
    } catch (const ETomeError&) {
        n = -1;
    }
    if (n != count) {
        if (m_useStream)
            throw ELzrw1Exception("Lzrw1 : Error writing to output stream !");
        throw ELzrw1Exception("Lzrw1 : Error writing to output file : " + m_outputFile);
    }
}

void Tlzrw1::Cleanup(bool failed)
{
    m_inFile.reset();
    // Noted before the reset, because the file has to be closed before it is deleted. A run that
    // failed before creating its output leaves an existing file of that name alone.
    const bool hadOutputFile = m_outFile != nullptr;
    m_outFile.reset();
    if (failed && hadOutputFile && !m_useStream)
        std::remove(m_outputFile.c_str());
    m_in = nullptr;
    m_out = nullptr;
    m_inBuffer = std::vector<uint8_t>();
    m_outBuffer = std::vector<uint8_t>();
}

int64_t Tlzrw1::Compress()
{
    TCompressMode mode = m_compressMode;
    // Advise ends in Cleanup, which frees the buffers and resets m_in, so it must finish before
    // AllocateBuffers and OpenFiles.
    if (mode == TCompressMode::Auto)
        mode = Advise();

    AllocateBuffers(kNoBuffers);
    try {
        const std::string streamMessage = "Lzrw1 compression : Failed to obtain the size of the input stream !";
        const std::string fileMessage = "Lzrw1 compression : Failed to obtain the size of : " + m_inputFile;
        // The size is settled before OpenFiles, so an input that is too large or cannot be
        // measured does not create an output file.
        m_size = InputSize(streamMessage, fileMessage);
        // The size field holds a signed 32-bit count.
        if (m_size > INT32_MAX)
            throw ELzrw1Exception(m_useStream ? streamMessage : fileMessage);
        OpenFiles();

        uint8_t header[8];
        PutLE32(header, mode == TCompressMode::Fast ? kTagLzrw1KH : kTagLzh);
        PutLE32(header + 4, uint32_t(int32_t(m_size)));
        WriteOut(header, 8);
        m_bytesOut = 8;
        m_bytesIn = 0;

        if (mode == TCompressMode::Fast)
            CompressFast();
        else
            CompressGood();
    } catch (...) {
        Cleanup(true);
        throw;
    }
    // The files are closed before the caption is sent, so an OnProgress handler finds the output
    // complete.
    Cleanup(false);
    if (m_useStream)
        SetCaption("Lzrw1 : inputstream successfully compressed at " + Percent() + "%");
    else
        SetCaption(m_inputFile + " : Lzrw1 : successfully compressed at " + Percent() + "%");
    return m_bytesOut;
}

// Writes each chunk as a 2-byte length, low byte first, and the packed bytes. The loop runs until
// a read falls short of kChunk, so an empty input still gets one pass, and an input of exactly two
// chunks gets a third pass with n = 0. DecompressFast relies on that short chunk to find the end.
void Tlzrw1::CompressFast()
{
    int64_t n = 0;
    do {
        n = ReadIn(m_inBuffer.data(), kChunk, " (LZRW1/KH)");
        m_bytesIn += n;
        ShowProgress("(LZRW1/KH)");
        const uint16_t len = m_lzr->Compress(m_inBuffer.data(), m_outBuffer.data(), int(n));
        const uint8_t lenBytes[2] = {uint8_t(len), uint8_t(len >> 8)};
        WriteOut(lenBytes, 2);
        WriteOut(m_outBuffer.data(), len);
        m_bytesOut += 2 + int64_t(len);
        ShowProgress("(LZRW1/KH)");
    } while (n == kChunk);
}

void Tlzrw1::CompressGood()
{
    // LzhRead and LzhWrite keep their place in these members between calls, so they must start
    // afresh for each run. The call with a count of 0 after Encode writes out what is still in the
    // buffer.
    m_readFill = 0;
    m_readPos = 0;
    m_writePos = 0;
    m_inputDone = false;
    m_lzh->Encode([this](const uint8_t* b, int c, int& d) { LzhWrite(b, c, d); },
                  [this](uint8_t* b, int c, int& d) { LzhRead(b, c, d); });
    int done = 0;
    LzhWrite(nullptr, 0, done);
}

// Hands the engine its input from m_inBuffer and refills that when it is used up. Since ReadIn
// fills as far as it can, a done below count means the input has ended; m_inputDone then keeps
// later calls from reading again.
void Tlzrw1::LzhRead(uint8_t* buffer, int count, int& done)
{
    done = 0;
    while (done < count) {
        if (m_readPos >= m_readFill) {
            if (m_inputDone)
                break;
            m_readFill = int(ReadIn(m_inBuffer.data(), kChunk, " (LZH)"));
            m_readPos = 0;
            m_bytesIn += m_readFill;
            ShowProgress("(LZH)");
            if (m_readFill == 0) {
                m_inputDone = true;
                break;
            }
        }
        buffer[done++] = m_inBuffer[size_t(m_readPos++)];
    }
}

// Collects the engine's output and writes it a chunk at a time. A count of 0 means flush, and the
// pointer is then not used. The buffer is emptied as soon as it holds kChunk bytes, so less than
// that is left over between calls.
void Tlzrw1::LzhWrite(const uint8_t* buffer, int count, int& done)
{
    done = 0;
    if (count == 0) {
        if (m_writePos > 0) {
            WriteOut(m_outBuffer.data(), m_writePos);
            m_bytesOut += m_writePos;
            m_writePos = 0;
            ShowProgress("(LZH)");
        }
        return;
    }
    for (; done < count; ++done) {
        m_outBuffer[size_t(m_writePos++)] = buffer[done];
        if (m_writePos == kChunk) {
            WriteOut(m_outBuffer.data(), m_writePos);
            m_bytesOut += m_writePos;
            m_writePos = 0;
            ShowProgress("(LZH)");
        }
    }
}

// The tag picks the engine, so the compress mode setting plays no part. An output file is created
// before the tag is read; if the header turns out to be invalid, Cleanup deletes it again.
int64_t Tlzrw1::Decompress()
{
    AllocateBuffers(kNoBuffers);
    try {
        OpenFiles();
        uint8_t header[4];
        ReadExactly(header, 4);
        const uint32_t tag = GetLE32(header);
        if (tag != kTagLzrw1KH && tag != kTagLzh) {
            if (m_useStream)
                throw ELzrw1Exception("Lzrw1 decompression : input stream contains no valid header !");
            throw ELzrw1Exception(m_inputFile + " : Lzrw1 decompression : this file has no valid header !");
        }
        m_bytesIn = 4;
        m_bytesOut = 0;
        ReadExactly(header, 4);
        m_bytesIn += 4;
        // The size is read as signed: a field of four 255 bytes becomes -1, and DecompressFast
        // then refuses even an empty first chunk, because 0 > -1.
        m_size = int32_t(GetLE32(header));
        if (tag == kTagLzrw1KH) {
            DecompressFast(m_size);
            if (m_bytesOut != m_size)
                throw ELzrw1Exception(kFastMismatch);
        } else {
            DecompressGood(m_size);
            if (m_bytesOut != m_size)
                throw ELzrw1Exception(kLzhMismatch);
        }
    } catch (...) {
        Cleanup(true);
        throw;
    }
    Cleanup(false);
    if (m_useStream)
        SetCaption("LZrw1 : inputstream successfully decompressed at " + Percent() + "%");
    else
        SetCaption(m_inputFile + " : Lzrw1 : successfully decompressed at " + Percent() + "%");
    return m_bytesOut;
}

void Tlzrw1::DecompressFast(int64_t size)
{
    int n = 0;
    do {
        uint8_t lenBytes[2];
        ReadExactly(lenBytes, 2);
        const int len = lenBytes[0] | (lenBytes[1] << 8);
        m_bytesIn += 2;
        // Two bytes can announce up to 65535 bytes; this keeps the read within m_inBuffer.
        if (len > kBuffer)
            throw ELzrw1Exception(kFastMismatch);
        ReadExactly(m_inBuffer.data(), len);
        m_bytesIn += len;
        ShowProgress("(LZRW1/KH)");
        // The size check comes before the write: with 100 bytes promised and 80 written, a chunk
        // of 30 is refused because 30 > 20.
        n = m_lzr->Decompress(m_inBuffer.data(), m_outBuffer.data(), len, kChunk);
        // Never produce more than the header promised.
        if (n > size - m_bytesOut)
            throw ELzrw1Exception(kFastMismatch);
        WriteOut(m_outBuffer.data(), n);
        m_bytesOut += n;
        ShowProgress("(LZRW1/KH)");
    } while (n == kChunk);
}

void Tlzrw1::DecompressGood(int64_t size)
{
    m_readFill = 0;
    m_readPos = 0;
    m_writePos = 0;
    m_inputDone = false;
    m_lzh->Decode(size, [this](const uint8_t* b, int c, int& d) { LzhWrite(b, c, d); },
                  [this](uint8_t* b, int c, int& d) { LzhRead(b, c, d); });
    int done = 0;
    LzhWrite(nullptr, 0, done);
}

TCompressMode Tlzrw1::Advise()
{
    if (m_useStream)
        SetCaption("Guessing the best compression mode for the inputstream");
    else
        SetCaption("Guessing the best compression mode for : " + m_inputFile);

    AllocateBuffers("Lzrw1 advise : Error getting I/O buffers");
    // -1 means that no position has been saved yet, in which case the error path leaves the stream
    // where it is.
    int64_t savedPosition = -1;
    TCompressMode result = TCompressMode::Good;
    try {
        const int64_t size = InputSize("Lzrw1 advise : can not get size of inputstream !",
                                       "Lzrw1 advise : can not get the size of : " + m_inputFile);
        if (m_useStream) {
            try {
                savedPosition = InputStream->Position();
                InputStream->Seek(0, TSeekOrigin::soBeginning);
            } catch (const ETomeError&) {
                throw ELzrw1Exception("Lzrw1 edvise : can not initialize the input stream!");
            }
            m_in = InputStream;
        } else {
            try {
                m_inFile = std::make_unique<TFileStream>(m_inputFile, TFileStream::fmOpenRead);
            } catch (const ETomeError&) {
                throw ELzrw1Exception("Lzrw1 advise : can open input file : " + m_inputFile);
            }
            m_in = m_inFile.get();
        }

        if (size < kAdviseMinimum) {
            m_compressMode = TCompressMode::Good;
            SetCaption("Lzrw1 recommends GOOD compression :  small file !!");
            result = TCompressMode::Good;
        } else {
            const std::string readError = m_useStream ? std::string("Lzrw1 advise : input stream read error !")
                                                      : "Lzrw1 advise : read error on input file : " + m_inputFile;
            int64_t compressed = 0;
            int64_t read = 0;
            for (const int64_t at : {size / 3, size * 2 / 3}) {
                // Rounded down to a multiple of kChunk, so the sample is cut where CompressFast
                // would cut an input read from its start.
                const int64_t offset = at / kChunk * kChunk;
                int64_t n = -1;
                try {
                    m_in->Seek(offset, TSeekOrigin::soBeginning);
                    n = ReadIn(m_inBuffer.data(), kChunk, "");
                } catch (const ETomeError&) {
                    n = -1;
                }
                if (n < 0)
                    throw ELzrw1Exception(readError);
                compressed += m_lzr->Compress(m_inBuffer.data(), m_outBuffer.data(), int(n));
                read += n;
            }
            // The ratio is just for the caption; the choice compares byte counts. With a threshold
            // of 50 and 60000 bytes sampled, 29999 packed bytes give Fast and 30000 give Good. If
            // nothing could be read, the result is Good at 100%.
            const int64_t ratio = read > 0 ? compressed * 100 / read : 100;
            if (read > 0 && compressed < read * m_threshold / 100) {
                result = TCompressMode::Fast;
                SetCaption("Lzrw1 recommends FAST compression : " + std::to_string(ratio) + "%.");
            } else {
                result = TCompressMode::Good;
                SetCaption("Lzrw1 recommends GOOD compression : " + std::to_string(ratio) + "%.");
            }
        }
    } catch (...) {
        // Puts the caller's stream back where it was. A failure here is swallowed so that the
        // original exception is the one passed on.
        if (m_useStream && savedPosition >= 0) {
            try {
                InputStream->SetPosition(savedPosition);
            } catch (const ETomeError&) {
            }
        }
        Cleanup(false);
        throw;
    }
    if (m_useStream)
        InputStream->SetPosition(savedPosition);
    Cleanup(false);
    return result;
}

std::string Tlzrw1::CompressBytes(const std::string& plain, TCompressMode mode)
{
    // The streams are declared before z, so they outlive the object that holds pointers to them.
    // Auto works here too, since Advise returns the stream to its position before packing starts.
    TMemoryStream in(plain);
    TMemoryStream out;
    Tlzrw1 z;
    z.SetUseStream(true);
    z.SetCompressMode(mode);
    z.InputStream = &in;
    z.OutputStream = &out;
    z.Compress();
    return out.TakeBytes();
}

std::string Tlzrw1::DecompressBytes(const std::string& packed)
{
    TMemoryStream in(packed);
    TMemoryStream out;
    Tlzrw1 z;
    z.SetUseStream(true);
    z.InputStream = &in;
    z.OutputStream = &out;
    // Throws on a bad header or a size mismatch, so the caller gets either the whole text or an
    // exception.
    z.Decompress();
    return out.TakeBytes();
}
