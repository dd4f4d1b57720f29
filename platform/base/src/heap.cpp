#include "vx/base/heap.h"

#include <malloc.h>
#include <mutex>

namespace vx {

void KeepFreedMemoryForReuse()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Up to 256 MB freed at the heap's top is kept; the heap grows 16 MB at a time; blocks
        // under 32 MB come from the heap, larger ones (decoded pictures) are mapped apart.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    });
}

} // namespace vx
