// Loads arbitrary bytes as a compound file. Whatever loads must save and load back to the
// same tree.
#include "vx/storage/compound.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Same(const vx::CompoundStorage& a, const vx::CompoundStorage& b)
{
    if (a.GetClassId() != b.GetClassId() || a.Count() != b.Count())
        return false;
    for (const auto& e : a.Enumerate()) {
        if (e.kind == vx::CompoundStorage::Kind::Stream) {
            const auto* sb = b.OpenStream(e.name);
            if (!sb || *sb != *a.OpenStream(e.name))
                return false;
        } else {
            const auto* sb = b.OpenStorage(e.name);
            if (!sb || !Same(*a.OpenStorage(e.name), *sb))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::CompoundStorage root;
    vx::CompoundError error;
    if (!vx::CompoundFile::Load(std::span<const uint8_t>(data, size), root, &error)) {
        if (error.code == vx::CompoundErrc::Ok || error.message.empty())
            abort();
        return 0;
    }
    std::vector<uint8_t> saved;
    if (!vx::CompoundFile::SaveToBytes(root, saved, &error)) {
        // A storage too wide for libgsf's chained layout is the one thing that may not save.
        if (error.code != vx::CompoundErrc::TooLarge)
            abort();
        return 0;
    }
    vx::CompoundStorage again;
    if (!vx::CompoundFile::Load(saved, again, &error) || !Same(root, again) || !Same(again, root))
        abort();
    return 0;
}
