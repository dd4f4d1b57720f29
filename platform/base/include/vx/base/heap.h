// How the process's heap treats memory that long runs free and take again.
#pragma once

namespace vx {

// Freed memory stays in the heap for the next allocation instead of going back to the system
// at each free: a job that allocates and frees the same large buffers for every page (the PDF
// writer's compression state and page streams) would otherwise shrink and grow the heap per
// page, which costs more than the page itself and varies with where the heap's top lies.
// Process-wide and idempotent.
void KeepFreedMemoryForReuse();

} // namespace vx
