#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

// Asks the system to back a large buffer not yet touched with huge pages. A 100,000-item
// playlist fills tens of megabytes, and in a virtual machine every page touched the first
// time costs microseconds; a huge page takes 512 of them in one go. Parts of the range outside
// whole huge pages, small buffers and systems without the advice are left as they are.
void adviseHugePages(void* data, std::size_t size);

// Makes room for at least n elements in a buffer advised before the elements there move in.
template <class T> void reserveOnHugePages(std::vector<T>& vector, std::size_t n) {
    if (n <= vector.capacity())
        return;
    std::vector<T> grown;
    grown.reserve(n);
    adviseHugePages(grown.data(), grown.capacity() * sizeof(T));
    std::move(vector.begin(), vector.end(), std::back_inserter(grown));
    vector.swap(grown);
}
