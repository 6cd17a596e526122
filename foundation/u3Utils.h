#pragma once
// The program's utility unit: settings accessors, text and file utilities,
// HTML entities. Messages and folders are in uMsgDir.h, units in uConvert.h.
#include "foundation/u3Utils_entities.h"
#include "foundation/u3Utils_files.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
