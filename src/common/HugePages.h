#pragma once

#include <cstddef>

// Asks the system to back a large buffer not yet touched with huge pages. A 100,000-item
// playlist fills tens of megabytes, and in a virtual machine every page touched the first
// time costs microseconds; a huge page takes 512 of them in one go. Parts of the range outside
// whole huge pages, small buffers and systems without the advice are left as they are.
void adviseHugePages(void* data, std::size_t size);
