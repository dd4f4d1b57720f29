// The dialog, page and sheet bases: help table, F1, tooltips and prompts, sheet buttons,
// remembered page, mirroring, and the combo and focus helpers.
#include "vxdlg_testenv.h"

#include "vx/base/profile.h"
#include "vx/document/vxdlg.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QWidget>

#include <string_view>
#include <vector>

namespace {

using namespace d12atest;

constexpr UINT kDialog = 9100;
constexpr UINT kPage = 9101;
constexpr UINT kRtlPage = 9102;

// A library with one dialog, two pages and the controls' prompt strings.
class Blob {
public:
    // The header is twelve bytes long. Bytes 8 and 9 hold the number of entries, zero at first,
    // and End raises it.
    Blob() { m_b = {'V', 'X', 'R', 'S', 1, 0, 0, 0, 0, 0, 0, 0}; }
    void String(UINT id, std::u16string_view text)
    {
        // The text carries no length of its own, unlike the strings inside a dialog: the entry's
        // body size, written by End, gives it.
        Begin(1, id);
        for (char16_t c : text)
            U16(c);
        End();
    }
    struct Control {
        std::u16string cls;
        int id;
        std::u16string text;
        DWORD style;
    };
    void Dialog(UINT id, DWORD style, DWORD exStyle, std::u16string_view caption, const std::vector<Control>& controls)
    {
        // The fields follow one another without names or padding, so their order here is the
        // format: rectangle, styles, caption, font, control count, controls.
        Begin(2, id);
        for (int v : {0, 0, 200, 100})
            U16(unsigned(v));
        U32(style);
        U32(exStyle);
        Str(caption);
        U16(8);
        Str(u"MS Shell Dlg");
        U16(unsigned(controls.size()));
        // Controls are stacked 14 units apart, at 5, 19, 33 and so on, and are 12 high, so they do
        // not overlap.
        int y = 5;
        for (const Control& c : controls) {
            Str(c.cls);
            // The static text's id of -1 is written as 0xFFFFFFFF.
            U32(unsigned(c.id));
            Str(c.text);
            for (int v : {5, y, 90, 12})
                U16(unsigned(v));
            y += 14;
            // Child and visible are added here, so the control lists name just the styles that
            // differ.
            U32(c.style | WS_CHILD | WS_VISIBLE);
            U32(0);
        }
        End();
    }
    std::shared_ptr<vx::ResourceLibrary> Make()
    {
        return vx::ResourceLibrary::FromData(m_b.data(), m_b.size());
    }

private:
    void U16(unsigned v)
    {
        // Low byte first; bits above the sixteenth are dropped.
        m_body.push_back(BYTE(v));
        m_body.push_back(BYTE(v >> 8));
    }
    void U32(unsigned v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Str(std::u16string_view s)
    {
        U32(unsigned(s.size()));
        for (char16_t c : s)
            U16(c);
    }
    void Begin(unsigned kind, UINT id)
    {
        // An entry is gathered in m_body first, because its size must stand in front of it and is
        // not known until End.
        m_body.clear();
        m_kind = kind;
        m_id = id;
    }
    void End()
    {
        // The body is moved aside so that U16 and U32, which write to m_body, can build the
        // entry's head there: two bytes of kind, four of id, four of size. The clear afterwards is
        // needed because a moved-from vector has no guaranteed content.
        std::vector<BYTE> body = std::move(m_body);
        m_body.clear();
        U16(m_kind);
        U32(m_id);
        U32(unsigned(body.size()));
        m_b.insert(m_b.end(), m_body.begin(), m_body.end());
        m_b.insert(m_b.end(), body.begin(), body.end());
        m_body.clear();
        // The count is read and written low byte first, so it carries over: 255 is stored as FF 00
        // and becomes 00 01 for 256.
        unsigned count = m_b[8] | (m_b[9] << 8);
        ++count;
        m_b[8] = BYTE(count);
        m_b[9] = BYTE(count >> 8);
    }
    std::vector<BYTE> m_b;
    std::vector<BYTE> m_body;
    unsigned m_kind = 0;
    UINT m_id = 0;
};

const std::u16string kLong(81, u'x');

std::shared_ptr<vx::ResourceLibrary> TestLibrary()
{
    Blob b;
    // The mix is deliberate for the help table: of these six controls, the three edits are the
    // ones that get an entry.
    const std::vector<Blob::Control> controls = {
        {u"Static", -1, u"Label", SS_LEFT},
        {u"Edit", 201, u"", WS_TABSTOP | WS_BORDER},
        {u"Edit", 202, u"", WS_TABSTOP | WS_BORDER},
        {u"Edit", 203, u"", WS_TABSTOP | WS_BORDER},
        {u"Button", IDOK, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
        {u"Button", IDCANCEL, u"Mégse", BS_PUSHBUTTON | WS_TABSTOP},
    };
    b.Dialog(kDialog, WS_POPUP | WS_CAPTION | DS_SETFONT, WS_EX_CONTEXTHELP, u"Próba", controls);
    b.Dialog(kPage, WS_CHILD | WS_CAPTION | DS_SETFONT, 0, u"Első", {{u"Edit", 211, u"", WS_TABSTOP}});
    b.Dialog(kRtlPage, WS_CHILD | WS_CAPTION | DS_SETFONT, WS_EX_LAYOUTRTL, u"Második", {{u"Edit", 221, u"", WS_TABSTOP}});
    // Prompt strings have the id of their control and hold the status text, a line break and the
    // tooltip. The blanks around this status text are there to be trimmed.
    b.String(201, u"  Az állapotsor szövege \nA buboréksúgó");
    b.String(202, u"Csak állapotszöveg");
    b.String(203, kLong + u"\nRövid súgó");
    b.String(AFX_IDS_IDLEMESSAGE, u"Kész");
    b.String(7001, u"elso\nElső");
    b.String(7002, u"masodik");
    b.String(7003, u"harmadik\nHarmadik");
    b.String(7010, u"egy|kettő||négy");
    return b.Make();
}

class D12aDialogBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::EnsureTestApplication();
        doctest::Prepare();
        // Built once for the whole run, but set again for each test, because one test puts a
        // library of its own in its place.
        static auto lib = TestLibrary();
        vx::SetResourceLibrary(lib);
        vx::SetMainFrameStatusText(u"");
    }
    void TearDown() override
    {
        // A null key removes the whole section, so the tooltip setting written by one test does
        // not reach the next.
        vx::CurrentProfile().WriteProfileStringW(u"Layout Settings", nullptr, nullptr);
        doctest::Prepare();
    }
};

class CHookDialog : public CDialogHelp {
public:
    // The flag is in place before Create, so it already holds while the dialog initialises.
    explicit CHookDialog(BOOL tooltips) : CDialogHelp(kDialog, nullptr) { m_bToolTips = tooltips; }
    int OnControlToolTip(UINT nID, NMHDR*) override
    {
        // Ids pile up over the dialog's life, also across a second Create. Returning 0 leaves the
        // answer to the dialog, which still sets the status text.
        hooked.push_back(nID);
        return 0;
    }
    std::vector<UINT> hooked;
};

TEST_F(D12aDialogBase, InitialisationBuildsTheHelpTableOnceAndDropsTheCaptionHelp)
{
    CHookDialog dlg(FALSE);
    ASSERT_TRUE(dlg.Create(kDialog));
    EXPECT_FALSE(dlg.GetExStyle() & WS_EX_CONTEXTHELP);
    // The static text, OK and Cancel have no entry; each edit has the computed id.
    const std::vector<DWORD> want = {201, ((kDialog + 0x8000u) << 16) + 201, 202, ((kDialog + 0x8000u) << 16) + 202,
                                     203, ((kDialog + 0x8000u) << 16) + 203, 0, 0};
    std::vector<DWORD> got;
    for (int i = 0; i < dlg.m_helpIds.GetSize(); ++i)
        got.push_back(dlg.m_helpIds[i]);
    // The table holds pairs of control id and help id and ends with two zeros. For control 201 the
    // help id is 9100 + 0x8000 = 0xA38C in the high word and 0xC9 in the low word, 0xA38C00C9.
    EXPECT_EQ(got, want);
    // A second initialisation keeps the table as it is.
    dlg.m_helpIds[1] = 77;
    // 77 equals none of the computed ids, so a rebuilt table would overwrite it and be noticed.
    dlg.SendMessage(WM_INITDIALOG);
    EXPECT_EQ(dlg.m_helpIds[1], 77u);
    dlg.DestroyWindow();

    CHookDialog quiet(FALSE);
    // Must be set before Create, since the table is built during the initialisation.
    quiet.m_bNoHelp = TRUE;
    ASSERT_TRUE(quiet.Create(kDialog));
    EXPECT_EQ(quiet.m_helpIds.GetSize(), 0);
}

TEST_F(D12aDialogBase, F1IsTakenByTheDialog)
{
    CHookDialog dlg(FALSE);
    ASSERT_TRUE(dlg.Create(kDialog));
    // The request names the control by id and by window and has a context id of 0. The answer TRUE
    // means the help key has been dealt with.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 201, dlg.GetDlgItem(201)->m_hWnd, 0, {0, 0}};
    EXPECT_EQ(dlg.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    // No pop-up menu and so no pop-up help for a single control.
    EXPECT_EQ(dlg.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dlg.GetDlgItem(201)->m_hWnd), 0), 0);
}

// What LoadResourceStringParts puts in the tooltip and the status bar.
TEST_F(D12aDialogBase, PromptStringsFillStatusBarAndTooltip)
{
    // Detailed mode puts the status part in the tip, short mode the part after the line break.
    // String 202 has no such part, so its short tip is empty; string 203 falls back to its second
    // part even in detailed mode.
    struct Case {
        UINT id;
        bool detailed;
        const char16_t* tip;
        const char16_t* status;
    } cases[] = {
        {201, true, u"Az állapotsor szövege", u"Az állapotsor szövege"},
        {201, false, u"A buboréksúgó", u"Az állapotsor szövege"},
        {202, true, u"Csak állapotszöveg", u"Csak állapotszöveg"},
        {202, false, u"", u"Csak állapotszöveg"},
        // A status text of 81 characters is never a tooltip.
        {203, true, u"Rövid súgó", kLong.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.detailed ? " detailed" : " short"));
        // Written before each call on purpose: the setting has to be read at the time of the
        // request, not once at the start.
        vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"ShowDetailedToolTipText", c.detailed ? 1 : 0);
        TOOLTIPTEXTW req{};
        req.hdr.code = TTN_NEEDTEXTW;
        // Starts at a value other than 0, so that the 0 expected below proves the result was
        // written.
        LRESULT result = 5;
        ASSERT_TRUE(LoadResourceStringParts(c.id, &req.hdr, &result));
        EXPECT_EQ(std::u16string(req.lpszText), c.tip);
        EXPECT_EQ(U(vx::GetMainFrameStatusText()), c.status);
        EXPECT_EQ(result, 0);
    }
    // No string of that id: nothing changes.
    vx::SetMainFrameStatusText(u"előtte");
    // The fresh request has a null text pointer, which must still be null after both failed
    // look-ups. The result pointer may be null as well.
    TOOLTIPTEXTW req{};
    req.hdr.code = TTN_NEEDTEXTW;
    EXPECT_FALSE(LoadResourceStringParts(999, &req.hdr, nullptr));
    EXPECT_FALSE(LoadResourceStringParts(0, &req.hdr, nullptr));
    EXPECT_EQ(req.lpszText, nullptr);
    EXPECT_EQ(U(vx::GetMainFrameStatusText()), u"előtte");
}

TEST_F(D12aDialogBase, AnsiTooltipsAreCutToTheRequestBuffer)
{
    vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"ShowDetailedToolTipText", 1);
    Blob b;
    b.String(300, std::u16string(120, u'a') + u"\n");
    b.String(301, u"status\n" + std::u16string(100, u'b'));
    auto lib = b.Make();
    vx::SetResourceLibrary(lib);
    TOOLTIPTEXTA a{};
    a.hdr.code = TTN_NEEDTEXTA;
    ASSERT_TRUE(LoadResourceStringParts(301, &a.hdr, nullptr));
    EXPECT_EQ(std::string(a.szText), "status");
    vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"ShowDetailedToolTipText", 0);
    ASSERT_TRUE(LoadResourceStringParts(301, &a.hdr, nullptr));
    // szText has room for 80 characters, so of the 100 letters 79 remain and the terminating zero
    // takes the last place.
    EXPECT_EQ(std::string(a.szText), std::string(79, 'b'));
    TOOLTIPTEXTW w{};
    w.hdr.code = TTN_NEEDTEXTW;
    ASSERT_TRUE(LoadResourceStringParts(301, &w.hdr, nullptr));
    // The wide request is cut to its own buffer in the same way.
    EXPECT_EQ(std::u16string(w.szText), std::u16string(79, u'b'));
}

// Qt asks for a control's tooltip; the dialog answers only when its flag is on.
std::vector<UINT> AskTooltip(CHookDialog& dlg, int id)
{
    QWidget* w = dlg.GetDlgItem(id)->GetWidget();
    // Sent directly to the control's widget, so no pointer has to hover and no delay passes; the
    // answer is there when sendEvent returns.
    QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(w, &e);
    return dlg.hooked;
}

TEST_F(D12aDialogBase, TooltipsOnlyWhenTheDialogAsksForThem)
{
    CHookDialog off(FALSE);
    ASSERT_TRUE(off.Create(kDialog));
    EXPECT_TRUE(AskTooltip(off, 201).empty());
    EXPECT_EQ(U(vx::GetMainFrameStatusText()), u"");

    CHookDialog on(TRUE);
    ASSERT_TRUE(on.Create(kDialog));
    EXPECT_EQ(AskTooltip(on, 201), std::vector<UINT>{201});
    EXPECT_EQ(U(vx::GetMainFrameStatusText()), u"Az állapotsor szövege");

    // A request that does not name its tool by window is left to the framework.
    TOOLTIPTEXTW req{};
    // The flags stay zero, so idFrom is a plain id and not a window handle. The hook's list must
    // therefore not grow.
    req.hdr.code = TTN_NEEDTEXTW;
    req.hdr.idFrom = 201;
    on.SendMessage(WM_NOTIFY, 201, reinterpret_cast<LPARAM>(&req));
    EXPECT_EQ(on.hooked.size(), 1u);

    // The tip going away puts the idle prompt back.
    NMHDR pop{nullptr, 0, TTN_POP};
    on.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&pop));
    EXPECT_EQ(U(vx::GetMainFrameStatusText()), u"Kész");

    // Shown again, the dialog still answers and keeps its help table.
    const int table = on.m_helpIds.GetSize();
    on.DestroyWindow();
    ASSERT_TRUE(on.Create(kDialog));
    // 201 is still in the list from the first showing; 202 is the answer given by the window
    // created anew.
    EXPECT_EQ(AskTooltip(on, 202), (std::vector<UINT>{201, 202}));
    EXPECT_EQ(on.m_helpIds.GetSize(), table);
}

class CTwoPageSheet : public CVxPropertySheet {
public:
    CTwoPageSheet() : CVxPropertySheet(u"Lapok"), first(kPage), second(kRtlPage)
    {
        // The pages are members, built before this body runs and living as long as the sheet that
        // refers to them. Index 0 is the plain page, index 1 the mirrored one.
        AddPage(&first);
        AddPage(&second);
    }
    CPropertyPageHelp first;
    CPropertyPageHelp second;
};

TEST_F(D12aDialogBase, SheetHasNoApplyOrHelpAndRemembersThePage)
{
    CTwoPageSheet sheet;
    // Both help flags are switched on beforehand, so the checks at the end show that the sheet
    // takes them away.
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    sheet.first.m_psp.dwFlags |= PSP_HASHELP;
    // Each flag starts at the value that fails its check, so the test cannot pass if the lambda is
    // not run.
    bool apply = true, help = true, ok = false;
    WhenModal([&] {
        apply = sheet.GetDlgItem(ID_APPLY_NOW) != nullptr;
        help = sheet.GetDlgItem(IDHELP) != nullptr;
        ok = sheet.GetDlgItem(IDOK) != nullptr;
        EXPECT_EQ(sheet.m_nLastActivePage, 0);
        // The sheet is left on the second page by Cancel, and that page is remembered
        // nevertheless.
        sheet.SetActivePage(1);
        sheet.SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(apply);
    EXPECT_FALSE(help);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(sheet.m_psh.dwFlags & PSH_HASHELP);
    EXPECT_FALSE(sheet.first.m_psp.dwFlags & PSP_HASHELP);
    EXPECT_EQ(sheet.m_nLastActivePage, 1);
}

TEST_F(D12aDialogBase, SheetMirrorsAfterAMirroredFirstPage)
{
    CTwoPageSheet plain;
    DWORD plainStyle = 0;
    WhenModal([&] {
        // The style is read while the sheet is open, as its window exists only during DoModal.
        plainStyle = plain.GetExStyle();
        plain.SendMessage(WM_COMMAND, IDCANCEL);
    });
    plain.DoModal();
    EXPECT_FALSE(plainStyle & WS_EX_LAYOUTRTL);

    CTwoPageSheet mirrored;
    // Starting at index 1 makes the mirrored page the first one shown.
    mirrored.m_psh.nStartPage = 1;
    DWORD sheetStyle = 0, tabStyle = 0;
    WhenModal([&] {
        sheetStyle = mirrored.GetExStyle();
        tabStyle = mirrored.GetTabControl()->GetExStyle();
        mirrored.SendMessage(WM_COMMAND, IDCANCEL);
    });
    mirrored.DoModal();
    // Comparing with the mask demands both bits; a plain truth test would pass with one of them.
    EXPECT_EQ(sheetStyle & 0x402000u, 0x402000u);
    EXPECT_EQ(tabStyle & 0x402000u, 0x402000u);

    // Without a mirrored main window the sheet's template stays as it is.
    vx::DialogTemplate t;
    EXPECT_EQ(CVxPropertySheet::SheetPreCreateCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&t)), 0);
    EXPECT_EQ(t.exStyle, 0u);
}

TEST_F(D12aDialogBase, HelpFilePathGetsItsQ)
{
    vx::SetHelpFilePath(u"C:\\Prog\\Help\\vellix.hlp");
    // The Q goes in front of the file name, after the last backslash; a path without a folder gets
    // it at the very start.
    EXPECT_EQ(U(GetQHelpFilePath()), u"C:\\Prog\\Help\\Qvellix.hlp");
    vx::SetHelpFilePath(u"vellix.hlp");
    EXPECT_EQ(U(GetQHelpFilePath()), u"Qvellix.hlp");
    // The path is global, so it is emptied again for the tests that follow.
    vx::SetHelpFilePath(u"");
}

TEST_F(D12aDialogBase, CombosFromStrings)
{
    CHookDialog dlg(FALSE);
    ASSERT_TRUE(dlg.Create(kDialog));
    CComboBox combo;
    // The dialog template has no combo box, so one is made here. Its width of 80 is what the
    // drop-down width is compared with at the end.
    ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 80, 80), &dlg, 300));
    auto items = [&] {
        std::vector<std::pair<std::u16string, DWORD_PTR>> out;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString s;
            combo.GetLBText(i, s);
            out.emplace_back(U(s), combo.GetItemData(i));
        }
        return out;
    };
    FillComboFromResource(&combo, 7010, u'|');
    // The item data is the field's position in the string, and the empty field between the two
    // bars counts, so "négy" has 3.
    EXPECT_EQ(items(), (std::vector<std::pair<std::u16string, DWORD_PTR>>{{u"egy", 0}, {u"kettő", 1}, {u"", 2}, {u"négy", 3}}));
    FillComboFromResource(&combo, 999, u'|'); // no such string: the list stays
    EXPECT_EQ(combo.GetCount(), 4);
    FillComboFromResource(nullptr, 7010, u'|');

    // Ids without a second part or without a string are skipped; 0 ends the list.
    const UINT ids[] = {7001, 7002, 999, 7003, 0, 7001};
    FillComboFromStringIds(&combo, ids, 6);
    // 7001 gives "Első", 7002 has no line break and 999 no string, 7003 gives "Harmadik", and the
    // 0 stops before the second 7001. The earlier four items are gone, so the list is replaced and
    // not extended.
    EXPECT_EQ(items(), (std::vector<std::pair<std::u16string, DWORD_PTR>>{{u"Első", 7001}, {u"Harmadik", 7003}}));
    // The count also limits the ids, even without a 0 to end them.
    FillComboFromStringIds(&combo, ids, 1);
    EXPECT_EQ(items().size(), 1u);

    combo.AddString(u"egy nagyon hosszú bejegyzés, amely szélesebb a listánál");
    FitComboDropWidth(&combo);
    EXPECT_GT(combo.GetDroppedWidth(), 80);
}

TEST_F(D12aDialogBase, DisablingTheFocusedControlMovesTheFocus)
{
    CHookDialog dlg(FALSE);
    ASSERT_TRUE(dlg.Create(kDialog));
    dlg.ShowWindow(SW_SHOW);
    dlg.GetWidget()->activateWindow();
    // Asks the dialog for its own focus child, which does not depend on the window system making
    // the window active.
    auto focus = [&dlg] { return CWnd::FromWidget(dlg.GetWidget()->focusWidget()); };
    CWnd* a = dlg.GetDlgItem(201);
    CWnd* b = dlg.GetDlgItem(202);
    CWnd* c = dlg.GetDlgItem(203);
    a->SetFocus();
    ASSERT_EQ(focus(), a);
    // The last argument names the control that takes the focus over; it matters because 201 holds
    // the focus while being disabled.
    EnableDlgItemSafe(&dlg, 201, FALSE, 203);
    EXPECT_FALSE(a->IsWindowEnabled());
    EXPECT_EQ(focus(), c);

    // A disabled fallback: the next control in tab order takes the focus.
    a->EnableWindow(TRUE);
    a->SetFocus();
    c->EnableWindow(FALSE);
    EnableDlgItemSafe(&dlg, 201, FALSE, 203);
    // From 201 the tab order leads to 202, which is still enabled.
    EXPECT_EQ(focus(), b);

    EnableDlgItemSafe(&dlg, 999, FALSE, 0); // no such control
    EnableDlgItemSafe(nullptr, 201, TRUE, 0);
    // Enabling needs no fallback, so 0 is passed.
    EnableDlgItemSafe(&dlg, 201, TRUE, 0);
    EXPECT_TRUE(a->IsWindowEnabled());
}

} // namespace
