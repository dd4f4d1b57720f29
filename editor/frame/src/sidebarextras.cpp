#include "vx/frame/sidebarextras.h"

#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"

namespace {

constexpr BYTE kUndoKindChange = 3;

} // namespace

CSideBarExtraDlg::CSideBarExtraDlg()
{
    m_page.inSheet = FALSE;
    vx::SetExtraPane(this);
}

CSideBarExtraDlg::~CSideBarExtraDlg()
{
    if (vx::GetExtraPane() == this)
        vx::SetExtraPane(nullptr);
}

void CSideBarExtraDlg::ShowObject(CVxObj* obj)
{
    if (!obj) {
        Enable(FALSE);
        return;
    }
    m_page.object = obj;
    m_page.inSheet = FALSE;
    m_bEnabled = TRUE;
    obj->InitExtraPage(&m_page, FALSE);
}

void CSideBarExtraDlg::Enable(BOOL enable)
{
    if (enable) {
        m_bEnabled = TRUE;
        return;
    }
    if (!m_bEnabled)
        return;
    m_bEnabled = FALSE;
    m_page.object = nullptr;
    m_page.name.Empty();
    m_page.attributeId = 0;
    m_page.field = nullptr;
    m_page.noEdit = FALSE;
    m_page.noMove = FALSE;
    m_page.modifyDataInStyles = FALSE;
}

BOOL CSideBarExtraDlg::ApplyChange(const std::function<void(CExtraPage&)>& change, BOOL writeNow)
{
    CVxObj* obj = m_page.object;
    CVxDoc* doc = obj ? obj->m_document : nullptr;
    if (!obj || !doc)
        return FALSE;
    doc->RecordUndo(obj, kUndoKindChange, VX_IDS_OBJECT_CHANGE_UNDO);
    if (change)
        change(m_page);
    m_page.changed = TRUE;
    if (writeNow)
        obj->InitExtraPage(&m_page, TRUE);
    doc->SetModifiedFlag(TRUE);
    return TRUE;
}
