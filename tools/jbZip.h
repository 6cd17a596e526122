#pragma once
// TZip: writes a zip archive from a list of files, each entry shrunk
// (method 1: adaptive LZW, 9- to 13-bit codes, partial clearing) or
// stored, byte by byte by our own code.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TZip {
public:
    using TZipProgress = std::function<void(TZip* sender, int16_t progress)>;
    using TZipError = std::function<void(TZip* sender, const std::string& errorMsg)>;

    TZip() = default;
    virtual ~TZip() = default;

    std::string ArcName;            // stored, not used by Zip
    std::vector<std::string> Files; // not used by Zip
    bool Overwrite = false;
    bool StoreOnly = false;
    TZipProgress OnProgress;
    TZipError OnError;

    // Writes the archive arcName from the files named by fileList and
    // baseDir; problems are reported through Error. When the archive
    // cannot be created it also raises EFCreateError.
    void Zip(const std::string& arcName, const std::vector<std::string>& fileList, const std::string& baseDir);

    // Hands the message to OnError, or shows it in a warning box.
    void Error(const std::string& message);
};
