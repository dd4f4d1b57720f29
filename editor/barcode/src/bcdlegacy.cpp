// The barcode kind of the oldest label files: the common record, then the barcode's own record
// from its kind word on.
#include "vx/barcode/bcdobj.h"
#include "vx/document/legacyimport.h"
#include "vx/objects/grpobj.h"

namespace {

CVxObj* ReadBarcode(const BYTE* data, std::size_t size, int version, const LegacyRecordHeader& layout,
                    std::size_t* consumed)
{
    auto* obj = new CBcdObj();
    const int common = VxReadLegacyCommonRecord(*obj, data, size, layout);
    const std::size_t own = common > 0 ? obj->ReadLegacy(data + common, size - std::size_t(common), version) : 0;
    if (own == 0) {
        obj->Delete();
        return nullptr;
    }
    *consumed = std::size_t(common) + own;
    return obj;
}

const bool kRegistered = [] {
    SetLegacyKindReader(2, &ReadBarcode);
    return true;
}();

} // namespace

// Named by the barcode kinds' anchor, which every program of the unit links.
extern "C" void VxBarcodeLegacyKindLinked() {}
