#pragma once
#include <stdexcept>
#include <string>

// The small exception hierarchy of the suite. Messages carry the system's
// own texts (with the file name for file errors); commands catch them and
// show them in the message boxes.

class ETomeError : public std::runtime_error {
public:
    explicit ETomeError(const std::string& message) : std::runtime_error(message) {}
};

// Stream errors: a short read, a failed write or seek.
class EStreamError : public ETomeError {
public:
    using ETomeError::ETomeError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A file that cannot be opened or created.
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Data that does not follow its format (damaged or hostile input).
class EFormatError : public ETomeError {
public:
    using ETomeError::ETomeError;
};
