#pragma once
// The text of an optional name field of a record: empty when the field was
// never set (its length byte 0 or 0xFF, or its bytes all 0xFF, as some
// books store an unused field).
#include "book/uNXHrecord.h"

#include <string>

inline std::string RecordTextIfSet(const TObjectRecord& record, RecName field)
{
    const uint8_t length = record.ByteAt(field.offset);
    if (length == 0 || length == 0xFF)
        return {};
    std::string text = record.Get(field);
    if (text.find_first_not_of('\xFF') == std::string::npos)
        return {};
    return text;
}
