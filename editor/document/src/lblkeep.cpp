#include "vx/document/lblkeep.h"

#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/oldformtext.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"

#include <string>

namespace {

// Each character once, in the order met.
void AddUnique(std::u16string& into, std::u16string_view chars)
{
    for (const char16_t c : chars)
        if (into.find(c) == std::u16string::npos)
            into += c;
}

CString KindAnd(CVxObj* obj, const std::u16string& lost)
{
    CString line = obj->GetTypeNameString();
    if (!lost.empty()) {
        line += u": ";
        line += CString(lost.c_str());
    }
    return line;
}

void CollectUnkept(CVxObj* obj, std::vector<CString>& lines);

void CollectUnkeptList(CVxObjList& list, std::vector<CString>& lines)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (CVxObj* obj = list.GetNextObj(pos))
            CollectUnkept(obj, lines);
}

void CollectUnkept(CVxObj* obj, std::vector<CString>& lines)
{
    if (obj->QueryState(VxQuery::WorthStoring) != 0 && obj->QueryState(VxQuery::WorthStoringOld) == 0) {
        lines.push_back(KindAnd(obj, {}));
        return;
    }
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, obj)) {
        std::u16string lost;
        for (POSITION pos = text->m_runs.GetHeadPosition(); pos;) {
            auto* run = static_cast<CVxString*>(text->m_runs.GetNext(pos));
            if (!run)
                continue;
            if (CVxObj* inner = run->m_pInner) {
                // A field inside a text is kept as a blank.
                if (inner->IsKindOf(RUNTIME_CLASS(CDateTimeObj)) || inner->m_mergeField)
                    lines.push_back(KindAnd(inner, {}));
                else
                    CollectUnkept(inner, lines);
                continue;
            }
            std::u16string chars;
            for (INT_PTR i = 0; i < run->GetSize(); ++i)
                chars += char16_t(run->GetAt(i));
            AddUnique(lost, vx::OldFormUnheldChars(chars));
        }
        if (!lost.empty())
            lines.push_back(KindAnd(obj, lost));
    } else if (auto* bcd = DYNAMIC_DOWNCAST(CBcdObj, obj)) {
        // The file keeps no code page of a QR code's data: its bytes are read as Shift JIS.
        const UINT page = bcd->m_qr.codePage ? UINT(bcd->m_qr.codePage) : vx::GetAnsiCodePage();
        const std::string& data = bcd->GetData();
        if (bcd->m_protocol == TDX_QR && page != 932) {
            std::u16string lost;
            for (const char16_t c : vx::FromAnsi(data))
                if (c >= 0x80)
                    AddUnique(lost, std::u16string_view(&c, 1));
            if (!lost.empty())
                lines.push_back(KindAnd(obj, lost));
        }
    } else if (auto* grp = DYNAMIC_DOWNCAST(CGrpObj, obj)) {
        CollectUnkeptList(grp->m_objects, lines);
    } else if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
        CVxObjList cells;
        table->GetRangeRect(cells, nullptr);
        CollectUnkeptList(cells, lines);
        // The cells stay the table's.
        cells.RemoveAll();
    }
}

} // namespace

std::vector<CString> LblUnkeptContent(CVxDoc& doc)
{
    std::vector<CString> lines;
    CLayoutPageList* pages = doc.GetPageList();
    for (int i = 0; pages && i < pages->GetCount(); ++i)
        if (CLayoutPage* page = pages->GetAt(i))
            CollectUnkeptList(page->m_objects, lines);
    return lines;
}
