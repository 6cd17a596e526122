#pragma once
#include "platform/Errors.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TLZR;
class TLZH;

// Raised by Tlzrw1.
class ELzrw1Exception : public ETomeError {
public:
    using ETomeError::ETomeError;
};

enum class TCompressMode { Good, Fast, Auto };

// Compresses a file or a stream into the tagged compressed stream and back:
//   0  method tag "WRZL" (LZRW1-KH) or "!HZL" (LZHUF), 32-bit little-endian
//   4  uncompressed size (signed 32-bit)
//   8  LZRW1-KH: blocks of 32768-byte chunks, each a 16-bit length and the
//      block, ended by the first block of a chunk shorter than 32768 bytes;
//      LZHUF: one coded bit stream to the end.
// Progress is reported through OnProgress with the caption a panel shows;
// no window messages are processed while the work runs. Tlzrw1Panel shows
// the captions on screen.
class Tlzrw1 {
public:
    static constexpr uint32_t kTagLzrw1KH = 0x4C5A5257; // "WRZL"
    static constexpr uint32_t kTagLzh = 0x4C5A4821;     // "!HZL"
    // The panel's caption when it is placed on a form at design time.
    static constexpr const char* kDesignCaption = "LZRW1/KH Compressor / Decompressor";

    Tlzrw1();
    ~Tlzrw1();
    Tlzrw1(const Tlzrw1&) = delete;
    Tlzrw1& operator=(const Tlzrw1&) = delete;

    // Published properties.
    bool UseStream() const { return m_useStream; }
    void SetUseStream(bool v) { m_useStream = v; }
    const std::string& InputFile() const { return m_inputFile; }
    void SetInputFile(const std::string& v) { m_inputFile = v; }
    const std::string& OutputFile() const { return m_outputFile; }
    void SetOutputFile(const std::string& v) { m_outputFile = v; }
    TCompressMode CompressMode() const { return m_compressMode; }
    void SetCompressMode(TCompressMode v) { m_compressMode = v; }
    int Threshold() const { return m_threshold; }
    void SetThreshold(int v) { m_threshold = v; }

    // Used when UseStream is true; borrowed, not owned.
    TStream* InputStream = nullptr;
    TStream* OutputStream = nullptr;

    // Called with the new caption after every block and at the end.
    std::function<void(const std::string& caption)> OnProgress;
    const std::string& Caption() const { return m_caption; }

    // Returns the bytes written, header included.
    int64_t Compress();
    // Returns the bytes written (the uncompressed size).
    int64_t Decompress();
    // Samples the input and recommends Good or Fast.
    TCompressMode Advise();

    // The page codec's calls: the tagged stream of bytes held in memory.
    static std::string CompressBytes(const std::string& plain, TCompressMode mode = TCompressMode::Fast);
    static std::string DecompressBytes(const std::string& packed);

private:
    void SetCaption(const std::string& caption);
    void ShowProgress(const char* engine);
    std::string Percent() const;
    void OpenFiles();
    void AllocateBuffers(const char* message);
    int64_t InputSize(const std::string& streamMessage, const std::string& fileMessage);
    int64_t ReadIn(void* buffer, int64_t count, const std::string& suffix);
    void ReadExactly(void* buffer, int64_t count);
    void WriteOut(const void* buffer, int64_t count);
    void CompressFast();
    void CompressGood();
    void DecompressFast(int64_t size);
    void DecompressGood(int64_t size);
    void LzhRead(uint8_t* buffer, int count, int& done);
    void LzhWrite(const uint8_t* buffer, int count, int& done);
    void Cleanup(bool failed);

    bool m_useStream = false;
    std::string m_inputFile;
    std::string m_outputFile;
    TCompressMode m_compressMode = TCompressMode::Good;
    int m_threshold = 40;
    std::string m_caption;

    std::unique_ptr<TLZR> m_lzr;
    std::unique_ptr<TLZH> m_lzh;

    // Working state of the current operation.
    std::vector<uint8_t> m_inBuffer;
    std::vector<uint8_t> m_outBuffer;
    std::unique_ptr<TStream> m_inFile;
    std::unique_ptr<TStream> m_outFile;
    TStream* m_in = nullptr;
    TStream* m_out = nullptr;
    int64_t m_bytesIn = 0;
    int64_t m_bytesOut = 0;
    int64_t m_size = 0;
    int m_readFill = 0;
    int m_readPos = 0;
    int m_writePos = 0;
    bool m_inputDone = false;
};
