#pragma once

// What a cipher or a digest works on: a file, the caller's byte array or a
// string. Shared by the block ciphers and the MD5 digest so that a unit can
// use both.
enum class TSourceType { SourceFile, SourceByteArray, SourceString };
