/*
 * Implements three MFC property pages for a label object (colours, position and size, and general
 * object settings), plus the helpers that fill their combos. Edits collect in page members and
 * change bits, which the code that opened the pages can read after OK. The position page keeps one
 * rectangle from which spins and edits are refreshed. The object page ties its combos together in
 * order: the target decides which entries are listed, and both are packed into one merge value.
 * Its field list mixes the document binding's own fields with freshly built ones, and OK moves a
 * chosen built field into the binding.
 */
#include "vx/document/proppages.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/commdlg.h"
#include "vx/document/fieldtypes.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CColorDlg, CPropertyPageHelp)
IMPLEMENT_DYNCREATE(CPosDlg, CPropertyPageHelp)
IMPLEMENT_DYNCREATE(CVxObjExDlg, CPropertyPageHelp)

namespace {

// Null until a handler is registered; EditEntry then returns as if the dialog had been cancelled.
vx::JointDialogHandler g_jointDialog = nullptr;

} // namespace

namespace vx {

void SetJointDialogHandler(JointDialogHandler handler)
{
    g_jointDialog = handler;
}

bool HasJointDialogHandler() { return g_jointDialog != nullptr; }

} // namespace vx

namespace {

// The fields of the binding's current list; none without a binding.
std::vector<CDBMergeField*> BindingFields(CDBMerge* merge)
{
    // The binding gives no count here, so the walk ends at the first null field. A null binding
    // stops the loop before its first call and gives an empty vector.
    std::vector<CDBMergeField*> out;
    for (int i = 0; merge; ++i) {
        CDBMergeField* f = merge->GetFieldAt(i);
        if (!f)
            break;
        out.push_back(f);
    }
    return out;
}

bool HasNoFields(CDBMerge* merge)
{
    return !merge || !merge->GetFieldAt(0);
}

CString DatabasePath(CDBMerge* merge)
{
    // Stays empty without a binding, so RefreshFieldList can compare the result with the
    // remembered path and needs no null check.
    CString path;
    if (merge)
        merge->GetDatabasePath(path);
    return path;
}

} // namespace

// The attribute id travels as item data because a list position says nothing about it: id 37 is
// added eighth, for instance. Readers must go through GetItemData, as OnInitDialog and
// OnAttributeChanged do.
void FillAttributeIdCombo(CComboBox* combo)
{
    if (!combo)
        return;
    static constexpr int kBuiltIn[] = {0, 1, 10, 11, 12, 13, 14, 37, 2, 3, 4, 30, 41, 42,
                                       43, 40, 44, 45, 46, 36, 35, 38, 34, 31, 32, 33, 32767};
    combo->ResetContent();
    for (int id : kBuiltIn) {
        // AddString returns the position the string really got, or a negative error, in which case
        // there is no item to tag.
        const int i = combo->AddString(CVxObj::GetAttributeName(id).GetString());
        if (i >= 0)
            combo->SetItemData(i, DWORD_PTR(id));
    }
    for (int n = 1; n <= 10; ++n) {
        CString entry;
        entry.Format(u"UserID%d", n);
        const std::u16string name = vx::CurrentProfile().GetProfileStringW(u"Settings\\AutoFormat", entry.GetString(), u"");
        if (name.empty())
            continue;
        const int i = combo->AddString(name.c_str());
        // User entries take ids 100 to 109. Skipped names don't shift the rest: if UserID3 is
        // empty, UserID4 still gets 99 + 4 = 103.
        if (i >= 0)
            combo->SetItemData(i, DWORD_PTR(99 + n));
    }
}

// ---- CColorDlg -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorDlg, CPropertyPageHelp)
    ON_CONTROL(1, 3611, OnColorChanged)
    ON_CONTROL(1, 3613, OnColorChanged)
    ON_CONTROL(1, 3615, OnColorChanged)
    ON_BN_CLICKED(3611, OnLineClicked)
    ON_BN_CLICKED(3613, OnForeClicked)
    ON_BN_CLICKED(3615, OnBackClicked)
    ON_BN_CLICKED(3616, OnCreateColor)
END_MESSAGE_MAP()

CColorDlg::CColorDlg() : CPropertyPageHelp(3600)
{
    brush = pen = back = 0;
    changed = FALSE;
}

CColorDlg::~CColorDlg() = default;

void CColorDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_ColorButton(pDX, 3611, m_lineColor);
    DDX_ColorButton(pDX, 3613, m_foreColor);
    DDX_ColorButton(pDX, 3615, m_backColor);
}

BOOL CColorDlg::OnInitDialog()
{
    // The colour buttons are put in place before the base call because MFC's dialog initialisation
    // runs DoDataExchange, which looks up these three ids. Colours are set afterwards, once the
    // members are settled.
    m_lineButton.ReplaceDlgItem(this, 3611, 0x04030201);
    m_foreButton.ReplaceDlgItem(this, 3613, 0x05030201);
    m_backButton.ReplaceDlgItem(this, 3615, 0x05030201);
    CPropertyPageHelp::OnInitDialog();
    m_lineButton.SetColor(m_lineColor);
    m_foreButton.SetColor(m_foreColor);
    m_backButton.SetColor(m_backColor);
    // A style part the object lacks switches its pair off whatever the rule says.
    ApplyLabelRule(3610, 3611, m_lineLabel, penOn);
    ApplyLabelRule(3612, 3613, m_foreLabel, brushOn);
    ApplyLabelRule(3614, 3615, m_backLabel, backOn);
    return TRUE;
}

// A rule of 0 disables the label and its colour button. A positive rule is the string resource id
// for the label text and enables both, while a negative rule enables both and leaves the text
// alone.
void CColorDlg::ApplyLabelRule(int label, int colour, int rule, BOOL on)
{
    if (!on)
        rule = 0;
    CWnd* l = GetDlgItem(label);
    CWnd* c = GetDlgItem(colour);
    if (rule > 0 && l)
        l->SetWindowText(vx::LoadStringOrEmpty(UINT(rule)).GetString());
    if (l)
        l->EnableWindow(rule != 0);
    if (c)
        c->EnableWindow(rule != 0);
}

void CColorDlg::OnCreateColor()
{
    // MFC's saved array is shared by the whole process and the dialog writes into it directly, so
    // custom colours defined here are there the next time the dialog opens.
    COLORREF* custom = CColorDialog::GetSavedCustomColors();
    CColorDialog dlg(custom[0], CC_FULLOPEN, this);
    dlg.m_cc.lpCustColors = custom;
    if (dlg.DoModal() != IDOK)
        return;
    // Only the palettes learn the custom colours; the page's colours stay.
    for (int i = 0; i < 16; ++i) {
        for (CColorSelectButton* b : {&m_lineButton, &m_foreButton, &m_backButton}) {
            // Each custom colour is selected for a moment and the former one put back, so after
            // all sixteen rounds the button holds the colour it started with.
            const COLORREF keep = b->GetColor();
            b->SetColor(custom[i]);
            b->SetColor(keep);
        }
    }
}

// ---- CPosDlg -------------------------------------------------------------------------------

namespace {

// The two arrays are parallel: the same index must name an edit and its spin. Spin 3417 sits at
// index 2, for example, and so maps to edit 3416.
constexpr int kEdits[4] = {3411, 3413, 3416, 3418};
constexpr int kSpins[4] = {3412, 3414, 3417, 3419};

int EditOfSpin(UINT spin)
{
    for (int i = 0; i < 4; ++i)
        if (kSpins[i] == int(spin))
            return kEdits[i];
    // Zero means no matching spin, and OnSpinDelta then ignores the notification.
    return 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CPosDlg, CPropertyPageHelp)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 3412, 3412, OnSpinDelta)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 3414, 3414, OnSpinDelta)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 3417, 3417, OnSpinDelta)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 3419, 3419, OnSpinDelta)
    ON_CONTROL_RANGE(EN_KILLFOCUS, 3411, 3411, OnEditKillFocus)
    ON_CONTROL_RANGE(EN_KILLFOCUS, 3413, 3413, OnEditKillFocus)
    ON_CONTROL_RANGE(EN_KILLFOCUS, 3416, 3416, OnEditKillFocus)
    ON_CONTROL_RANGE(EN_KILLFOCUS, 3418, 3418, OnEditKillFocus)
    ON_BN_CLICKED(3431, OnFlipClicked)
    ON_BN_CLICKED(3432, OnFlipClicked)
    ON_CONTROL_RANGE(BN_CLICKED, 3422, 3425, OnAngleClicked)
END_MESSAGE_MAP()

CPosDlg::CPosDlg() : CPropertyPageHelp(3400)
{
    angleIndex = -1;
    flip = 0;
    rotationAllowed = TRUE;
    rect = RECT{};
    anchor = 1;
    mirrorAvailability = 0;
    changeMask = 0;
    m_unit.InitDisplayUnit();
}

CPosDlg::~CPosDlg() = default;

void CPosDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Each<CWnd>(pDX, DDX_Control,
                   {{3417, &m_widthSpin}, {3414, &m_topSpin}, {3412, &m_leftSpin}, {3419, &m_heightSpin}});
    // Radio button 3422 is index 0, so 3424 is index 2, the 180 degree choice. An index of -1
    // leaves the whole group unselected.
    DDX_Radio(pDX, 3422, m_angleIndex);
}

// Width and height are derived from the rectangle's edges, not stored. A rectangle from 100 to 300
// across gives 200 for edit 3416.
int CPosDlg::CurrentValue(int editId) const
{
    switch (editId) {
    case 3411: return m_rect.left;
    case 3413: return m_rect.top;
    case 3416: return m_rect.right - m_rect.left;
    case 3418: return m_rect.bottom - m_rect.top;
    default: return 0;
    }
}

void CPosDlg::ShowRect(BOOL spins)
{
    if (spins) {
        m_leftSpin.SetPos32(m_rect.left);
        m_topSpin.SetPos32(m_rect.top);
        m_widthSpin.SetPos32(m_rect.right - m_rect.left);
        m_heightSpin.SetPos32(m_rect.bottom - m_rect.top);
    }
    // The edits are written after the spins, so whatever a spin may put into its buddy edit is
    // replaced by the text formatted in the display unit.
    for (int id : kEdits)
        m_unit.SetWindowValue(GetDlgItem(id), CurrentValue(id), TRUE);
}

// Walks the children in GetChildren order, not by numeric id, so the dialog's control order
// decides what is covered. firstId is included and stopId is not. With toEnd set, stopId is
// ignored and the range runs to the last child.
void CPosDlg::EnableRange(int firstId, int stopId, BOOL enable, bool toEnd)
{
    bool inside = false;
    for (CWnd* child : GetChildren()) {
        const int id = child->GetDlgCtrlID();
        if (id == firstId)
            inside = true;
        else if (!toEnd && id == stopId)
            break;
        if (inside)
            child->EnableWindow(enable);
    }
}

BOOL CPosDlg::OnInitDialog()
{
    // Must come first: the base call runs the data exchange that attaches the spin members used
    // just below.
    CPropertyPageHelp::OnInitDialog();
    for (CSpinButtonCtrl* s : {&m_widthSpin, &m_topSpin, &m_leftSpin, &m_heightSpin}) {
        s->SetRange32(-VX_POS_LIMIT, VX_POS_LIMIT);
        s->SetBase(10);
    }
    ShowRect(TRUE);
    auto* column = static_cast<CComboBox*>(GetDlgItem(3427));
    auto* row = static_cast<CComboBox*>(GetDlgItem(3428));
    FillComboFromResource(column, 3427, u'|');
    FillComboFromResource(row, 3428, u'|');
    // An anchor of 0 switches off everything from control 3426 to the end of the dialog.
    EnableRange(3426, 0, m_anchor != 0, true);
    // A negative column or row from the anchor helpers becomes the first entry, so the combo
    // doesn't open without a selection.
    if (column)
        column->SetCurSel(std::max(0, AnchorColumn(m_anchor)));
    if (row)
        row->SetCurSel(std::max(0, AnchorRow(m_anchor)));
    // Baseline that OnOK compares with to decide which change bits to set.
    m_savedRect = m_rect;
    m_savedAngleIndex = m_angleIndex;
    m_savedAnchor = m_anchor;
    for (int id = 3421; id <= 3425; ++id)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(m_bRotate);
    for (int id : {3429, 3430})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    for (int id : {3433, 3431, 3432}) {
        CWnd* w = GetDlgItem(id);
        if (!w)
            continue;
        // Bit 0x1 hides the flip controls and wins over bit 0x2, which only greys them out; a
        // value of 3 therefore hides them.
        if (m_flipAvail & 0x1)
            w->ShowWindow(SW_HIDE);
        else if (m_flipAvail & 0x2)
            w->EnableWindow(FALSE);
    }
    CheckDlgButton(3431, (m_flip & 0x1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(3432, (m_flip & 0x2) ? BST_CHECKED : BST_UNCHECKED);
    if (GetACP() == 874) {
        // Thai fonts lack the degree sign; the Latin i with acute stands in for it.
        static const char16_t* const texts[4] = {u"&0  \u00ED ", u"&90  \u00ED ", u"&180  \u00ED ", u"&270  \u00ED "};
        for (int i = 0; i < 4; ++i)
            SetDlgItemText(3422 + i, texts[i]);
    }
    return TRUE;
}

// Rewrites spins and edits from m_rect on each activation. The size controls, from 3415 up to but
// not including 3421, are enabled here according to m_bSize.
BOOL CPosDlg::OnSetActive()
{
    const BOOL result = CPropertyPageHelp::OnSetActive();
    ShowRect(TRUE);
    EnableRange(3415, 3421, m_bSize, false);
    return result;
}

void CPosDlg::OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* ud = reinterpret_cast<NMUPDOWN*>(pNMHDR);
    const int edit = EditOfSpin(nID);
    if (ud && edit) {
        int delta = ud->iDelta;
        // The notification arrives before the spin moves. StepSpinValue yields the new value, and
        // what it leaves in delta is handed back so that the control moves by that amount.
        const int next = m_unit.StepSpinValue(ud->iPos, delta, -VX_POS_LIMIT, VX_POS_LIMIT);
        ud->iDelta = delta;
        // FALSE because the control advances its own position once this handler returns a zero
        // result.
        ApplyValue(edit, next, FALSE);
    }
    *pResult = 0;
}

void CPosDlg::OnEditKillFocus(UINT nID)
{
    CWnd* edit = GetDlgItem(int(nID));
    if (!edit)
        return;
    CString text;
    edit->GetWindowText(text);
    const int current = CurrentValue(int(nID));
    // An edit whose text still matches the formatted value was not touched. Parsing it anyway
    // could shift the rectangle, since the displayed text may be rounded.
    if (text == m_unit.Format(current, TRUE, TRUE))
        return;
    const int value = std::clamp(m_unit.GetWindowValue(edit, current), -VX_POS_LIMIT, VX_POS_LIMIT);
    ApplyValue(int(nID), value, TRUE);
}

// A new left or top moves the whole rectangle, while a new width or height moves only the right or
// bottom edge unless the aspect is kept. With left 100 and right 300, entering left 150 gives 150
// to 350, still 200 wide. An unknown edit id changes nothing.
void CPosDlg::ApplyValue(int editId, int v, BOOL updateSpins)
{
    const RECT before = m_rect;
    switch (editId) {
    case 3411:
        OffsetRect(&m_rect, v - m_rect.left, 0);
        break;
    case 3413:
        OffsetRect(&m_rect, 0, v - m_rect.top);
        break;
    case 3416:
    case 3418: {
        const bool width = editId == 3416;
        if (IsDlgButtonChecked(3420)) {
            // The requested size goes into a copy first, because the fit needs both the wanted
            // rectangle and the old one for its proportions.
            RECT target = m_rect;
            if (width)
                target.right = target.left + v;
            else
                target.bottom = target.top + v;
            const int old = width ? m_rect.right - m_rect.left : m_rect.bottom - m_rect.top;
            RECT out{};
            // The last argument tells growing from shrinking: from a width of 200, entering 300
            // passes 1 and entering 150 passes 0.
            FitRectAspectAnchored(target, m_rect, out, std::abs(v) > old ? 1 : 0);
            m_rect = out;
            updateSpins = TRUE;
        } else if (width) {
            m_rect.right = m_rect.left + v;
        } else {
            m_rect.bottom = m_rect.top + v;
        }
        break;
    }
    default:
        return;
    }
    // With the aspect kept every edit shows the new rectangle; else only the one typed in.
    if (updateSpins)
        ShowRect(TRUE);
    m_unit.SetWindowValue(GetDlgItem(editId), v, TRUE);
    // Comparing with the copy taken at entry keeps a re-entered equal value from setting the
    // position bit.
    if (!EqualRect(&before, &m_rect))
        m_changed |= 0x1;
}

void CPosDlg::OnFlipClicked()
{
    // Both boxes are read again on each click, so m_flip mirrors what is shown. Bit 0x8 stays set
    // even when a second click restores the original state.
    m_flip = (IsDlgButtonChecked(3431) ? 0x1 : 0) | (IsDlgButtonChecked(3432) ? 0x2 : 0);
    m_changed |= 0x8;
}

void CPosDlg::OnAngleClicked(UINT)
{
    // Only the bit is set here; m_angleIndex follows when UpdateData runs, as in OnOK.
    m_changed |= 0x2;
}

BOOL CPosDlg::OnKillActive()
{
    auto* column = static_cast<CComboBox*>(GetDlgItem(3427));
    auto* row = static_cast<CComboBox*>(GetDlgItem(3428));
    // The anchor combos are not part of DoDataExchange, so they are read here. MFC deactivates the
    // active page before applying it, which gives OnOK the current anchor.
    if (column && row)
        m_anchor = AnchorFromGrid(column->GetCurSel(), row->GetCurSel());
    return CPropertyPageHelp::OnKillActive();
}

void CPosDlg::OnOK()
{
    CPropertyPageHelp::OnOK();
    // Brings the angle radio group into m_angleIndex before the comparison below.
    UpdateData(TRUE);
    if (!EqualRect(&m_rect, &m_savedRect))
        m_changed |= 0x1;
    if (m_angleIndex != m_savedAngleIndex)
        m_changed |= 0x2;
    // A page opened with anchor 0 can still pick up a value from its combos in OnKillActive. That
    // is not a user's choice, so a saved anchor of 0 does not raise bit 0x4.
    if (m_savedAnchor != 0 && m_savedAnchor != m_anchor)
        m_changed |= 0x4;
}

// ---- CVxObjExDlg ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVxObjExDlg, CPropertyPageHelp)
    ON_BN_CLICKED(3514, OnNotEditable)
    ON_BN_CLICKED(3515, OnNoMove)
    ON_BN_CLICKED(3517, OnUseInLayoutStyles)
    ON_EN_CHANGE(3510, OnNameChanged)
    ON_CBN_SELCHANGE(3513, OnAttributeChanged)
    ON_CBN_SELCHANGE(3528, OnFieldChanged)
    ON_CBN_SELCHANGE(3519, OnTargetChanged)
    ON_CBN_SELCHANGE(3521, OnEntryChanged)
    ON_BN_CLICKED(3522, OnEditEntry)
    ON_BN_CLICKED(3523, OnRemoveEntry)
END_MESSAGE_MAP()

CVxObjExDlg::CVxObjExDlg() : CPropertyPageHelp(3500)
{
    noEdit = FALSE;
    noMove = FALSE;
    modifyDataInStyles = FALSE;
    attributeId = 0;
    templateMerge = 0;
    inSheet = TRUE;
    changed = FALSE;
}

CVxObjExDlg::~CVxObjExDlg() = default;

CVxDoc* CVxObjExDlg::Document() const
{
    return m_pObject ? m_pObject->m_document : nullptr;
}

bool CVxObjExDlg::IsLinkedChild() const
{
    return m_pObject && (m_pObject->m_linkStatus & VX_LINK_CHILD) != 0;
}

void CVxObjExDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPageHelp::DoDataExchange(pDX);
    DDX_Check(pDX, 3514, m_bNotEditable);
    DDX_Check(pDX, 3515, m_bNoMove);
    DDX_Text(pDX, 3510, m_name);
    DDX_Control(pDX, 3528, m_fieldCombo);
    // The combo members have no window until the first exchange attaches them, which is why the
    // other methods test m_hWnd before using them.
    DDX_Control(pDX, 3521, m_entryCombo);
    DDX_Control(pDX, 3519, m_targetCombo);
}

// The order of the fills matters. The target combo takes its selection from m_templateMerge,
// RefillEntries lists the entries of that target and selects the first, and only then can
// FindEntry look up the stored one. RefreshFieldList likewise needs the list built by
// FillFieldList.
BOOL CVxObjExDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    const INT_PTR q = m_pObject ? m_pObject->QueryState(VxQuery::StyleKind) : 0;
    for (int id : {3512, 3513})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow((q & 0x80) != 0);
    auto* ids = static_cast<CComboBox*>(GetDlgItem(3513));
    FillAttributeIdCombo(ids);
    if (ids) {
        int sel = 0;
        // Without bit 0x80 the attribute combo is disabled and simply rests on its first entry; an
        // id missing from the list ends there too.
        if ((q & 0x80) && m_pObject)
            for (int i = 0; i < ids->GetCount(); ++i)
                if (ids->GetItemData(i) == DWORD_PTR(m_pObject->m_attributeId))
                    sel = i;
        ids->SetCurSel(sel);
    }
    if (m_pObject)
        m_attributeId = m_pObject->m_attributeId;
    m_targets.SetObject(m_pObject);
    FillTargetCombo();
    RefillEntries();
    FillFieldList();
    RefreshFieldList();
    SelectEntry(FindEntry());
    if (CWnd* w = GetDlgItem(3514))
        w->EnableWindow(m_pObject && m_pObject->QueryState(VxQuery::TextEditable) != 0);
    UpdateTemplateControls();
    return TRUE;
}

int CVxObjExDlg::SelectedTarget() const
{
    const int sel = m_targetCombo.m_hWnd ? m_targetCombo.GetCurSel() : -1;
    // Returns -1 for no window or no selection, which keeps that state distinct from a target
    // whose item data is 0.
    return sel < 0 ? -1 : int(m_targetCombo.GetItemData(sel));
}

DWORD CVxObjExDlg::SelectedEntryData() const
{
    const int sel = m_entryCombo.m_hWnd ? m_entryCombo.GetCurSel() : -1;
    return sel < 0 ? 0 : DWORD(m_entryCombo.GetItemData(sel));
}

void CVxObjExDlg::EnableFieldControls(BOOL enable)
{
    if (CWnd* w = GetDlgItem(3527))
        w->EnableWindow(enable);
    if (m_fieldCombo.m_hWnd)
        m_fieldCombo.EnableWindow(enable);
}

void CVxObjExDlg::OnNotEditable()
{
    m_bNotEditable = IsDlgButtonChecked(3514) ? TRUE : FALSE;
    CDBMerge* merge = Document() ? Document()->GetMergeBinding() : nullptr;
    // Without fields to bind, or on a linked child, the field controls stay off even when the text
    // lock is cleared.
    if (HasNoFields(merge) || IsLinkedChild())
        EnableFieldControls(FALSE);
    else
        EnableFieldControls(!m_bNotEditable);
    UpdateTemplateControls();
    MarkChanged();
}

void CVxObjExDlg::OnNoMove()
{
    m_bNoMove = IsDlgButtonChecked(3515) ? TRUE : FALSE;
    UpdateTemplateControls();
    MarkChanged();
}

void CVxObjExDlg::OnUseInLayoutStyles()
{
    m_bUseInLayoutStyles = IsDlgButtonChecked(3517) ? TRUE : FALSE;
    UpdateTemplateControls();
    MarkChanged();
}

void CVxObjExDlg::OnAttributeChanged()
{
    auto* ids = static_cast<CComboBox*>(GetDlgItem(3513));
    const int sel = ids ? ids->GetCurSel() : -1;
    if (sel >= 0)
        m_attributeId = WORD(ids->GetItemData(sel));
    MarkChanged();
}

void CVxObjExDlg::OnFieldChanged()
{
    const int sel = m_fieldCombo.GetCurSel();
    // Position 0 is treated as the "none" entry and gives a null field; later positions carry the
    // field pointer as item data.
    m_pField = sel > 0 ? reinterpret_cast<CDBMergeField*>(m_fieldCombo.GetItemData(sel)) : nullptr;
    m_bChanged = TRUE;
}

void CVxObjExDlg::OnTargetChanged()
{
    if (CWnd* w = GetDlgItem(3522))
        w->EnableWindow(CanEditTarget());
    // The entries depend on the target, so they are refilled before MarkChanged packs the pair.
    // The other way round, the new target would be stored with an entry of the old one.
    RefillEntries();
    MarkChanged();
}

void CVxObjExDlg::OnEntryChanged()
{
    if (CWnd* w = GetDlgItem(3523))
        w->EnableWindow(IsUserEntry());
    MarkChanged();
}

void CVxObjExDlg::OnRemoveEntry()
{
    m_targets.RemoveUserDataItem(SelectedEntryData());
    RefillEntries();
    MarkChanged();
}

// Packs target and entry into one value: the target in the top byte, the entry in the lower 24
// bits. Target 2 with entry 0x010005 gives 0x02010005, and a missing target counts as 0. Until
// both combos have windows, m_templateMerge keeps its value.
void CVxObjExDlg::MarkChanged()
{
    m_bChanged = TRUE;
    if (m_targetCombo.m_hWnd && m_entryCombo.m_hWnd) {
        const int target = SelectedTarget();
        const DWORD entry = SelectedEntryData();
        m_templateMerge = (DWORD(target < 0 ? 0 : target & 0xFF) << 24) | (entry & 0x00FFFFFF);
    }
}

void CVxObjExDlg::UpdateTemplateControls()
{
    CWnd* styles = GetDlgItem(3517);
    if (!styles || !m_pObject)
        return;
    const INT_PTR q = m_pObject->QueryState(VxQuery::StyleKind);
    const bool child = IsLinkedChild();
    if (m_bNotEditable || !(q & 0x40) || child) {
        styles->EnableWindow(FALSE);
        // Only the box is cleared; m_bUseInLayoutStyles keeps the user's choice, so it reappears
        // when the text lock is removed.
        CheckDlgButton(3517, BST_UNCHECKED);
    } else {
        styles->EnableWindow(TRUE);
        CheckDlgButton(3517, m_bUseInLayoutStyles ? BST_CHECKED : BST_UNCHECKED);
    }
    const BOOL e = !m_bNotEditable && m_bUseInLayoutStyles && (q & 0x40) && !child;
    for (int id : {3519, 3521, 3518, 3520})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(e);
    if (CWnd* w = GetDlgItem(3522))
        w->EnableWindow(e && CanEditTarget());
    if (CWnd* w = GetDlgItem(3523))
        w->EnableWindow(e && IsUserEntry());
}

BOOL CVxObjExDlg::CanEditTarget()
{
    // The field types must equal the long text set exactly, not merely contain it, and target 3 is
    // excluded even then.
    return m_pObject && m_pObject->QueryState(VxQuery::FieldTypes) == VX_FIELDS_LONG_TEXT && SelectedTarget() != 3;
}

BOOL CVxObjExDlg::IsUserEntry()
{
    // Bits 16 to 23 hold the entry's kind: 0x010005 gives 1 and counts as a user entry, 0x030002
    // gives 3 and does not. With nothing selected the data is 0, so the answer is FALSE.
    return ((SelectedEntryData() >> 16) & 0xFF) == 1;
}

void CVxObjExDlg::FillTargetCombo()
{
    if (!m_targetCombo.m_hWnd)
        return;
    m_targets.FillSourceCombo(&m_targetCombo);
    const int wanted = TemplateMergeSource(m_templateMerge);
    // If no item matches, the combo stays unselected and SelectedTarget reports -1.
    m_targetCombo.SetCurSel(-1);
    for (int i = 0; i < m_targetCombo.GetCount(); ++i)
        if (int(m_targetCombo.GetItemData(i)) == wanted) {
            m_targetCombo.SetCurSel(i);
            break;
        }
    // The address book is never installed on this system: its target goes.
    if (m_targetCombo.GetCount() > 1)
        m_targetCombo.DeleteString(1);
}

void CVxObjExDlg::RefillEntries()
{
    if (!m_entryCombo.m_hWnd)
        return;
    m_entryCombo.ResetContent();
    m_targets.FillTargetCombo(&m_entryCombo, SelectedTarget());
    // Refilling loses the previous choice and falls back to the first entry; a caller that wants
    // another one selects it afterwards.
    SelectEntry(0);
    FitComboDropWidth(&m_entryCombo);
}

void CVxObjExDlg::SelectEntry(int index)
{
    if (m_entryCombo.m_hWnd)
        m_entryCombo.SetCurSel(index);
    // Windows sends no selection message for SetCurSel, so the button state that OnEntryChanged
    // would update has to be set here.
    if (CWnd* w = GetDlgItem(3523))
        w->EnableWindow(IsUserEntry());
}

int CVxObjExDlg::FindEntry()
{
    int found = 0;
    if (!m_entryCombo.m_hWnd)
        return 0;
    // Compares only the entry part of the merge value, because its top byte holds the target. The
    // last match wins, and 0, the first entry, is the answer when nothing matches.
    for (int i = 0; i < m_entryCombo.GetCount(); ++i)
        if ((DWORD(m_entryCombo.GetItemData(i)) & 0x00FFFFFF) == (m_templateMerge & 0x00FFFFFF))
            found = i;
    return found;
}

void CVxObjExDlg::EditEntry()
{
    CStringArray names;
    // Entries of kind 3 supply the names handed to the dialog.
    for (int i = 0; i < m_entryCombo.GetCount(); ++i)
        if (((m_entryCombo.GetItemData(i) >> 16) & 0xFF) == 3) {
            CString t;
            m_entryCombo.GetLBText(i, t);
            names.Add(t);
        }
    const bool user = IsUserEntry() != FALSE;
    CString text;
    if (user)
        m_entryCombo.GetLBText(m_entryCombo.GetCurSel(), text);
    // The last argument is TRUE when a new entry is being made and FALSE when the selected user
    // entry is edited, in which case its text is passed in as the starting value.
    if (!g_jointDialog || g_jointDialog(names, text, Document(), user ? FALSE : TRUE) != IDOK)
        return;
    if (!text.IsEmpty()) {
        // Passes the existing entry's data when editing and 0 for a new one. The refill rebuilds
        // the list, so the entry is then found again by its text.
        m_targets.SetUserDataText(text, user ? SelectedEntryData() : 0);
        RefillEntries();
        SelectEntry(m_entryCombo.FindStringExact(0, text.GetString()));
    }
    MarkChanged();
}

void CVxObjExDlg::FillFieldList()
{
    CVxDoc* doc = Document();
    if (!m_fieldCombo.m_hWnd || !m_pObject || !doc)
        return;
    m_fieldCombo.ResetContent();
    CDBMerge* merge = doc->GetMergeBinding();
    if (HasNoFields(merge) || m_pObject->QueryState(VxQuery::FieldTypes) == 0 || IsLinkedChild()) {
        EnableFieldControls(FALSE);
    } else {
        EnableFieldControls(TRUE);
        CollectFields();
        const int none = m_fieldCombo.AddString(vx::LoadStringOrEmpty(309).GetString());
        m_fieldCombo.SetItemData(none, 0);
        // Fields are matched by name because a freshly built descriptor can describe the bound
        // field under a different pointer.
        const CString bound = GetMergeFieldName(m_pObject->m_mergeField);
        for (CDBMergeField* f : m_fields) {
            const CString n = GetMergeFieldName(f);
            const int i = m_fieldCombo.AddString(n.GetString());
            m_fieldCombo.SetItemData(i, reinterpret_cast<DWORD_PTR>(f));
            if (!bound.IsEmpty() && n == bound)
                m_pField = f;
        }
        // A list that was built, even with only the (none) entry, follows the text lock.
        m_fieldCombo.EnableWindow(!m_bNotEditable);
    }
    FitComboDropWidth(&m_fieldCombo);
}

// Fills m_fields with pointers of two origins: descriptors held by the binding and descriptors
// built from the database. ShareChosenField later tells them apart by searching m_builtFields. If
// no field kinds are allowed, the list stays empty.
void CVxObjExDlg::CollectFields()
{
    CVxDoc* doc = Document();
    if (!doc || !m_pObject)
        return;
    const int kinds = int(m_pObject->QueryState(VxQuery::FieldTypes));
    CDBMerge* merge = doc->GetMergeBinding();
    m_fields.clear();
    const std::vector<CDBMergeField*> used = BindingFields(merge);
    m_builtFields.InitFromMerge(merge);
    if (kinds != 0 && m_builtFields.BuildFields(DWORD(kinds), merge)) {
        // A field the label already uses is offered as the binding's descriptor.
        for (CDBMergeField* f : m_builtFields.m_fields) {
            const CString name = GetMergeFieldName(f);
            const auto own = std::find_if(used.begin(), used.end(), [&](const CDBMergeField* u) {
                // Name and joined flag must both agree. A plain "City" in the binding replaces a
                // built plain "City", but a joined field of that name keeps its built descriptor.
                return u->m_joined == f->m_joined && GetMergeFieldName(u) == name;
            });
            m_fields.push_back(own != used.end() ? *own : f);
        }
    } else if (kinds != 0) {
        // Without the bound table open only what the label holds can be offered, by the
        // types stored with it.
        for (CDBMergeField* f : used)
            if (IsFieldTypeAllowed(DWORD(kinds), f->m_joined ? 202 : f->m_type))
                m_fields.push_back(f);
    }
    const CString bound = GetMergeFieldName(m_pObject->m_mergeField);
    for (CDBMergeField* f : m_fields)
        if (!bound.IsEmpty() && GetMergeFieldName(f) == bound)
            m_pField = f;
    // Remembered so that RefreshFieldList can tell whether the list still fits the object and the
    // database.
    m_databasePath = DatabasePath(merge);
    m_fieldKinds = kinds;
}

void CVxObjExDlg::OnOK()
{
    CPropertyPageHelp::OnOK();
    ShareChosenField();
}

// Turns a chosen built descriptor into one owned by the binding. Nothing happens when no field is
// chosen, when its name equals that of the object's present field, or when the pointer is not
// among the built ones.
void CVxObjExDlg::ShareChosenField()
{
    CVxDoc* doc = Document();
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    if (!merge || !m_pField || !m_pObject || GetMergeFieldName(m_pField) == GetMergeFieldName(m_pObject->m_mergeField))
        return;
    const auto& built = m_builtFields.m_fields;
    if (std::find(built.begin(), built.end(), m_pField) == built.end())
        return;
    // A binding that cannot take it leaves the object with its own field, never the copy.
    CDBMergeField* own = merge->AddMergeField(m_pField);
    m_pField = own ? own : m_pObject->m_mergeField;
}

void CVxObjExDlg::RefreshFieldList()
{
    CVxDoc* doc = Document();
    if (!m_fieldCombo.m_hWnd || !m_pObject || !doc)
        return;
    CDBMerge* merge = doc->GetMergeBinding();
    const CString path = DatabasePath(merge);
    // Rebuilds only when the allowed kinds or the database path differ from those of the last
    // collection; otherwise just the selection is renewed.
    if (m_pObject->QueryState(VxQuery::FieldTypes) != m_fieldKinds || path != m_databasePath)
        FillFieldList();
    const CString bound = GetMergeFieldName(m_pObject->m_mergeField);
    for (int i = 1; i < m_fieldCombo.GetCount(); ++i) {
        CString t;
        m_fieldCombo.GetLBText(i, t);
        if (t == bound) {
            m_fieldCombo.SetCurSel(i);
            m_pField = reinterpret_cast<CDBMergeField*>(m_fieldCombo.GetItemData(i));
            return;
        }
    }
    // No entry carries the bound name, so the combo returns to "none" and a field picked up while
    // filling is dropped.
    m_fieldCombo.SetCurSel(0);
    m_pField = nullptr;
}
