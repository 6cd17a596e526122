#pragma once

namespace platform {

// Which program of the suite is running. Each program's entry sets it
// before anything else; the few places where the reading program behaves
// differently ask it.
enum class ProgramKind { Authoring, Reading, Stub };

ProgramKind programKind();
void setProgramKind(ProgramKind kind);
inline bool isReadingProgram() { return programKind() == ProgramKind::Reading; }

} // namespace platform
