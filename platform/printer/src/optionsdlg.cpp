/*
 * Builds a modal printer options dialog in memory, with no resource template, and runs it on a
 * copy of the caller's device settings. EditPrinterOptions reads the device's papers, resolutions
 * and limits, copies the DEVMODE and hands both to the dialog by reference. OnInitDialog fills the
 * controls from them, and OnOK writes the choices into the copy together with the matching
 * dmFields bits. The copy goes back to the caller's buffer only after IDOK, so a cancelled dialog
 * leaves no trace.
 */
#include "vx/printer/optionsdlg.h"

#include "vx/print/devmode.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

#include <algorithm>

namespace {

using namespace vx::printer;

vx::DialogControl Control(const char16_t* cls, int id, const char16_t* text, short x, short y, short cx, short cy,
                          DWORD style)
{
    vx::DialogControl c;
    c.className = cls;
    c.id = id;
    c.text = text;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    c.style = style | WS_CHILD | WS_VISIBLE;
    return c;
}

vx::DialogTemplate OptionsTemplate(std::u16string_view printer)
{
    vx::DialogTemplate t;
    t.cx = 200;
    t.cy = 122;
    t.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The view need not end in a null, so it is copied into a string before c_str() is taken.
    t.caption = CString(std::u16string(printer).c_str()) + u" tulajdonságai";
    t.faceName = u"MS Shell Dlg";
    const DWORD tab = WS_TABSTOP;
    // Order matters here: a label's mnemonic moves the focus to the next control that can take it,
    // so each label stands directly before its field. The combo box heights include the dropped
    // list.
    t.controls = {
        Control(u"Static", -1, u"&Papírméret:", 7, 9, 60, 8, SS_LEFT),
        Control(u"ComboBox", IDC_PRNOPT_PAPER, u"", 70, 7, 123, 100, CBS_DROPDOWNLIST | WS_VSCROLL | tab),
        Control(u"Static", -1, u"&Felbontás:", 7, 27, 60, 8, SS_LEFT),
        Control(u"ComboBox", IDC_PRNOPT_RESOLUTION, u"", 70, 25, 123, 80, CBS_DROPDOWNLIST | WS_VSCROLL | tab),
        Control(u"Button", -1, u"Tájolás", 7, 43, 186, 26, BS_GROUPBOX),
        Control(u"Button", IDC_PRNOPT_PORTRAIT, u"&Álló", 15, 54, 70, 10, BS_AUTORADIOBUTTON | WS_GROUP | tab),
        Control(u"Button", IDC_PRNOPT_LANDSCAPE, u"F&ekvő", 100, 54, 70, 10, BS_AUTORADIOBUTTON | tab),
        Control(u"Static", -1, u"Pél&dányszám:", 7, 79, 60, 8, SS_LEFT),
        Control(u"Edit", IDC_PRNOPT_COPIES, u"", 70, 77, 40, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | tab),
        Control(u"Button", IDC_PRNOPT_COLOUR, u"&Színes", 125, 78, 68, 10, BS_AUTOCHECKBOX | tab),
        Control(u"Button", IDOK, u"OK", 88, 101, 50, 14, BS_DEFPUSHBUTTON | tab),
        Control(u"Button", IDCANCEL, u"Mégse", 143, 101, 50, 14, BS_PUSHBUTTON | tab),
    };
    return t;
}

// Equal axes give one number, so 300 by 300 reads "300 dpi" while 180 by 360 reads "180 x 360
// dpi".
CString ResolutionText(const vx::print::Resolution& r)
{
    CString s;
    if (r.x == r.y)
        s.Format(u"%d dpi", int(r.x));
    else
        s.Format(u"%d x %d dpi", int(r.x), int(r.y));
    return s;
}

class CPrinterOptionsDlg : public CDialog {
public:
    // Both references are kept, not copied, so the device info and the DEVMODE must outlive the
    // dialog.
    CPrinterOptionsDlg(const vx::print::DeviceInfo& info, DEVMODEW& dm, CWnd* owner)
        : CDialog(OptionsTemplate(info.name), owner), m_info(info), m_dm(dm)
    {
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (auto* papers = static_cast<CComboBox*>(GetDlgItem(IDC_PRNOPT_PAPER))) {
            for (const auto& p : m_info.papers) {
                const int at = papers->AddString(CString(p.name.c_str()));
                papers->SetItemData(at, p.code);
                // dmPaperSize is signed, so the cast lets a stored -25536 match paper code 40000.
                // With DM_PAPERSIZE clear nothing is selected, and OnOK then leaves the paper
                // alone.
                if ((m_dm.dmFields & DM_PAPERSIZE) && p.code == WORD(m_dm.dmPaperSize))
                    papers->SetCurSel(at);
            }
            papers->EnableWindow(!m_info.papers.empty());
        }
        if (auto* resolutions = static_cast<CComboBox*>(GetDlgItem(IDC_PRNOPT_RESOLUTION))) {
            // Without DM_YRESOLUTION the print quality counts for both axes, so 600 selects the
            // 600 by 600 entry. A negative quality such as DMRES_HIGH matches no entry and leaves
            // the list unselected.
            const short y = (m_dm.dmFields & DM_YRESOLUTION) ? m_dm.dmYResolution : m_dm.dmPrintQuality;
            for (size_t i = 0; i < m_info.resolutions.size(); ++i) {
                const auto& r = m_info.resolutions[i];
                const int at = resolutions->AddString(ResolutionText(r));
                // The item data is the index into m_info.resolutions, which OnOK uses to get back
                // both axes.
                resolutions->SetItemData(at, i);
                if (r.x == m_dm.dmPrintQuality && r.y == y)
                    resolutions->SetCurSel(at);
            }
            resolutions->EnableWindow(m_info.resolutions.size() > 1);
        }
        CheckRadioButton(IDC_PRNOPT_PORTRAIT, IDC_PRNOPT_LANDSCAPE,
                         m_dm.dmOrientation == DMORIENT_LANDSCAPE ? IDC_PRNOPT_LANDSCAPE : IDC_PRNOPT_PORTRAIT);
        if (CWnd* landscape = GetDlgItem(IDC_PRNOPT_LANDSCAPE))
            landscape->EnableWindow(m_info.landscape);
        SetDlgItemInt(IDC_PRNOPT_COPIES, UINT(std::max<short>(1, m_dm.dmCopies)), FALSE);
        if (CWnd* copies = GetDlgItem(IDC_PRNOPT_COPIES))
            copies->EnableWindow(m_info.maxCopies > 1);
        CheckDlgButton(IDC_PRNOPT_COLOUR, m_info.colour && m_dm.dmColor == DMCOLOR_COLOR ? 1 : 0);
        if (CWnd* colour = GetDlgItem(IDC_PRNOPT_COLOUR))
            colour->EnableWindow(m_info.colour);
        return TRUE;
    }

    void OnOK() override
    {
        if (auto* papers = static_cast<CComboBox*>(GetDlgItem(IDC_PRNOPT_PAPER)); papers && papers->GetCurSel() >= 0) {
            const short code = short(papers->GetItemData(papers->GetCurSel()));
            // Another paper drops the free size the old one was given.
            if (!(m_dm.dmFields & DM_PAPERSIZE) || code != m_dm.dmPaperSize) {
                m_dm.dmPaperSize = code;
                // The two size bits must go as well, because a width or length marked valid
                // overrides the paper code. Choosing the same paper again skips this and keeps a
                // custom size.
                m_dm.dmFields = (m_dm.dmFields | DM_PAPERSIZE) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
                m_dm.dmPaperWidth = m_dm.dmPaperLength = 0;
            }
        }
        if (auto* resolutions = static_cast<CComboBox*>(GetDlgItem(IDC_PRNOPT_RESOLUTION));
            resolutions && resolutions->GetCurSel() >= 0) {
            const auto& r = m_info.resolutions[size_t(resolutions->GetItemData(resolutions->GetCurSel()))];
            m_dm.dmPrintQuality = short(r.x);
            m_dm.dmYResolution = short(r.y);
            m_dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        }
        m_dm.dmOrientation = IsDlgButtonChecked(IDC_PRNOPT_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        m_dm.dmFields |= DM_ORIENTATION;
        BOOL number = FALSE;
        const UINT copies = GetDlgItemInt(IDC_PRNOPT_COPIES, &number, FALSE);
        if (number) {
            // Capping at 0x7FFF first keeps the conversions to int and short in range. With a
            // maximum of 99, an entry of 40000 becomes 32767 and then 99, and 0 becomes 1. A blank
            // field fails the number test and keeps the old count.
            m_dm.dmCopies = short(std::clamp<int>(int(std::min<UINT>(copies, 0x7FFF)), 1, std::max(1, m_info.maxCopies)));
            m_dm.dmFields |= DM_COPIES;
        }
        // On a device without colour, dmColor and its field bit keep the values they came with.
        if (m_info.colour) {
            m_dm.dmColor = IsDlgButtonChecked(IDC_PRNOPT_COLOUR) ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
            m_dm.dmFields |= DM_COLOR;
        }
        EndDialog(IDOK);
    }

private:
    const vx::print::DeviceInfo& m_info;
    DEVMODEW& m_dm;
};

} // namespace

namespace vx::printer {

int EditPrinterOptions(CWnd* owner, std::u16string_view printer, vx::print::DevModeBuffer& settings)
{
    vx::print::DeviceInfo info;
    // Empty settings also give -1, and they are tested before Get() is dereferenced below.
    if (settings.Empty() || !vx::print::ReadDeviceInfo(printer, info))
        return -1;
    // Only the fixed DEVMODEW structure is copied out and back, so driver data stored behind it in
    // the buffer is not touched.
    DEVMODEW edited = *settings.Get();
    CPrinterOptionsDlg dialog(info, edited, owner);
    if (dialog.DoModal() != IDOK)
        return IDCANCEL;
    *settings.Get() = edited;
    return IDOK;
}

} // namespace vx::printer
