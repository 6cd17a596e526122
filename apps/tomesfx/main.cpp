// Entry of tomesfx, the head of a stand-alone e-book.
#include "sfx/uSFXmain.h"

int main(int argc, char** argv)
{
    return sfx::RunStubProgram(argc, argv);
}
