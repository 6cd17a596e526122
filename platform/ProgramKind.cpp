/*
 * Keeps the process-wide program kind in an atomic, Authoring until a program sets it.
 */
#include "platform/ProgramKind.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<ProgramKind> g_kind{ProgramKind::Authoring};
}

ProgramKind programKind() { return g_kind.load(); }
void setProgramKind(ProgramKind kind) { g_kind.store(kind); }

} // namespace platform
