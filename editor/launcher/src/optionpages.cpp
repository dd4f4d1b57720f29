#include "vx/launcher/optionpages.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/unitconv.h"
#include "vx/objects/datetimedraw.h"
#include "vx/launcher/userprofile.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vx::launcher {

namespace {

constexpr LPCWSTR kLayout = u"Layout Settings";

// The start-action rows' values, in the order of string 1020.
constexpr int kStartActionRows[] = {0, 1, 4, 5, 2};
constexpr int kStartOpensStyle = 2;

// "Layout Settings"/"TemplatePath", read when the general page is made.
CString StoredTemplatePath()
{
    return CString(vx::CurrentProfile().GetProfileStringW(kLayout, u"TemplatePath", u""));
}

CString FileTitle(const CString& path)
{
    CString name = path.Mid(std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\')) + 1);
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

CUnitConv PointConv()
{
    CUnitConv conv;
    conv.Set(VX_UNIT_POINT, 720);
    return conv;
}

// Entries of a "|"-separated string.
std::vector<CString> Split(const CString& list)
{
    std::vector<CString> out;
    int start = 0;
    for (;;) {
        const int bar = list.Find(u'|', start);
        out.push_back(bar < 0 ? list.Mid(start) : list.Mid(start, bar - start));
        if (bar < 0)
            return out;
        start = bar + 1;
    }
}

} // namespace

int ParseClampedPoints(LPCTSTR text, int current, int low, int high)
{
    return std::clamp(PointConv().Parse(text, current), low, high);
}

CString FormatPoints(int tenths) { return PointConv().Format(tenths, TRUE, TRUE); }

DWORD RegStackerFromRows(const std::array<bool, 3>& checked)
{
    DWORD value = 0;
    for (int i = 0; i < 3; ++i)
        if (checked[std::size_t(i)])
            value |= DWORD(1) << i;
    return value;
}

FormatOrder ParseImportFormatOrder(const CString& text)
{
    FormatOrder order{1, 2, 3, 4, 5, 6, 7, 0};
    const std::string s = vx::ToUtf8(text.View());
    FormatOrder read{};
    int count = 0;
    const char* p = s.c_str();
    while (count < 7 && *p) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p)
            break;
        read[std::size_t(count++)] = int(v);
        p = *end == ',' ? end + 1 : end;
    }
    if (count == 0 || read[0] == 0)
        return order;
    read[7] = 0;
    return read;
}

CString FormatImportFormatOrder(const FormatOrder& order)
{
    CString text;
    for (int i = 0; i < 7; ++i) {
        CString one;
        one.Format(u"%d,", order[std::size_t(i)]);
        text += one;
    }
    return text;
}

void InstallOptionPages()
{
    vx::OptionPageTable() = {RUNTIME_CLASS(COptionGeneral), RUNTIME_CLASS(COptionEdit), RUNTIME_CLASS(COptionView),
                             RUNTIME_CLASS(COptionImport), RUNTIME_CLASS(COptionDatabase), RUNTIME_CLASS(COptionAddin), RUNTIME_CLASS(COptionPath), RUNTIME_CLASS(COptionPrint)};
}

// ---- base ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVxOptionPage, COptionPage)

BOOL CVxOptionPage::OnInitDialog()
{
    const BOOL result = COptionPage::OnInitDialog();
    m_bChanged = TRUE; // shown: its values count after OK
    return result;
}

void CVxOptionPage::ApplyToProfile(CUserProfile& profile) { Apply(profile); }

void CVxOptionPage::FillCombo(int id, UINT stringId)
{
    CWnd* combo = GetDlgItem(id);
    if (!combo)
        return;
    combo->SendMessage(CB_RESETCONTENT);
    for (const CString& item : Split(vx::LoadStringOrEmpty(stringId)))
        combo->SendMessage(CB_ADDSTRING, 0, LPARAM(item.GetString()));
}

void CVxOptionPage::Enable(int id, BOOL on)
{
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(on);
}

// ---- general ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionGeneral, CVxOptionPage)

BEGIN_MESSAGE_MAP(COptionGeneral, CVxOptionPage)
    ON_CBN_SELCHANGE(1020, OnStartActionChanged)
END_MESSAGE_MAP()

void COptionGeneral::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    m_startAction = Setting(kStartAction);
    m_newSize = Setting(kNewSize);
    m_checkLatest = Setting(kCheckLatestFile);
    m_unit = GetDisplayUnit(TRUE);
    m_maxMRU = UINT(Setting(kMaxMRU));
    m_extraProperty = Setting(kExtraProperty);
    m_templatePath = StoredTemplatePath();
}

BOOL COptionGeneral::OnInitDialog()
{
    FillCombo(1020, 1020);
    if (CWnd* combo = GetDlgItem(1020))
        for (int row = 0; row < 5; ++row)
            combo->SendMessage(CB_SETITEMDATA, WPARAM(row), LPARAM(kStartActionRows[row]));
    FillCombo(1024, 1024);
    FillCombo(1026, 1026);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(1028)))
        spin->SetRange32(0, 16);
    const BOOL result = CVxOptionPage::OnInitDialog();
    if (CWnd* combo = GetDlgItem(1020)) {
        const int row = int(std::find(std::begin(kStartActionRows), std::end(kStartActionRows), m_startAction) -
                            std::begin(kStartActionRows));
        combo->SendMessage(CB_SETCURSEL, WPARAM(row < 5 ? row : 0));
    }
    SetDlgItemText(1022, m_templatePath.IsEmpty() ? CString() : FileTitle(m_templatePath));
    const bool style = m_startAction == kStartOpensStyle;
    for (int id : {1021, 1022, 1023})
        Enable(id, style);
    return result;
}

void COptionGeneral::OnStartActionChanged()
{
    CWnd* combo = GetDlgItem(1020);
    const int row = combo ? int(combo->SendMessage(CB_GETCURSEL)) : -1;
    const bool style = row >= 0 && row < 5 && kStartActionRows[row] == kStartOpensStyle;
    for (int id : {1021, 1022, 1023})
        Enable(id, style);
    if (!style) {
        m_templatePath.Empty();
        SetDlgItemText(1022, CString());
    }
}

void COptionGeneral::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate) {
        CWnd* combo = GetDlgItem(1020);
        const int row = combo ? int(combo->SendMessage(CB_GETCURSEL)) : -1;
        if (row >= 0 && row < 5)
            m_startAction = kStartActionRows[row];
        if (m_startAction != kStartOpensStyle)
            m_templatePath.Empty();
    }
    DDX_CBIndex(pDX, 1024, m_newSize);
    if (!UpdateAddress().IsEmpty())
        DDX_Check(pDX, 1025, m_checkLatest);
    DDX_CBIndex(pDX, 1026, m_unit);
    DDX_Text(pDX, 1027, m_maxMRU);
    DDV_MinMaxUInt(pDX, m_maxMRU, 0, 16);
    DDX_Check(pDX, 1030, m_extraProperty);
}

void COptionGeneral::Apply(CUserProfile& profile)
{
    profile.m_settings[kStartAction] = DWORD(m_startAction);
    profile.m_settings[kNewSize] = DWORD(m_newSize);
    profile.m_settings[kCheckLatestFile] = DWORD(m_checkLatest);
    profile.m_settings[kMaxMRU] = DWORD(m_maxMRU);
    profile.m_settings[kExtraProperty] = DWORD(m_extraProperty);
    SetDisplayUnit(m_unit);
    vx::CurrentProfile().WriteProfileStringW(kLayout, u"TemplatePath", m_templatePath);
}

// ---- editing ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionEdit, CVxOptionPage)

BEGIN_MESSAGE_MAP(COptionEdit, CVxOptionPage)
    ON_BN_CLICKED(1048, OnGridClicked)
    ON_EN_KILLFOCUS(1050, OnGridWidthKillFocus)
END_MESSAGE_MAP()

void COptionEdit::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    m_newStartsText = Setting(kEditTextNew);
    m_clickStartsText = Setting(kEditTextClick);
    m_autoResize = Setting(kAutoResize);
    m_grid = Setting(kGrid);
    m_gridWidth = Setting(kGridWidth);
}

BOOL COptionEdit::OnInitDialog()
{
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(1051)))
        spin->SetRange32(kGridWidthMin, kGridWidthMax);
    const BOOL result = CVxOptionPage::OnInitDialog();
    SetDlgItemText(1050, FormatPoints(m_gridWidth));
    OnGridClicked();
    return result;
}

void COptionEdit::OnGridClicked()
{
    const BOOL on = IsDlgButtonChecked(1048) == BST_CHECKED;
    for (int id : {1049, 1050, 1051})
        Enable(id, on);
}

void COptionEdit::OnGridWidthKillFocus()
{
    CString text;
    GetDlgItemText(1050, text);
    if (text == FormatPoints(m_gridWidth))
        return;
    m_gridWidth = ParseClampedPoints(text, m_gridWidth);
    SetDlgItemText(1050, FormatPoints(m_gridWidth));
}

void COptionEdit::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1040, m_newStartsText);
    DDX_Check(pDX, 1041, m_clickStartsText);
    DDX_Check(pDX, 1047, m_autoResize);
    DDX_Check(pDX, 1048, m_grid);
    // A width typed and never left is taken as if the edit lost the focus.
    if (pDX->m_bSaveAndValidate)
        OnGridWidthKillFocus();
}

void COptionEdit::Apply(CUserProfile& profile)
{
    profile.m_settings[kEditTextNew] = DWORD(m_newStartsText);
    profile.m_settings[kEditTextClick] = DWORD(m_clickStartsText);
    profile.m_settings[kAutoResize] = DWORD(m_autoResize);
    profile.m_settings[kGrid] = DWORD(m_grid);
    profile.m_settings[kGridWidth] = DWORD(m_gridWidth);
}

// ---- display ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionView, CVxOptionPage)

void COptionView::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    const DWORD flags = DWORD(Setting(kDrawObject));
    m_areaBorder = (flags & 0x1) != 0;
    m_attributeIcon = (flags & 0x2) != 0;
    m_oleBorder = (flags & 0x4) != 0;
}

void COptionView::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1060, m_areaBorder);
    DDX_Check(pDX, 1061, m_attributeIcon);
    DDX_Check(pDX, 1062, m_oleBorder);
}

void COptionView::Apply(CUserProfile& profile)
{
    const DWORD old = profile.m_settings[kDrawObject];
    // The attribute icon and the merge icon go together.
    const DWORD flags = (old & ~DWORD(0xF)) | (m_areaBorder ? 0x1 : 0) | (m_attributeIcon ? 0xA : 0) |
                        (m_oleBorder ? 0x4 : 0);
    profile.m_settings[kDrawObject] = flags;
    if (flags != old)
        m_bRebuildDisplay = TRUE;
}

// ---- import ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionImport, CVxOptionPage)

void COptionImport::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    m_imageSize = Setting(kImageSize);
    m_unsupportedImage = Setting(kUnsupportedImage);
    m_insertPos = Setting(kInsertPos);
}

BOOL COptionImport::OnInitDialog()
{
    FillCombo(1085, 1085);
    FillCombo(1086, 1086);
    FillCombo(1087, 1087);
    // Only "top left" and "append" are offered.
    if (CWnd* combo = GetDlgItem(1087)) {
        combo->SendMessage(CB_DELETESTRING, 3);
        combo->SendMessage(CB_DELETESTRING, 2);
    }
    m_order = ParseImportFormatOrder(CString(vx::CurrentProfile().GetProfileStringW(kLayout, u"FormatOrder", u"")));
    return CVxOptionPage::OnInitDialog();
}

void COptionImport::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_CBIndex(pDX, 1085, m_imageSize);
    DDX_CBIndex(pDX, 1086, m_unsupportedImage);
    DDX_CBIndex(pDX, 1087, m_insertPos);
}

void COptionImport::Apply(CUserProfile& profile)
{
    profile.m_settings[kImageSize] = DWORD(m_imageSize);
    profile.m_settings[kUnsupportedImage] = DWORD(m_unsupportedImage);
    profile.m_settings[kInsertPos] = DWORD(m_insertPos);
    vx::CurrentProfile().WriteProfileStringW(kLayout, u"FormatOrder", FormatImportFormatOrder(m_order));
}

// ---- database --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionDatabase, CVxOptionPage)

void COptionDatabase::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    const DWORD format = DWORD(Setting(kDBFormat));
    m_fieldNames = (Setting(kDrawObject) & 0x10) ? 0 : 1;
    m_dateFormat = int(format & 0xFF);
    m_timeFormat = int((format >> 8) & 0xFF);
    m_yesNoFormat = int((format >> 16) & 0xFF);
    m_thousands = ((format >> 24) & 0xFF) > 0;
}

BOOL COptionDatabase::OnInitDialog()
{
    if (CWnd* combo = GetDlgItem(1104)) {
        CString pairs = vx::LoadStringOrEmpty(11716);
        pairs.Replace(u'\n', u'|');
        combo->SendMessage(CB_RESETCONTENT);
        for (const CString& item : Split(pairs))
            combo->SendMessage(CB_ADDSTRING, 0, LPARAM(item.GetString()));
    }
    for (int id : {1102, 1103}) {
        CUIntArray ids;
        GetDateTimeFormatIds(id == 1102 ? 0 : 1, ids);
        if (CWnd* combo = GetDlgItem(id)) {
            combo->SendMessage(CB_RESETCONTENT);
            for (INT_PTR i = 0; i < ids.GetSize(); ++i)
                combo->SendMessage(CB_ADDSTRING, 0, LPARAM(GetDateTimeFormatCaption(ids[i]).GetString()));
        }
    }
    return CVxOptionPage::OnInitDialog();
}

void COptionDatabase::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Radio(pDX, 1100, m_fieldNames);
    DDX_CBIndex(pDX, 1102, m_dateFormat);
    DDX_CBIndex(pDX, 1103, m_timeFormat);
    DDX_CBIndex(pDX, 1104, m_yesNoFormat);
    DDX_Check(pDX, 1105, m_thousands);
}

void COptionDatabase::Apply(CUserProfile& profile)
{
    DWORD& flags = profile.m_settings[kDrawObject];
    flags = m_fieldNames ? (flags & ~DWORD(0x10)) : (flags | 0x10);
    profile.m_settings[kDBFormat] = DWORD(m_dateFormat & 0xFF) | DWORD(m_timeFormat & 0xFF) << 8 |
                                    DWORD(m_yesNoFormat & 0xFF) << 16 | DWORD(m_thousands ? 1 : 0) << 24;
}

// ---- label list ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionAddin, CVxOptionPage)

void COptionAddin::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    m_hasUpdateAddress = !UpdateAddress().IsEmpty();
    m_addinRegist = Setting(kAddinRegist);
    m_listHeight = UINT(Setting(kLabelListHeight));
    m_autoWidth = Setting(kLabelListAutoWidth);
}

BOOL COptionAddin::OnInitDialog()
{
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(1192)))
        spin->SetRange32(1, 20);
    return CVxOptionPage::OnInitDialog();
}

void COptionAddin::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    if (m_hasUpdateAddress)
        DDX_Check(pDX, 1190, m_addinRegist);
    DDX_Text(pDX, 1191, m_listHeight);
    DDV_MinMaxUInt(pDX, m_listHeight, 1, 20);
    DDX_Check(pDX, 1193, m_autoWidth);
}

void COptionAddin::Apply(CUserProfile& profile)
{
    profile.m_settings[kAddinRegist] = DWORD(m_addinRegist);
    profile.m_settings[kLabelListHeight] = DWORD(m_listHeight);
    profile.m_settings[kLabelListAutoWidth] = DWORD(m_autoWidth);
    // The label list uses these at once, before the sheet hands the copy back.
    CUserProfile& app = vx::AppUserProfile();
    app.m_settings[kLabelListAutoWidth] = DWORD(m_autoWidth);
    app.m_settings[kLabelListHeight] = DWORD(m_listHeight);
    app.m_settings[kAddinRegistCode] = profile.m_settings[kAddinRegistCode];
}

// ---- paths -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionPath, CVxOptionPage)

void COptionPath::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    m_url = GetDefaultUrlSetting();
}

CString COptionPath::RowText(int kind, const CString& folder) const
{
    CString row;
    row.Format(u"%s \t%s", GetPathKindDisplayName(kind).GetString(), folder.GetString());
    return row;
}

BOOL COptionPath::OnInitDialog()
{
    const BOOL result = CVxOptionPage::OnInitDialog();
    if (CWnd* list = GetDlgItem(1120)) {
        list->SendMessage(LB_RESETCONTENT);
        for (int kind = 0; kind < 6; ++kind) {
            const CString folder = GetKnownFolder(kind, m_hasPrinter ? &m_printer : nullptr);
            const int row = int(list->SendMessage(LB_ADDSTRING, 0, LPARAM(RowText(kind, folder).GetString())));
            list->SendMessage(LB_SETITEMDATA, WPARAM(row), LPARAM(kind));
        }
        list->SendMessage(LB_SETCURSEL, 0);
    }
    return result;
}

void COptionPath::SetFolder(int kind, const CString& folder)
{
    if (kind < 0 || kind >= 6)
        return;
    m_folders[std::size_t(kind)] = folder;
    if (CWnd* list = GetDlgItem(1120)) {
        list->SendMessage(LB_DELETESTRING, WPARAM(kind));
        list->SendMessage(LB_INSERTSTRING, WPARAM(kind), LPARAM(RowText(kind, folder).GetString()));
        list->SendMessage(LB_SETITEMDATA, WPARAM(kind), LPARAM(kind));
        list->SendMessage(LB_SETCURSEL, WPARAM(kind));
    }
}

void COptionPath::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Text(pDX, 1123, m_url);
}

void COptionPath::Apply(CUserProfile&)
{
    for (int kind = 0; kind < 6; ++kind)
        if (!m_folders[std::size_t(kind)].IsEmpty())
            SetKnownFolder(kind, m_folders[std::size_t(kind)], m_hasPrinter ? &m_printer : nullptr);
    SetDefaultUrlSetting(m_url);
}

// ---- printing --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COptionPrint, CVxOptionPage)

BEGIN_MESSAGE_MAP(COptionPrint, CVxOptionPage)
    ON_BN_CLICKED(1141, OnDirectClicked)
    ON_BN_CLICKED(1148, OnReset)
END_MESSAGE_MAP()

namespace {
// The direct-output setting carries this bit once the user has chosen.
constexpr DWORD kDirectChosen = 0x10000000;
} // namespace

void COptionPrint::SetProfile(CUserProfile* profile)
{
    CVxOptionPage::SetProfile(profile);
    const VxSheetProfile& sheet = SheetProfile();
    m_xBand = UINT(sheet.xBand);
    m_yBand = UINT(sheet.yBand);
    m_direct = (sheet.directPrint & ~kDirectChosen) != 0;
}

BOOL COptionPrint::OnInitDialog()
{
    for (int id : {1144, 1147})
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(id)))
            spin->SetRange32(128, 4096);
    const BOOL result = CVxOptionPage::OnInitDialog();
    // The print-length correction belongs to tape media, which this page does not know here.
    for (int id : {1149, 1150, 1151})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    OnDirectClicked();
    return result;
}

void COptionPrint::OnDirectClicked()
{
    const BOOL bands = IsDlgButtonChecked(1141) != BST_CHECKED;
    for (int id = 1142; id <= 1147; ++id)
        Enable(id, bands);
}

void COptionPrint::OnReset()
{
    m_xBand = 1024;
    m_yBand = 512;
    m_direct = 0;
    UpdateData(FALSE);
    OnDirectClicked();
}

void COptionPrint::DoDataExchange(CDataExchange* pDX)
{
    CVxOptionPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1141, m_direct);
    DDX_Text(pDX, 1143, m_xBand);
    DDV_MinMaxUInt(pDX, m_xBand, 128, 4096);
    DDX_Text(pDX, 1146, m_yBand);
    DDV_MinMaxUInt(pDX, m_yBand, 128, 4096);
}

void COptionPrint::Apply(CUserProfile&)
{
    VxSheetProfile& sheet = SheetProfile();
    const bool wasDirect = (sheet.directPrint & ~kDirectChosen) != 0;
    if (wasDirect != (m_direct != 0))
        sheet.directPrint = (m_direct ? 1u : 0u) | kDirectChosen;
    sheet.xBand = int(m_xBand);
    sheet.yBand = int(m_yBand);
}

} // namespace vx::launcher
