/*
 * Applies a layout style file to the document and handles the commands that lead there. Both the
 * chosen style and the default one end in ApplyLayoutStyle, which loads the file, applies it,
 * refreshes the text objects and, when merge data is present, rebinds the fields. LayoutStyleEnv
 * supplies optional hooks that stand in for the dialog and the merge code, and each one is tested
 * before it is called.
 */
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/layoutstyledlg.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"

namespace {

int MergeSourceKind(CVxDoc* doc)
{
    const auto& kind = LayoutStyleEnv().mergeSourceKind;
    // With no hook installed the kind is 0, so only an open table can then trigger rebinding.
    return kind ? kind(doc) : 0;
}

void AutoBindFieldsByName(CVxDoc* doc)
{
    if (const auto& bind = LayoutStyleEnv().autoBindFieldsByName)
        bind(doc);
}

bool IsTableOpen(CVxDoc* doc)
{
    return doc->GetMergeBinding() && doc->GetMergeBinding()->IsTableOpen();
}

} // namespace

BOOL CVxDoc::ApplyLayoutStyle(LPCTSTR path, BOOL copyPaper, BOOL applyOrientation)
{
    if (!path || !*path || !FileExists(path))
        return FALSE;
    CLayoutStyle style;
    // The style is loaded into a local object first, so a file that fails to load leaves the
    // document untouched.
    if (!style.LoadStyleDocument(path))
        return FALSE;
    style.m_applyOrientation = applyOrientation;
    if (!style.Apply(this, copyPaper))
        return FALSE;
    RefreshTextObjects();
    SetModifiedFlag(TRUE);
    if (IsTableOpen(this) || MergeSourceKind(this) > 1) {
        // The views are told of the field change both before and after rebinding, because
        // ApplyFieldDisplay comes after the first update.
        UpdateAllViews(nullptr, VX_HINT_FIELDS);
        AutoBindFieldsByName(this);
        ApplyFieldDisplay(IsFieldNameDisplay(), TRUE);
        UpdateAllViews(nullptr, VX_HINT_FIELDS);
    }
    return TRUE;
}

void CVxDoc::OnApplyLayoutStyle()
{
    CString path;
    const auto& choose = LayoutStyleEnv().chooseStyle;
    // An installed hook replaces the dialog entirely; either way a true result means path has been
    // filled.
    if (choose ? choose(this, path) : RunLayoutStyleDialog(this, path)) {
        if (ApplyLayoutStyle(path, FALSE, TRUE)) {
            SetModifiedFlag(TRUE);
            if (IsTableOpen(this)) {
                AutoBindFieldsByName(this);
                // The command is posted, not sent, so it runs after this handler has returned to
                // the message loop.
                if (MergeSourceKind(this) == 0 && GetActivePage()->CountObjectsInState(VxQuery::FieldTypes) > 0)
                    if (CWnd* main = AfxGetMainWnd())
                        main->PostMessage(WM_COMMAND, VX_ID_CHANGE_MERGED_FIELD, 0);
            }
        }
        NotifyPropertyBarsPageChanged();
    } else if (CLayoutPage* page = GetActivePage()) {
        page->m_sheet.UpdateFromPrinter(0xC000061E);
    }
}

void CVxDoc::OnApplyDefaultLayoutStyle()
{
    CLayoutPage* page = GetActivePage();
    if (!page)
        return;
    CString path;
    // An editor the add-ins started takes the paper's style, never the user's template.
    if (LayoutStyleEnv().addInMode == 0 && vx::AppState().addInMode == 0)
        path = CString(vx::CurrentProfile().GetProfileStringW(u"Layout Settings", u"TemplatePath", u"").c_str());
    // An empty or missing template falls back to the style file matched to the active page's
    // sheet.
    if (path.IsEmpty() || !FileExists(path))
        GetLayoutStyleFileForSheet(path, page->m_sheet);
    ApplyLayoutStyle(path, FALSE, TRUE);
}

void CVxDoc::OnUpdateApplyLayoutStyle(CCmdUI* cmd)
{
    cmd->Enable(GetActivePage() != nullptr);
}
