/*
 * Keeps one program-wide pointer to the converter factory, which it hands out but never deletes.
 */
#include "textengine/uNXHconvServices.h"

namespace {
TSelectionConverterFactory* g_converters = nullptr;
}

namespace TextServices {

TSelectionConverterFactory* Converters() { return g_converters; }

void SetConverters(TSelectionConverterFactory* factory) { g_converters = factory; }

} // namespace TextServices
