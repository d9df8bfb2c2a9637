// orrinda_scanreader: reads one scan's pages from a scanner in a process of its
// own, for the program's scanning (platform/scan/scanreader.h says why and how).
#include "platform/scan/scanreader.h"

int main(int argc, char* argv[])
{
    return scan_detail::RunScanReader(argc, argv);
}
