// Text handling shared by the two template dialogs (joined field and user-defined template).
#pragma once
#include "vx/base/cstring.h"
#include "vx/merge/joindlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx::merge::joint {

inline std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to)
{
    std::u16string out;
    for (size_t at = 0;;) {
        const size_t hit = text.find(from, at);
        if (hit == std::u16string_view::npos) {
            out += text.substr(at);
            return out;
        }
        out += text.substr(at, hit - at);
        out += to;
        at = hit + from.size();
    }
}

// A stored template writes a line break as the two characters "\n"; the edit box shows CR LF.
inline CString ToEditText(std::u16string_view stored) { return CString(ReplaceAll(stored, u"\\n", u"\r\n")); }
inline CString ToStoredText(std::u16string_view shown) { return CString(ReplaceAll(shown, u"\r\n", u"\\n")); }

// Appends each selected name of the list to text in square brackets; how many were appended.
inline int AppendSelectedFields(const CListBox* list, std::u16string& text)
{
    const int n = list ? list->GetSelCount() : 0;
    if (n <= 0)
        return 0;
    std::vector<int> items(size_t(n), 0);
    const int got = list->GetSelItems(n, items.data());
    int added = 0;
    for (int k = 0; k < got; ++k) {
        CString name;
        list->GetText(items[size_t(k)], name);
        std::u16string ref(name.View());
        if (ref.empty() || ref.front() != u'[')
            ref.insert(ref.begin(), u'[');
        if (ref.size() < 2 || ref.back() != u']')
            ref.push_back(u']');
        text += ref;
        ++added;
    }
    return added;
}

// Editing an entry names the dialog so.
inline void ShowEditTitle(CWnd& dialog)
{
    CString title;
    if (vx::LoadString(title, IDS_ADDJOINT_EDIT_TITLE))
        dialog.SetWindowText(title);
}

// The accept key only acts while the OK button may be pressed.
inline bool OkEnabled(const CWnd& dialog)
{
    CWnd* ok = dialog.GetDlgItem(IDOK);
    return ok && ok->IsWindowEnabled();
}

} // namespace vx::merge::joint
