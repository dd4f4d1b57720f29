// The object kinds of the oldest label files and how each one's record is read. Some readers
// start at the common record, some after it, and some records carry 8 bytes ahead of it; each
// entry puts the pieces together so that the bytes used cover the record's data exactly.
#include "vx/document/legacyimport.h"
#include "vx/document/vxobj.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/composer.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/montage.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/textobj/textobj.h"

#include <algorithm>

namespace {

constexpr std::size_t kCommon = 24;
// Text and date/time records hold two words before their common record.
constexpr std::size_t kLead = 8;

// The object when its reader used something, with the bytes used; else it is dropped here, so
// that a reader's 0 never passes for an empty record.
CVxObj* Keep(CVxObj* obj, std::size_t used, std::size_t* consumed)
{
    if (used == 0) {
        obj->Delete();
        return nullptr;
    }
    *consumed = used;
    return obj;
}

// The common record, then the kind's own reader over what follows it.
template <class T, class Read>
CVxObj* AfterCommon(T* obj, const BYTE* data, std::size_t size, const LegacyRecordHeader& layout,
                    std::size_t* consumed, Read read)
{
    const int common = VxReadLegacyCommonRecord(*obj, data, size, layout);
    if (common <= 0)
        return Keep(obj, 0, consumed);
    const std::size_t own = read(*obj, data + common, size - std::size_t(common));
    return Keep(obj, own == 0 ? 0 : std::size_t(common) + own, consumed);
}

CVxObj* ReadText(const BYTE* data, std::size_t size, int version, const LegacyRecordHeader& layout,
                 std::size_t* consumed)
{
    auto* obj = new CTextObj();
    if (size < kLead + kCommon)
        return Keep(obj, 0, consumed);
    const BYTE* common = data + kLead;
    // The text's fitting and turn come from the common record's flag word.
    const UINT flags = UINT(common[2] | (common[3] << 8));
    return AfterCommon(obj, common, size - kLead, layout, consumed,
                       [&](CTextObj& t, const BYTE* p, std::size_t n) {
                           const std::size_t used = t.ReadLegacy(p, n, version, flags);
                           return used == 0 ? 0 : kLead + used;
                       });
}

CVxObj* ReadPicture(const BYTE* data, std::size_t size, int, const LegacyRecordHeader& layout, std::size_t* consumed)
{
    auto* obj = new CBitmapObj();
    return Keep(obj, std::size_t(std::max(0, obj->ReadLegacy(data, size, layout))), consumed);
}

CVxObj* ReadRect(const BYTE* data, std::size_t size, int, const LegacyRecordHeader& layout, std::size_t* consumed)
{
    return AfterCommon(new CRectObj(), data, size, layout, consumed,
                       [](CRectObj& r, const BYTE* p, std::size_t n) { return r.ReadLegacy(p, n); });
}

CVxObj* ReadLine(const BYTE* data, std::size_t size, int, const LegacyRecordHeader& layout, std::size_t* consumed)
{
    return AfterCommon(new CPolyObj(), data, size, layout, consumed,
                       [](CPolyObj& l, const BYTE* p, std::size_t n) { return l.ReadLegacy(p, n, 4); });
}

CVxObj* ReadDateTime(const BYTE* data, std::size_t size, int version, const LegacyRecordHeader& layout,
                     std::size_t* consumed)
{
    auto* obj = new CDateTimeObj();
    if (size < kLead)
        return Keep(obj, 0, consumed);
    const int used = obj->ReadLegacy(data + kLead, size - kLead, layout, version);
    return Keep(obj, used > 0 ? kLead + std::size_t(used) : 0, consumed);
}

template <int Kind>
CVxObj* ReadFrame(const BYTE* data, std::size_t size, int, const LegacyRecordHeader& layout, std::size_t* consumed)
{
    auto* obj = new CFrameObj();
    return Keep(obj, std::size_t(std::max(0, obj->ReadLegacy(data, size, layout, Kind))), consumed);
}

CVxObj* ReadMontage(const BYTE* data, std::size_t size, int version, const LegacyRecordHeader& layout,
                    std::size_t* consumed)
{
    auto* obj = new CMontageObj();
    return Keep(obj, std::size_t(std::max(0, obj->ReadLegacy(data, size, layout, version))), consumed);
}

CVxObj* ReadComposer(const BYTE* data, std::size_t size, int, const LegacyRecordHeader& layout, std::size_t* consumed)
{
    auto* obj = new CPictObj();
    return Keep(obj, std::size_t(std::max(0, obj->ReadLegacy(data, size, layout))), consumed);
}

CVxObj* ReadGroup(const BYTE* data, std::size_t size, int, const LegacyRecordHeader& layout, std::size_t* consumed)
{
    auto* obj = new CGrpObj();
    return Keep(obj, std::size_t(std::max(0, obj->ReadLegacy(data, size, layout))), consumed);
}

// Each stroke of the record becomes a polyline of its own; the record itself makes no object.
void ReadStrokes(const BYTE* data, std::size_t size, int, const LegacyRecordHeader& layout, CVxDoc* doc,
                 CVxObjList& list)
{
    CPolyObj base;
    const int common = VxReadLegacyCommonRecord(base, data, size, layout);
    if (common <= 0)
        return;
    CPolyObj::ReadLegacyStrokes(data + common, size - std::size_t(common), base, list, doc);
}

const bool kRegistered = [] {
    SetLegacyKindReader(0, &ReadText);
    SetLegacyKindReader(1, &ReadPicture);
    SetLegacyKindReader(3, &ReadRect);
    SetLegacyKindReader(4, &ReadLine);
    SetLegacyKindReader(5, &ReadDateTime);
    SetLegacyKindReader(6, &ReadFrame<6>);
    SetLegacyKindReader(7, &ReadMontage);
    SetLegacyListReader(8, &ReadStrokes);
    SetLegacyKindReader(9, &ReadFrame<9>);
    SetLegacyKindReader(11, &ReadComposer);
    SetLegacyKindReader(12, &ReadGroup);
    return true;
}();

} // namespace

// Named from the kinds table, which every program of the unit links, so this file comes along.
extern "C" void VxLegacyObjectKindsLinked() {}
