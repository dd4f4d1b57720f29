#include "vx/frame/textboxbar.h"

#include "vx/base/profile.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

namespace {

// String id and value of each built-in ID, in list order.
constexpr struct {
    UINT string;
    int value;
} kBuiltIn[27] = {
    {309, 0},   {1400, 1},  {1401, 10}, {1402, 11}, {1403, 12}, {1404, 13}, {1405, 14},
    {1406, 37}, {1407, 2},  {1408, 3},  {1409, 4},  {1410, 30}, {1411, 41}, {1412, 42},
    {1413, 43}, {1414, 40}, {1415, 44}, {1416, 45}, {1417, 46}, {1418, 36}, {1419, 35},
    {1425, 38}, {1420, 34}, {1421, 31}, {1422, 32}, {1423, 33}, {1424, 32767},
};

} // namespace

void CAutoText::FillIdList(CComboBox* list)
{
    if (!list)
        return;
    list->ResetContent();
    for (const auto& id : kBuiltIn) {
        CString text;
        if (!vx::LoadString(text, id.string))
            continue;
        const int at = list->AddString(text.GetString());
        if (at >= 0)
            list->SetItemData(at, DWORD_PTR(id.value));
    }
    for (int n = 1; n <= 10; ++n) {
        CString entry;
        entry.Format(u"UserID%d", n);
        const std::u16string name = vx::CurrentProfile().GetProfileStringW(u"Settings\\AutoFormat", entry.GetString());
        if (name.empty())
            continue;
        const int at = list->AddString(name.c_str());
        if (at >= 0)
            list->SetItemData(at, DWORD_PTR(99 + n));
    }
}

void CAutoText::SelectId(CComboBox* list, const int* textId)
{
    if (!list)
        return;
    int chosen = 0;
    if (textId) {
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItemData(i) == DWORD_PTR(*textId))
                chosen = i;
    }
    list->SetCurSel(chosen);
}
