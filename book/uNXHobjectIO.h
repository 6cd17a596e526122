#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TStream;
class TNXHoggetto;

// Objects whose blobs pass this many bytes are asked about when saved.
constexpr int64_t kLargeObjectBytes = 50000000;

// What one save remembers across its objects: the answer "All" to the
// question about very large objects holds for the rest of that save only.
struct TObjectWriteSession {
    enum class LargeObjects { Ask, Keep, Drop };
    LargeObjects largeObjects = LargeObjects::Ask;
    int64_t largeObjectBytes = kLargeObjectBytes;
};

// Reads one record of storedSize bytes at the stream's position, brings
// records of older versions up to date and attaches the blobs. The caller
// has made the object, set its type, owner and index, and positioned the
// stream (the book's open file, whose blob area starts at the book's
// BlobAreaStart()).
void ReadObjectRecord(TNXHoggetto& object, TStream& bookFile, int storedSize);
// The same with the record's bytes already in memory (at least the first
// min(storedSize, kRecordBufferSize) of them): a load reads the whole
// record area at once. `fileSize` is the size of the book file when the
// caller has it (a load asks once), else -1.
void ReadObjectRecord(TNXHoggetto& object, const char* record, TStream& bookFile, int storedSize,
                      int64_t fileSize = -1);

// Appends the object's blobs to `blobs` (positions relative to the start of
// the blob stream) and then its ObjectRecordSize(type) record bytes to
// `records`. Problems go to `errors`.
void WriteObject(TNXHoggetto& object, TStream& records, TStream& blobs, std::vector<std::string>* errors,
                 TObjectWriteSession& session);
