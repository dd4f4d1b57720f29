/*
 * Runs the print dialogs: a shared base reads the active page's sheet and printer, and two derived
 * dialogs add the controls for labels and for stamps. The free functions turn printer mode bits
 * into choices on screen and choices back into bits, without touching a window. On opening, the
 * flags are fetched first and FillControls then shows them; OnOK lets StoreToContext check and
 * write the print context before the flags go to the printer. Reading the label controls can
 * already change the sheet's resolution, so OnCancel puts back the flags and the resolution saved
 * at opening.
 */
#include "vx/view/printdlg.h"

#include "vx/base/profile.h"
#include "vx/document/printrun.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/view/printsetup.h"
#include "vx/view/vxview.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CPrintDlg, CDialogHelp)
IMPLEMENT_DYNAMIC(CPrintDlgLabel, CPrintDlg)
IMPLEMENT_DYNAMIC(CPrintDlgStamp, CPrintDlg)

namespace {

constexpr int kPrinterName = 5141;
constexpr int kPort = 5142;
constexpr int kOutput = 5143;
constexpr int kOptions = 5144;
constexpr int kProperties = 5146;
// The hint beside the options list is made at run time.
constexpr int kOptionHint = 5139;
constexpr int kCopiesGroup = 5147;
constexpr int kCopies = 5148;
constexpr int kCopiesSpin = 5149;
constexpr int kNumberingGroup = 5150;
constexpr int kNumbering = 5151;
constexpr int kCounter = 5152;
constexpr int kCounterSpin = 5153;
constexpr int kRestore = 5154;
constexpr int kRestart = 5155;
constexpr int kPiecesGroup = 5156;
constexpr int kPieceFrom = 5157;
constexpr int kPieceTo = 5158;
constexpr int kRangeGroup = 5159;
// The range buttons need consecutive ids, because the choice is stored as an offset from the
// first: 5162 is choice 2. OnInitDialog and ContextFromControls both rely on it.
constexpr int kRangeFirst = 5160;
constexpr int kRangeLast = 5163;
constexpr int kRecordFrom = 5164;
constexpr int kRecordTo = 5165;
constexpr int kPagesGroup = 5200;
constexpr int kActivePage = 5201;
constexpr int kAllPages = 5202;
constexpr int kNoCutBetweenPages = 5203;
constexpr int kPreview = 5354;
// CheckRadioButton and the loop in StoreToContext run from kStampId to kStampTest, so these three
// ids must stay adjacent and in this order.
constexpr int kStampId = 5191;
constexpr int kStampStamp = 5192;
constexpr int kStampTest = 5193;
constexpr int kDocType = 5199;
constexpr int kRemember = 5204;

// Bits 1, 2, 0x200, 0x400 and 0x4000000, the options a selected kSpecialTape row locks.
// kAllCutFlags is this set plus 0x80000 and masks the key of the picture tables.
constexpr DWORD kCutFlags = 0x4000603;
constexpr DWORD kAllCutFlags = 0x4080603;
constexpr DWORD kSpecialTape = 0x80000;

const char16_t* kPrintSection = u"Settings\\Print";
// Output choices, tried in order.
constexpr VxOutputRow kOutputRows[] = {
    {0, 5402, 0}, {8, 5401, 5402}, {0x40, 5405, 5402}, {0x100, 5403, 0}, {0x80, 5406, 5407}};

// Picture tables: (combination, picture) pairs ended by -1.
constexpr int T1[] = {0, 8, 1, 2, -1};
constexpr int T2[] = {0, 8, 2, 13, -1};
constexpr int T3[] = {0, 8, 1, 2, 512, 10, 513, 9, -1};
constexpr int T4[] = {0, 8, 1, 2, 512, 9, 513, 9, -1};
constexpr int T5[] = {0, 8, 2, 12, -1};
constexpr int T6[] = {0, 4, 1, 2, 512, 3, 513, 1, 1024, 8, 1025, 6, 1536, 7, 1537, 5, -1};
constexpr int T7[] = {0, 4, 1, 2, 512, 3, 513, 9, 1024, 8, 1025, 6, 1536, 7, 1537, 11, -1};
constexpr int T8[] = {0, 4, 1, 2, 1024, 8, 1025, 6, -1};
constexpr int T9[] = {0, 13, -1};
constexpr int T10[] = {0, 4, 2, 14, 1024, 8, 1026, 12, -1};
constexpr int T11[] = {0, 15, 1, 16, -1};
constexpr int T12[] = {0, 15, 1, 16, 0x4000000, 17, 0x4000001, 16, -1};
constexpr int T13[] = {0, 19, 1, 18, -1};
constexpr int T14[] = {0, 20, -1};
constexpr int T15[] = {0, 4, 1, 2, 1024, 8, 1025, 6, 0x80000, 21, -1};
constexpr int T16[] = {0, 4, 1, 2, 512, 3, 513, 9, 1024, 8, 1025, 6, 1536, 7, 1537, 11, 0x80000, 21, -1};
constexpr int T17[] = {0, 15, -1};
const int* const kTables[] = {T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13, T14, T15, T16, T17};

// GetDlgItemInt returns 0 for an empty or unreadable field, which could pass for a typed 0; the ok
// flag tells them apart and lets the fallback in.
int Field(CDialog* dlg, int id, int fallback)
{
    BOOL ok = FALSE;
    const UINT v = dlg->GetDlgItemInt(id, &ok, FALSE);
    return ok ? int(v) : fallback;
}

// Visibility and the enabled state change together, since a control that is hidden but still
// enabled can answer its keyboard mnemonic.
void Show(CWnd* dlg, int id, BOOL on)
{
    if (CWnd* w = dlg->GetDlgItem(id)) {
        w->ShowWindow(on ? SW_SHOW : SW_HIDE);
        w->EnableWindow(on);
    }
}

} // namespace

namespace vx {

// Takes the first row of kOutputRows whose flag the printer offers, so the table order is the
// priority: with 0x48 available, row 8 wins over row 0x40 and gives 5401 and 5402. The resolution
// entries follow. The row pointer leads into the static table and stays valid after the return.
VxOutputChoices OutputChoices(DWORD available, size_t resolutionCount, BOOL highSpeed, DWORD printerId, BOOL tape)
{
    VxOutputChoices out;
    for (const auto& row : kOutputRows) {
        if (available & row.flag) {
            out.row = &row;
            break;
        }
    }
    if (out.row) {
        out.items.push_back(out.row->whenSet);
        if (out.row->whenClear)
            out.items.push_back(out.row->whenClear);
    } else {
        out.items.push_back(VX_IDS_OUTPUT_STANDARD);
    }
    if (resolutionCount > 1) {
        // With two entries a high-speed printer has only its standard and its fast resolution.
        if (!(highSpeed && resolutionCount == 2))
            out.items.push_back(VX_IDS_OUTPUT_HIGH);
        if (highSpeed)
            out.items.push_back(VX_IDS_OUTPUT_HIGH_SPEED);
    }
    // The low byte of the id is a character code. Just the text of the high entry depends on it;
    // the item itself remains VX_IDS_OUTPUT_HIGH, so the selection functions need no second case.
    const char series = char(printerId & 0xFF);
    out.highText = (tape && series != '0' && series != '4' && series != '5') ? VX_IDS_OUTPUT_HIGH_HG : VX_IDS_OUTPUT_HIGH;
    return out;
}

// Finds the entry to preselect. A match with the current resolution beats the mode flags, and the
// front of the list is tested before the back. For choices made by OutputChoices the result is one
// of its items, so the combo finds a row for it.
UINT OutputSelection(const VxOutputChoices& choices, DWORD flags, CSize current,
                     const std::vector<vx::print::Resolution>& resolutions)
{
    auto offered = [&](UINT item) {
        return std::find(choices.items.begin(), choices.items.end(), item) != choices.items.end();
    };
    auto same = [&](const vx::print::Resolution& r) { return r.x == current.cx && r.y == current.cy; };
    if (!resolutions.empty()) {
        if (offered(VX_IDS_OUTPUT_HIGH_SPEED) && same(resolutions.front()))
            return VX_IDS_OUTPUT_HIGH_SPEED;
        if (offered(VX_IDS_OUTPUT_HIGH) && same(resolutions.back()))
            return VX_IDS_OUTPUT_HIGH;
    }
    const VxOutputRow* row = choices.row;
    if (!row)
        return VX_IDS_OUTPUT_STANDARD;
    // A row without a second text has one entry, chosen whatever the flag says: {0x100, 5403, 0}
    // gives 5403 with the bit set or clear.
    return ((flags & row->flag) || row->whenClear == 0) ? row->whenSet : row->whenClear;
}

// Changes just the output bits the printer offers and leaves the other flags alone. With 8
// available, 5401 sets bit 8 and 5402 clears it; an entry that belongs to no row clears the
// offered bits too.
DWORD ApplyOutputSelection(DWORD flags, DWORD available, UINT selected)
{
    for (const auto& row : kOutputRows)
        if (available & row.flag)
            flags = selected == row.whenSet ? (flags | row.flag) : (flags & ~row.flag);
    return flags;
}

// Relies on the order of the resolution list. With highSpeed, three entries mean fast, standard,
// high; without it the front is standard and the back is high. An empty list returns FALSE and
// leaves out as it was.
BOOL ResolutionForOutputItem(UINT item, const std::vector<vx::print::Resolution>& res, BOOL highSpeed,
                             vx::print::Resolution& out)
{
    if (res.empty())
        return FALSE;
    if (item == VX_IDS_OUTPUT_HIGH)
        out = res.back();
    else if (highSpeed && item == VX_IDS_OUTPUT_HIGH_SPEED)
        out = res.front();
    else if (highSpeed)
        out = res.size() > 1 ? res[1] : res.front();
    else
        out = res.front();
    return TRUE;
}

// Builds the option rows in the table's order, which is the order they are added to the list box.
// The row with flag 0 stands for direct printing, which has no mode bit; a negative directPrint
// leaves it out.
std::vector<VxPrintOption> PrintOptionRows(DWORD available, BOOL option20, int directPrint)
{
    static const VxPrintOption rows[] = {{1, 5410},     {2, 5412},      {0x200, 5413},   {0x4000000, 5416}, {0x400, 5414},
                                         {kSpecialTape, 5419}, {4, 5411}, {0x10000, 5417}, {0, 5415}};
    if (option20) {
        // Bit 0x200 must be read before the next line removes it. With option20, 0x607 becomes 7
        // and the rows 1, 2 and 4 remain; 0x407 has no 0x200, loses the whole cut set and keeps
        // just row 4.
        const bool halfCut = (available & 0x200) != 0;
        available &= ~DWORD(0x200 | 0x400);
        if (!halfCut)
            available &= ~kAllCutFlags;
    }
    std::vector<VxPrintOption> out;
    for (const auto& row : rows) {
        if (row.flag == 0 ? directPrint >= 0 : (available & row.flag) != 0)
            out.push_back(row);
    }
    return out;
}

// The id carries two characters: series in the low byte, model in the next. 0x4F30 is series '0',
// model 'O', which gives table 11 on tape and table 8 otherwise through the default case. The
// table number is one-based; 0 means no pictures and returns null, while tableNumber still
// receives the 0.
const int* GetOutputPictureTable(DWORD printerId, BOOL tapeMedia, BOOL option20, int* tableNumber)
{
    const char series = char(printerId & 0xFF), model = char((printerId >> 8) & 0xFF);
    int t = 0;
    if (tapeMedia && ((series == '0' && model >= 'O' && model <= 'S') || series == '4'))
        t = (model == 'O' || model == 'R') ? 11 : 12;
    else if (tapeMedia && series == '5')
        t = 12;
    else if (tapeMedia && series == '7')
        t = 17;
    else {
        switch (model) {
        case '0': case '7': case '8': case '9': case 'D': case 'H': case 'K': t = 1; break;
        case '1': t = option20 ? 13 : 7; break;
        case '2': t = 2; break;
        case '4': case 'L': case 'M': case 'X': t = 9; break;
        case '5': t = 10; break;
        case '6': t = 3; break;
        case 'A': t = 0; break;
        case 'C': t = 4; break;
        case 'E': case 'Y': t = 5; break;
        case 'F': case 'I': t = 6; break;
        case 'J': t = 7; break;
        case 'N': t = 8; break;
        case 'Z': case 'c': t = option20 ? 14 : 15; break;
        case 'a': case 'b': t = option20 ? 13 : 16; break;
        default: t = model > 'N' ? 8 : 1; break;
        }
    }
    if (tableNumber)
        *tableNumber = t;
    return t ? kTables[t - 1] : nullptr;
}

// Looks the checked cut options up as one exact combination. In T3, 0x205 loses bit 4 to the mask,
// becomes 513 and yields picture 9. A combination without a pair, or a null table, yields 0.
int FindOutputPicture(const int* table, DWORD checked)
{
    if (!table)
        return 0;
    // The special tape row overrides the other cut options, so their bits are dropped: 0x80201
    // becomes 0x80000, which T15 maps to picture 21.
    if (checked & kSpecialTape)
        checked &= ~kCutFlags;
    const int key = int(checked & kAllCutFlags);
    for (int i = 0; table[i] != -1; i += 2)
        if (table[i] == key)
            return table[i + 1];
    return 0;
}

// Multiplies copies, records, steps and pieces in 64 bits, so large jobs do not overflow before
// the limit test in StoreToContext: 3 copies of 2000 records with one step and one piece are 6000.
// A copy count below 1 counts as 1.
LONGLONG CountLabels(CVxDoc* doc, const CPrintContext& context, BOOL allPages)
{
    CLayoutPage* active = doc ? doc->GetActivePage() : nullptr;
    if (!active)
        return 0;
    const int copies = std::max(1, context.m_nCopies);
    auto one = [&](CLayoutPage* page) {
        int records = 1, steps = 1, pieces = 1;
        context.GetPrintCounts(page, records, steps, pieces);
        return LONGLONG(copies) * records * steps * pieces;
    };
    if (!allPages)
        return one(active);
    LONGLONG total = 0;
    CLayoutPageList* pages = doc->GetPageList();
    const CString name = active->m_sheet.GetPrinterName();
    for (int i = 0; i < pages->GetCount(); ++i) {
        CLayoutPage* page = pages->GetAt(i);
        // Pages for another printer or another format are left out, by the same test CountPages
        // uses for m_samePrinterPages.
        if (page->m_sheet.GetPrinterName() == name && page->m_sheet.m_format == active->m_sheet.m_format)
            total += one(page);
    }
    return total;
}

// Clears the whole 0xF000 group before setting one type, so two types cannot remain together:
// 0x8001 as a stamp of type 2 becomes 0x2081. A type outside 0 to 3 leaves the group empty.
DWORD StampPrintModeFlags(DWORD flags, BOOL stamp, int documentType)
{
    static constexpr DWORD types[4] = {0x8000, 0x1000, 0x2000, 0x4000};
    flags = stamp ? (flags | 0x80) : (flags & ~DWORD(0x80));
    flags &= ~DWORD(0xF000);
    if (documentType >= 0 && documentType < 4)
        flags |= types[documentType];
    return flags;
}

} // namespace vx

// ---- the common part ------------------------------------------------------------------------

CPrintDlg::CPrintDlg(UINT nIDTemplate, CVxDoc* doc, const CPrintContext& context, CWnd* parent)
    : CDialogHelp(nIDTemplate, parent), m_doc(doc), m_context(context)
{
    CountPages();
}

// Gathers the counts that later decide which groups the label dialog shows. Without an active page
// it returns early, and OnInitDialog then skips filling the controls. m_sheet points into the
// document's page, so the dialog does not own it.
void CPrintDlg::CountPages()
{
    CLayoutPage* active = m_doc ? m_doc->GetActivePage() : nullptr;
    if (!active)
        return;
    m_sheet = &active->m_sheet;
    m_printer = m_sheet->GetPrinter();
    CLayoutPageList* pages = m_doc->GetPageList();
    m_pageCount = pages->GetCount();
    m_samePrinterPages = 0;
    m_maxNumbered = m_maxBound = 0;
    for (int i = 0; i < m_pageCount; ++i) {
        CLayoutPage* page = pages->GetAt(i);
        if (page->m_sheet.GetPrinterName() == m_sheet->GetPrinterName() && page->m_sheet.m_format == m_sheet->m_format)
            ++m_samePrinterPages;
        // The maxima run over the whole list, including pages for other printers, while m_bound,
        // m_numbered and m_pieces below describe the active page alone.
        int bound = 0, numbered = 0, labels = 1;
        page->GetPrintCounts(bound, numbered, labels);
        m_maxNumbered = std::max(m_maxNumbered, numbered);
        m_maxBound = std::max(m_maxBound, bound);
    }
    int labels = 1;
    active->GetPrintCounts(m_bound, m_numbered, labels);
    m_pieces = std::max(1, labels);
}

BEGIN_MESSAGE_MAP(CPrintDlg, CDialogHelp)
    ON_BN_CLICKED(kProperties, OnProperties)
    ON_BN_CLICKED(kPreview, OnPreview)
END_MESSAGE_MAP()

BOOL CPrintDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    ShowPreviewButton();
    if (!m_doc || !m_sheet)
        return TRUE;
    // The bar remembers the last flags chosen; without an answer the printer's count.
    m_flags = DWORD(AskPrintBar(VX_PBQ_PRINTMODE));
    // A zero answer means nothing is remembered, so the flags then come from the printer, or stay
    // 0 without one.
    if (m_flags == 0)
        m_flags = m_printer ? GetEffectivePrintModeFlags(m_printer, m_doc) : 0;
    // OnCancel restores both values. They must be taken before FillControls and the controls come
    // into play, because GetPrintModeFlags of the label dialog writes to the sheet.
    m_flagsAtOpen = m_flags;
    m_resolutionAtOpen = m_sheet->GetPrinterResolution();
    FillControls(m_sheet);
    // A dialog opened through automation may have no active application window in front, so it is
    // raised above ordinary windows; the two flags make the zero position and size ignored.
    if (vx::AppState().startedByAutomation)
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

// Without frame services the answer is 0, which the callers read as nothing remembered.
LRESULT CPrintDlg::AskPrintBar(WPARAM item)
{
    IVxFrameServices* frame = vx::FrameServices();
    return frame ? frame->SendToPropertyBars(VX_PBM_PRINTQUERY, item, 0) : 0;
}

void CPrintDlg::TellPrintBar(WPARAM item, LPARAM value)
{
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->SendToPropertyBars(VX_PBM_PRINTSET, item, value);
}

// Without frame services neither the preview nor the editor mode can rule the button out, so just
// the automation flag decides.
void CPrintDlg::ShowPreviewButton()
{
    IVxFrameServices* frame = vx::FrameServices();
    const bool previewing = frame && frame->IsInPrintPreview();
    const bool snap = frame && frame->GetEditorMode() == 0;
    Show(this, kPreview, !previewing && !snap && !vx::AppState().startedByAutomation);
}

// The document can also have views of other classes, so the list is searched for a CVxView; the
// active label view is the fallback. The callers still test the result for null.
CWnd* CPrintDlg::FirstLabelView() const
{
    if (m_doc) {
        for (POSITION pos = m_doc->GetFirstViewPosition(); pos;)
            if (CView* view = m_doc->GetNextView(pos); view && view->IsKindOf(RUNTIME_CLASS(CVxView)))
                return view;
    }
    return GetActiveVxView();
}

int CPrintDlg::RunDriverProperties(CLayoutSheet& copy)
{
    return EditFamilyPrinterProperties(copy, m_doc, copy.GetPrinterName(), this);
}

// Lets the user edit a copy of the sheet, so the document changes only through the message sent to
// the label view. A result of 0 ends here; the flags already given to the printer are undone if
// the dialog is cancelled.
void CPrintDlg::OnProperties()
{
    OnBeforeProperties();
    if (!m_printer || !m_sheet || !UpdateData(TRUE))
        return;
    // This comes before the copy for two reasons: the properties start from the options now on
    // screen, and the label dialog's GetPrintModeFlags may set the sheet's resolution, which the
    // copy has to include.
    m_printer->SetPrintModeFlags(GetPrintModeFlags());
    CLayoutSheet copy(*m_sheet);
    const int result = RunDriverProperties(copy);
    if (result == 0)
        return;
    // Sent, not posted: the message carries the address of a local copy, which is gone once this
    // method returns.
    if (CWnd* view = FirstLabelView())
        view->SendMessage(VXM_PAPER_CHANGED, WPARAM(-1), reinterpret_cast<LPARAM>(&copy));
    // A replaced printer object came with the copy; the sheet holds it now.
    if (result == 2 && m_sheet->GetPrinter())
        m_printer = m_sheet->GetPrinter();
    // The properties may have changed the modes, so the flags are read back after m_printer is up
    // to date and before the controls are filled from them.
    m_flags = m_printer->GetPrintModeFlags();
    FillControls(m_sheet);
    ShowWindow(SW_SHOW);
}

// The command is posted so that it is handled after this dialog has ended. OnCancel restores the
// flags and resolution first, so the preview does not pick up choices made here.
void CPrintDlg::OnPreview()
{
    if (CWnd* view = FirstLabelView())
        view->PostMessage(WM_COMMAND, WPARAM(ID_FILE_PRINT_PREVIEW), 0);
    OnCancel();
}

void CPrintDlg::FillControls(CLayoutSheet* sheet)
{
    SetDlgItemText(kPrinterName, sheet ? sheet->GetPrinterName() : CString());
    WCHAR port[260] = {};
    if (m_printer)
        m_printer->GetPortName(port, 260);
    SetDlgItemText(kPort, port);
}

// Closes the gaps left by unneeded groups. The children are walked in order and a group runs from
// its box to the next listed box, so the template must keep controls directly behind their box.
// Call it once per dialog: a second call with the same groups would subtract their heights again.
int CPrintDlg::HideGroups(const std::vector<int>& groups)
{
    static constexpr int boxes[] = {kCopiesGroup, kNumberingGroup, kPiecesGroup, kRangeGroup, kPagesGroup};
    int total = 0;
    bool hiding = false;
    std::vector<CWnd*> buttons;
    for (CWnd* child : GetChildren()) {
        const int id = child->GetDlgCtrlID();
        // The buttons belong to no group. They are set aside until the full height removed is
        // known, wherever they stand among the children.
        if (id == IDOK || id == IDCANCEL || id == kPreview) {
            buttons.push_back(child);
            continue;
        }
        CRect r;
        child->GetWindowRect(&r);
        ScreenToClient(&r);
        if (std::find(std::begin(boxes), std::end(boxes), id) != std::end(boxes)) {
            hiding = std::find(groups.begin(), groups.end(), id) != groups.end();
            if (hiding) {
                // The gap is 4 vertical dialog units, mapped to pixels by the dialog font. If that
                // makes 8 pixels, hiding a box 60 pixels high moves what follows up by 68.
                CRect gap(0, 0, 0, 4);
                MapDialogRect(&gap);
                total += r.Height() + gap.Height();
            }
        }
        if (hiding) {
            child->ShowWindow(SW_HIDE);
            child->EnableWindow(FALSE);
        } else if (total > 0) {
            child->MoveWindow(r.left, r.top - total, r.Width(), r.Height(), FALSE);
        }
    }
    if (total > 0) {
        for (CWnd* button : buttons) {
            CRect r;
            button->GetWindowRect(&r);
            ScreenToClient(&r);
            button->MoveWindow(r.left, r.top - total, r.Width(), r.Height(), FALSE);
        }
        CRect me;
        GetWindowRect(&me);
        MoveWindow(me.left, me.top, me.Width(), me.Height() - total, FALSE);
    }
    return total;
}

// A refusal by StoreToContext keeps the dialog open and the printer's flags unset. The flags are
// read after it, since the stamp dialog works out its m_flags there.
void CPrintDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (!StoreToContext(m_context))
        return;
    if (m_printer)
        m_printer->SetPrintModeFlags(GetPrintModeFlags());
    EndDialog(IDOK);
}

void CPrintDlg::OnCancel()
{
    // m_printer was obtained from m_sheet, so this one test covers both pointers.
    if (m_printer) {
        m_printer->SetPrintModeFlags(m_flagsAtOpen);
        m_sheet->SetPrinterResolution(m_resolutionAtOpen.cx, m_resolutionAtOpen.cy);
    }
    CDialogHelp::OnCancel();
}

// ---- the label dialog -----------------------------------------------------------------------

CPrintDlgLabel::CPrintDlgLabel(CVxDoc* doc, const CPrintContext& context, CWnd* parent)
    : CPrintDlg(VX_IDD_PRINT_LABEL, doc, context, parent)
{
}

CPrintDlgLabel::~CPrintDlgLabel() = default;

// A missing or zero limit becomes 5000. The value bounds the copies field and the spin buttons,
// and also the total number of labels in a job.
int CPrintDlgLabel::MaxCopies() const
{
    const _MEDIARECORD* media = m_printer ? m_printer->GetMediaRecord() : nullptr;
    const int max = media ? media->wMaxCopies : 0;
    return max > 0 ? max : 5000;
}

// The base call has already filled the lists through FillControls. This part sets the starting
// values and then removes the groups that offer no choice.
BOOL CPrintDlgLabel::OnInitDialog()
{
    CPrintDlg::OnInitDialog();
    if (!m_sheet)
        return TRUE;
    SetDlgItemInt(kRecordFrom, UINT(m_context.m_nRecordMin));
    SetDlgItemInt(kRecordTo, UINT(m_context.m_nRecordMax));
    // The stored choice is clamped to the four buttons: 2 checks 5162, and 7 would check 5163.
    CheckRadioButton(kRangeFirst, kRangeLast, kRangeFirst + std::clamp(m_context.m_nRangeChoice, 0, 3));
    SetDlgItemInt(kPieceFrom, 1);
    SetDlgItemInt(kPieceTo, UINT(m_pieces));
    CheckDlgButton(kNumbering, m_numbered > 0 ? 1 : 0);
    SetDlgItemInt(kCounter, 1);
    const int remembered = int(AskPrintBar(VX_PBQ_COPIES));
    SetDlgItemInt(kCopies, UINT(remembered >= 1 ? remembered : std::max(1, m_context.m_nCopies)));
    const DWORD settings = DWORD(vx::CurrentProfile().GetProfileIntW(kPrintSection, u"PrintSettings", 0));
    CheckDlgButton(kRestore, (settings & 1) ? 1 : 0);
    CheckDlgButton(kRestart, 0);
    CheckRadioButton(kActivePage, kAllPages, kActivePage);

    const _MEDIARECORD* media = m_printer ? m_printer->GetMediaRecord() : nullptr;
    std::vector<int> hide;
    // The media record is tested directly, because MaxCopies() would turn a limit of 0 into 5000
    // and keep the group.
    if (!media || media->wMaxCopies < 2)
        hide.push_back(kCopiesGroup);
    // Numbering on another page matters only if that page can be printed from here. With
    // m_numbered 0 and m_maxNumbered 3, the group goes when m_samePrinterPages is 1 and stays when
    // it is 2. The range group below follows the same rule with the bound counts.
    if (m_maxNumbered == 0 || (m_samePrinterPages < 2 && m_numbered == 0))
        hide.push_back(kNumberingGroup);
    if (m_pieces < 2)
        hide.push_back(kPiecesGroup);
    if (m_maxBound == 0 || (m_samePrinterPages < 2 && m_bound == 0))
        hide.push_back(kRangeGroup);
    if (m_samePrinterPages < 2)
        hide.push_back(kPagesGroup);
    // Hidden fields keep the values set above, and ContextFromControls still reads them, so those
    // values must be set even for groups that disappear.
    HideGroups(hide);
    // Comes after HideGroups, since the hint is a child window made on demand and would otherwise
    // be walked along with the template's controls.
    if (m_sheet->GetMediaFlags() & VX_MEDIA_CUT_HINT)
        ShowOptionHint(0, VX_IDS_CUT_HINT);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CPrintDlgLabel, CPrintDlg)
    ON_LBN_SELCHANGE(kOptions, OnOptionsChanged)
    ON_CONTROL(CBN_SETFOCUS, kOutput, OnOutputFocus)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CPrintDlgLabel::FillOutputCombo(CLayoutSheet* sheet)
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kOutput));
    if (!combo || !sheet)
        return;
    static const std::vector<vx::print::Resolution> none;
    const auto& resolutions = m_printer ? m_printer->GetResolutions() : none;
    m_output = vx::OutputChoices(m_printer ? m_printer->GetAvailablePrintModes() : 0, resolutions.size(),
                                 (sheet->GetMediaFlags() & VX_MEDIA_HIGH_SPEED) != 0, sheet->GetPrinterId(),
                                 sheet->IsTapeMedia());
    const UINT chosen = vx::OutputSelection(m_output, m_flags, sheet->GetPrinterResolution(), resolutions);
    combo->ResetContent();
    for (UINT item : m_output.items) {
        CString text;
        vx::LoadString(text, item == VX_IDS_OUTPUT_HIGH ? m_output.highText : item);
        const int at = combo->AddString(text);
        // The item id travels with the row, so GetPrintModeFlags depends neither on the row's
        // position nor on the text shown, which may be highText.
        combo->SetItemData(at, item);
        if (item == chosen)
            combo->SetCurSel(at);
    }
    combo->EnableWindow(m_output.items.size() > 1 ? TRUE : FALSE);
}

// More than a getter: it folds the option list and the output choice into m_flags and writes the
// matching resolution to the document's sheet. The options come first, so the output choice has
// the last word on its own bits.
DWORD CPrintDlgLabel::GetPrintModeFlags()
{
    ReadOptionFlags();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kOutput));
    const int sel = combo ? combo->GetCurSel() : -1;
    if (sel < 0 || !m_printer)
        return m_flags;
    const UINT item = UINT(combo->GetItemData(sel));
    m_flags = vx::ApplyOutputSelection(m_flags, m_printer->GetAvailablePrintModes(), item);
    vx::print::Resolution res;
    if (m_sheet && vx::ResolutionForOutputItem(item, m_printer->GetResolutions(),
                                               (m_sheet->GetMediaFlags() & VX_MEDIA_HIGH_SPEED) != 0, res))
        m_sheet->SetPrinterResolution(int(res.x), int(res.y));
    return m_flags;
}

// Bits without a row in the list keep their value in m_flags. The direct print row has flag 0 and
// goes to the context, so callers that pass none leave that setting alone.
void CPrintDlgLabel::ReadOptionFlags(CPrintContext* context)
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kOptions));
    if (!list)
        return;
    for (int i = 0; i < list->GetCount(); ++i) {
        const DWORD flag = DWORD(list->GetItemData(i));
        const bool on = list->GetSel(i) > 0;
        if (flag != 0)
            m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
        else if (context)
            context->m_nDirectPrint = on ? 1 : 0;
    }
}

// Works out which options are locked and records the selection that OnOptionsChanged restores
// from. It has to run after each refill or accepted change, or the snapshot would no longer match
// the rows.
void CPrintDlgLabel::UpdateOptionDependencies()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kOptions));
    if (!list)
        return;
    bool special = false;
    for (int i = 0; i < list->GetCount(); ++i)
        if (DWORD(list->GetItemData(i)) == kSpecialTape && list->GetSel(i) > 0)
            special = true;
    // The list box has no disabled rows: a change to one is undone (OnOptionsChanged).
    m_disabledFlags = special ? kCutFlags : 0;
    m_optionSel.assign(size_t(list->GetCount()), FALSE);
    for (int i = 0; i < list->GetCount(); ++i)
        m_optionSel[size_t(i)] = list->GetSel(i) > 0 ? TRUE : FALSE;
}

// Compares the list with the last snapshot while the old locks still apply, then takes a new one.
// With the special tape row selected, a click on the 0x200 row is put back; the special row is not
// in kCutFlags and can be switched off. SetSel sends no selection notice, so this does not call
// itself.
void CPrintDlgLabel::OnOptionsChanged()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kOptions));
    if (!list)
        return;
    for (int i = 0; i < list->GetCount() && size_t(i) < m_optionSel.size(); ++i) {
        const DWORD flag = DWORD(list->GetItemData(i));
        const BOOL on = list->GetSel(i) > 0 ? TRUE : FALSE;
        if (flag != 0 && !IsOptionEnabled(flag) && on != m_optionSel[size_t(i)])
            list->SetSel(i, m_optionSel[size_t(i)]);
    }
    UpdateOptionDependencies();
    ShowOutputPicture();
    if (m_hintItem >= 0)
        ShowOptionHint(m_hintItem, m_hintText);
}

// Remembers the row and text so that OnOptionsChanged can show or hide the hint again as the
// selection changes. The window is made on the first call.
void CPrintDlgLabel::ShowOptionHint(int item, UINT text)
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kOptions));
    if (!list)
        return;
    m_hintItem = item;
    m_hintText = text;
    if (!m_hint.GetSafeHwnd()) {
        CRect r;
        list->GetWindowRect(&r);
        ScreenToClient(&r);
        // The hint sits directly above the list, as high as the list and over its right three
        // fifths. A list at left 10, top 100, 200 wide and 50 high gives a hint from 90 to 210
        // across and 50 to 100 down.
        const CRect at(r.left + r.Width() * 2 / 5, r.top - r.Height(), r.right, r.top);
        if (!m_hint.CreateEx(0, u"Static", u"", SS_LEFT | WS_CHILD | WS_BORDER, at, this, kOptionHint))
            return;
    }
    if (item < list->GetCount() && list->GetSel(item) > 0) {
        CString s;
        vx::LoadString(s, text);
        m_hint.SetWindowText(s);
        m_hint.ShowWindow(SW_SHOW);
    } else {
        m_hint.ShowWindow(SW_HIDE);
    }
}

// m_hintItem is kept, so the next change in the option list can bring the hint back.
void CPrintDlgLabel::HideOptionHint()
{
    if (m_hint.GetSafeHwnd())
        m_hint.ShowWindow(SW_HIDE);
}

void CPrintDlgLabel::OnOutputFocus() { HideOptionHint(); }

void CPrintDlgLabel::OnLButtonDown(UINT flags, CPoint point)
{
    HideOptionHint();
    CPrintDlg::OnLButtonDown(flags, point);
}

// Rebuilds the controls from m_flags and the context, both on opening and after the properties
// dialog, so m_flags must be current before the call. The lists are emptied first and do not grow
// with repeated calls.
void CPrintDlgLabel::FillControls(CLayoutSheet* sheet)
{
    CPrintDlg::FillControls(sheet);
    FillOutputCombo(sheet);
    m_options = vx::PrintOptionRows(m_printer ? m_printer->GetAvailablePrintModes() : 0,
                                    sheet && (sheet->m_options & 0x20), m_context.m_nDirectPrint);
    if (auto* list = static_cast<CListBox*>(GetDlgItem(kOptions))) {
        list->ResetContent();
        for (const auto& row : m_options) {
            CString text;
            vx::LoadString(text, row.text);
            const int at = list->AddString(text);
            list->SetItemData(at, row.flag);
            const bool on = row.flag == 0 ? m_context.m_nDirectPrint > 0 : (m_flags & row.flag) != 0;
            list->SetSel(at, on ? TRUE : FALSE);
        }
    }
    UpdateOptionDependencies();
    ShowOutputPicture();
    const int max = MaxCopies();
    for (int spin : {kCopiesSpin, kCounterSpin})
        if (auto* s = static_cast<CSpinButtonCtrl*>(GetDlgItem(spin)))
            s->SetRange32(1, max);
}

// Turns the fields into context values without checking the job as a whole; StoreToContext does
// that on the result.
void CPrintDlgLabel::ContextFromControls(CPrintContext& context)
{
    const bool allPages = IsDlgButtonChecked(kAllPages) != 0;
    // Fields are bound on other pages only, and just the active page prints, so the merge is
    // dropped. This must precede the restart setting below, which depends on m_pMerge.
    if (m_maxBound > 0 && !(allPages || m_bound > 0))
        context.m_pMerge = nullptr;
    for (int id = kRangeFirst; id <= kRangeLast; ++id)
        if (IsDlgButtonChecked(id))
            context.m_nRangeChoice = id - kRangeFirst;
    // Reversed bounds are accepted: 9 to 3 becomes records 3 to 9. An empty field takes the
    // context's own limit.
    const int from = Field(this, kRecordFrom, context.m_nRecordMin), to = Field(this, kRecordTo, context.m_nRecordMax);
    context.m_nFromRecord = std::min(from, to);
    context.m_nToRecord = std::max(from, to);
    // The piece fields describe the active page, so they are ignored when all pages print. They
    // count from 1 and the context from 0: 2 to 4 becomes 1 to 3.
    if (!allPages) {
        const int a = Field(this, kPieceFrom, 1), b = Field(this, kPieceTo, m_pieces);
        context.m_nFirstPiece = std::min(a, b) - 1;
        context.m_nLastPiece = std::max(a, b) - 1;
    }
    context.m_nNumberingCount = IsDlgButtonChecked(kNumbering) ? std::max(1, Field(this, kCounter, 1)) : 0;
    context.m_bRestartPerRecord = context.m_pMerge ? (IsDlgButtonChecked(kRestart) ? TRUE : FALSE) : TRUE;
    context.m_bRestoreNumbers = IsDlgButtonChecked(kRestore) ? TRUE : FALSE;
    context.m_bAllPages = allPages ? TRUE : FALSE;
    context.m_bNoCutBetweenPages = IsDlgButtonChecked(kNoCutBetweenPages) ? 1 : 0;
    context.m_nCopies = std::clamp(Field(this, kCopies, 1), 1, MaxCopies());
}

BOOL CPrintDlgLabel::StoreToContext(CPrintContext& context)
{
    // Works on a copy, so that a refusal below leaves the caller's context as it was.
    CPrintContext edited = context;
    ContextFromControls(edited);
    // Some pages use another printer or format and would be left out of the job, so the user has
    // to agree first.
    if (edited.m_bAllPages && m_samePrinterPages < m_pageCount &&
        RtlAwareMessageBoxId(VX_IDS_OTHER_PAPER, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    const LONGLONG labels = vx::CountLabels(m_doc, edited, edited.m_bAllPages);
    // The limit applies to the whole job, not just the copies field: with 5000 allowed, 3 copies
    // of 2000 records are refused.
    if (labels > MaxCopies()) {
        CString pattern, text;
        vx::LoadString(pattern, VX_IDS_TOO_MANY_LABELS);
        text.Format(pattern, MaxCopies());
        RtlAwareMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Written after both checks, so a refused job leaves the profile alone. Bit 1 is changed
    // within the stored value and the other bits survive: 6 becomes 7.
    DWORD settings = DWORD(vx::CurrentProfile().GetProfileIntW(kPrintSection, u"PrintSettings", 0));
    settings = edited.m_bRestoreNumbers ? (settings | 1) : (settings & ~DWORD(1));
    vx::CurrentProfile().WriteProfileInt(kPrintSection, u"PrintSettings", int(settings));
    // Kept before ApplyCopyCount may reduce the job's count to 1, so that the bar is told the
    // number the user entered.
    const int copies = edited.m_nCopies;
    // A printer that makes the copies itself gets their count; the job prints each label once.
    if (m_doc->ApplyCopyCount(edited.m_nCopies))
        edited.m_nCopies = 1;
    ReadOptionFlags(&edited);
    TellPrintBar(VX_PBQ_PRINTMODE, 0);
    TellPrintBar(VX_PBQ_COPIES, copies);
    context = edited;
    return TRUE;
}

// ---- the stamp dialog -----------------------------------------------------------------------

CPrintDlgStamp::CPrintDlgStamp(CVxDoc* doc, const CPrintContext& context, CWnd* parent)
    : CPrintDlg(VX_IDD_PRINT_STAMP, doc, context, parent)
{
}

// The base call has run FillControls, which checks the id or the stamp button; a remembered test
// choice then overrides it, provided the profile allows test printing.
BOOL CPrintDlgStamp::OnInitDialog()
{
    CPrintDlg::OnInitDialog();
    const int trial = vx::CurrentProfile().GetProfileIntW(kPrintSection, u"TrialPrint", 0);
    Show(this, kStampTest, trial > 0);
    if (trial > 0 && AskPrintBar(VX_PBQ_STAMPKIND) == kStampTest)
        CheckRadioButton(kStampId, kStampTest, kStampTest);
    CheckDlgButton(kRemember, vx::CurrentProfile().GetProfileIntW(kPrintSection, u"DocType", 0) != 0 ? 1 : 0);
    return TRUE;
}

// Option bit 0x2000 on the sheet forces the stamp choice and disables the id button; otherwise bit
// 0x80 of the flags decides.
void CPrintDlgStamp::FillControls(CLayoutSheet* sheet)
{
    CPrintDlg::FillControls(sheet);
    const bool stampOnly = sheet && (sheet->m_options & 0x2000);
    if (CWnd* id = GetDlgItem(kStampId))
        id->EnableWindow(stampOnly ? FALSE : TRUE);
    const bool stamp = stampOnly || (m_flags & 0x80);
    CheckRadioButton(kStampId, kStampTest, stamp ? kStampStamp : kStampId);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kDocType))) {
        combo->ResetContent();
        CString all;
        vx::LoadString(all, 5199);
        // Splits one string at its bars. The limit includes the length itself so that the last
        // part is added too: "A|B" gives "A" from 0 and "B" from 2, then start is 4 and the loop
        // ends. The item number is stored as the document type.
        for (int start = 0, item = 0; start <= all.GetLength(); ++item) {
            int bar = all.Find(u'|', start);
            if (bar < 0)
                bar = all.GetLength();
            combo->SetItemData(combo->AddString(all.Mid(start, bar - start)), DWORD_PTR(item));
            start = bar + 1;
        }
        // The order must match the table in StampPrintModeFlags, as the index is the document type
        // in both. Flags of 0x2080 select entry 2; a group that matches no type selects entry 0.
        static constexpr DWORD types[4] = {0x8000, 0x1000, 0x2000, 0x4000};
        int sel = 0;
        for (int i = 0; i < 4; ++i)
            if ((m_flags & 0xF000) == types[i])
                sel = i;
        combo->SetCurSel(sel);
    }
}

// Stores the choices in m_flags, which OnOK then passes to the printer. With no document type
// selected, type 0 is used.
BOOL CPrintDlgStamp::StoreToContext(CPrintContext& context)
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kDocType));
    const int type = combo && combo->GetCurSel() >= 0 ? int(combo->GetItemData(combo->GetCurSel())) : 0;
    m_flags = vx::StampPrintModeFlags(m_flags, IsDlgButtonChecked(kStampStamp) != 0, type);
    if (IsDlgButtonChecked(kStampTest))
        context.m_bNoBanding = TRUE;
    // The profile keeps the type's bits rather than its index, 0x2000 for type 2. That is nonzero
    // for each type, so OnInitDialog can use 0 to mean the box was not checked.
    vx::CurrentProfile().WriteProfileInt(kPrintSection, u"DocType",
                                         IsDlgButtonChecked(kRemember) ? int(m_flags & 0xF000) : 0);
    context.m_nCopies = m_doc->ApplyCopyCount(1) ? 1 : 0;
    for (int id = kStampId; id <= kStampTest; ++id)
        if (IsDlgButtonChecked(id))
            TellPrintBar(VX_PBQ_STAMPKIND, id);
    return TRUE;
}
