#pragma once
#include "platform/Errors.h"

#include <string>

// A value that can take its contents from another one. Assign asks the
// source to copy itself into this object (AssignTo); a pair that neither side
// knows raises EConvertError. Classes override Assign for the sources they
// read and AssignTo for the destinations they fill, and name themselves
// through ClassName for the error text.
class EConvertError : public ETomeError {
public:
    using ETomeError::ETomeError;
};

class TPersistent {
public:
    virtual ~TPersistent() = default;

    virtual void Assign(const TPersistent& source) { source.AssignTo(*this); }
    virtual void AssignTo(TPersistent& dest) const { dest.AssignError(this); }
    virtual std::string ClassName() const { return "TPersistent"; }

protected:
    TPersistent() = default;
    TPersistent(const TPersistent&) = default;
    TPersistent& operator=(const TPersistent&) = default;

    [[noreturn]] void AssignError(const TPersistent* source) const
    {
        const std::string sourceName = source ? source->ClassName() : std::string("nil");
        throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
    }
};
