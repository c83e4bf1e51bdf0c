// Writes the realistic SubRip file the walk opens: COUNT subtitles, each
// overlapping the next.

#include "realisticsubrip.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const int count = argc == 3 ? std::atoi(argv[2]) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: %s FILE COUNT\n", argv[0]);
        return 2;
    }
    if (!realistic::writeSubRip(QString::fromLocal8Bit(argv[1]), count, true)) {
        std::fprintf(stderr, "walk_subrip: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
