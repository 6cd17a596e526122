// Entry of tomesfx, the head of a stand-alone e-book.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "tomesfx: este programa no lleva ningún archivo comprimido.\n");
    return 1;
}
