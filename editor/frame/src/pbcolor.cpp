/*
 * Keeps four current colours, for line, fill, back and text, in step between the panel's buttons
 * and the active view. A kind number ties a control, its button and its stored colour together. A
 * choice in a button is stored and sent to the view, while PBM_COLOR brings a colour the other way
 * and updates the store and button without sending anything back. OnInitDialog must put the
 * buttons in place before it fills them with the starting colours.
 */
#include "vx/frame/pbcolor.h"

#include "vx/document/fontobj.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/vxobj.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/cmdui.h"
#include "vx/view/vxview.h"

IMPLEMENT_DYNCREATE(CPropDockColor, CNaviDlg)

BEGIN_MESSAGE_MAP(CPropDockColor, CNaviDlg)
    ON_CONTROL_RANGE(CBN_SELCHANGE, VX_IDC_DOCK_COLOR_LINE, VX_IDC_DOCK_COLOR_TEXT, OnColorChosen)
    ON_UPDATE_COMMAND_UI(VX_IDC_DOCK_COLOR_LINE, OnUpdateColorButton)
    ON_UPDATE_COMMAND_UI(VX_IDC_DOCK_COLOR_FILL, OnUpdateColorButton)
    ON_UPDATE_COMMAND_UI(VX_IDC_DOCK_COLOR_BACK, OnUpdateColorButton)
    ON_UPDATE_COMMAND_UI(VX_IDC_DOCK_COLOR_TEXT, OnUpdateColorButton)
    ON_MESSAGE(PBM_COLOR, OnColorMsg)
END_MESSAGE_MAP()

namespace {

constexpr int kCollapseImage = 7;

int KindOfControl(UINT id)
{
    switch (id) {
    case VX_IDC_DOCK_COLOR_LINE:
        return VX_COLOR_KIND_LINE;
    case VX_IDC_DOCK_COLOR_FILL:
        return VX_COLOR_KIND_FILL;
    case VX_IDC_DOCK_COLOR_BACK:
        return VX_COLOR_KIND_BACK;
    case VX_IDC_DOCK_COLOR_TEXT:
        return VX_COLOR_KIND_TEXT;
    default:
        return 0;
    }
}

} // namespace

CPropDockColor::CPropDockColor() = default;

CPropDockColor::~CPropDockColor() = default;

// The one mapping from kind to field, for reading and writing alike; an unknown kind gives null,
// which callers use to detect it.
COLORREF* CPropDockColor::Stored(int kind)
{
    switch (kind) {
    case VX_COLOR_KIND_FILL:
        return &m_fillColor;
    case VX_COLOR_KIND_LINE:
        return &m_lineColor;
    case VX_COLOR_KIND_BACK:
        return &m_backColor;
    case VX_COLOR_KIND_TEXT:
        return &m_textColor;
    default:
        return nullptr;
    }
}

COLORREF CPropDockColor::GetStoredColor(int kind) const
{
    // The cast only lets the const getter share the mapping; nothing is written through the
    // pointer.
    COLORREF* stored = const_cast<CPropDockColor*>(this)->Stored(kind);
    return stored ? *stored : COLORREF(0xFFFFFFFF);
}

// An unknown kind falls back to the line button, so a caller that must tell them apart asks Stored
// first, as OnColorMsg does.
CColorSelectButton& CPropDockColor::Button(int kind)
{
    switch (kind) {
    case VX_COLOR_KIND_FILL:
        return m_fill;
    case VX_COLOR_KIND_BACK:
        return m_back;
    case VX_COLOR_KIND_TEXT:
        return m_text;
    default:
        return m_line;
    }
}

BOOL CPropDockColor::OnInitDialog()
{
    for (UINT id : {VX_IDC_DOCK_COLOR_LINE, VX_IDC_DOCK_COLOR_FILL, VX_IDC_DOCK_COLOR_BACK, VX_IDC_DOCK_COLOR_TEXT}) {
        CColorSelectButton& button = Button(KindOfControl(id));
        // The buttons start disabled; OnUpdateColorButton enables them once there is a page that
        // takes colours.
        if (button.ReplaceDlgItem(this, id))
            button.EnableWindow(FALSE);
    }
    CNaviDlg::OnInitDialog();

    // The colours new objects get.
    CVxObj defaults;
    m_lineColor = defaults.GetColor(VX_COLOR_KIND_LINE);
    m_fillColor = defaults.GetColor(VX_COLOR_KIND_FILL);
    m_backColor = defaults.GetColor(VX_COLOR_KIND_BACK);
    // The text colour comes from the font panel, not from the default object; without a panel
    // m_textColor keeps the value it had.
    if (CFontPanel* panel = GetFontPanel()) {
        CVxFontInfo info;
        panel->GetFontInfo(info);
        m_textColor = info.m_textColor;
    }
    // The loop relies on the four kinds being consecutive, with fill lowest and text highest.
    // AddColor's result is the index to select.
    for (int kind = VX_COLOR_KIND_FILL; kind <= VX_COLOR_KIND_TEXT; ++kind)
        if (Button(kind).GetSafeHwnd())
            Button(kind).SetCurSel(Button(kind).AddColor(GetStoredColor(kind)));
    AttachCollapseButton(VX_IDC_DOCK_COLOR_COLLAPSE, kCollapseImage);
    ShowIcons();
    return TRUE;
}

void CPropDockColor::ShowIcons()
{
    CImageList list;
    if (!LoadImageListFromBitmap(list, VX_IDB_DOCK_COLOR_ICONS, false, 4))
        return;
    for (int i = 0; i < 4; ++i) {
        auto* pic = vx::DynamicDowncast<CStatic>(GetDlgItem(int(VX_IDC_DOCK_COLOR_ICONS[i])));
        const QImage cell = vx::ImageListImage(list.GetSafeHandle(), i);
        if (!pic || cell.isNull())
            continue;
        // The control lets go of the old bitmap before it is deleted, so it never shows a deleted
        // one. The new one is a member because the control goes on using it after this method
        // returns.
        pic->SetBitmap(nullptr);
        m_iconPictures[i].DeleteObject();
        if (m_iconPictures[i].FromImage(cell))
            pic->SetBitmap(&m_iconPictures[i]);
    }
}

void CPropDockColor::OnColorChosen(UINT id)
{
    const int kind = KindOfControl(id);
    CColorSelectButton& button = Button(kind);
    const COLORREF colour = button.GetColor(button.GetCurSel());
    // 0xFFFFFFFF stands for no colour, as in GetStoredColor: nothing is stored or sent.
    if (colour == COLORREF(0xFFFFFFFF))
        return;
    *Stored(kind) = colour;
    // A text colour travels as part of the font information, with PBF_COLOR naming the part that
    // changed; the other kinds send the bare colour.
    if (kind == VX_COLOR_KIND_TEXT) {
        m_font.m_textColor = colour;
        SendToView(PBM_FONT, PBF_COLOR, reinterpret_cast<LPARAM>(&m_font));
    } else {
        SendToView(PBM_COLOR, WPARAM(kind), LPARAM(colour));
    }
}

void CPropDockColor::OnUpdateColorButton(CCmdUI* cmd)
{
    CVxView* view = GetActiveVxView();
    auto* doc = view ? DYNAMIC_DOWNCAST(CVxDoc, view->GetDocument()) : nullptr;
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    const BOOL on = page && !page->m_sheet.m_monochrome;
    CWnd* control = cmd->m_pOther;
    // Updates come often, so a control already in the right state is left alone; otherwise it
    // would be repainted each time and flicker.
    if (control && control->IsWindowEnabled() == on)
        return;
    cmd->Enable(on);
    if (control)
        control->Invalidate(FALSE);
}

LRESULT CPropDockColor::OnColorMsg(WPARAM kind, LPARAM colour)
{
    COLORREF* stored = Stored(int(kind));
    // An unknown kind or an unchanged colour ends here, without a repaint.
    if (!stored || *stored == COLORREF(colour))
        return 0;
    *stored = COLORREF(colour);
    CColorSelectButton& button = Button(int(kind));
    if (button.GetSafeHwnd()) {
        button.SetCurSel(button.AddColor(*stored));
        button.Invalidate(FALSE);
    }
    return 0;
}
