// Entry of tomesfx, the head of a stand-alone e-book.
#include "sfx/uSFXmain.h"

#include <csignal>

int main(int argc, char** argv)
{
    // A limit on the size of files (ulimit -f) is met like a full disk: the
    // write that passes it fails and is told, instead of the signal ending
    // the program with the work unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    return sfx::RunStubProgram(argc, argv);
}
