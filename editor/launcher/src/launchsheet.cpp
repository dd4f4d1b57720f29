/*
 * Runs the start wizard, a property sheet whose pages work on one hidden preview document that
 * becomes the new layout at the end. RunLauncher builds the sheet, DoModal adds the pages and runs
 * them, and LoadPreview fills the document from a template file. A cancel restores the former
 * printer; otherwise FinishLayout applies the choices, gives the document away through
 * s_adoptDocument and saves the settings. The sheet owns the preview document until
 * TakePreviewDocument clears its pointer, and the destructor deletes whatever is still there. The
 * settings word is shared by the whole file and outlives a single sheet.
 */
#include "vx/launcher/launchsheet.h"

#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vedoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/launcher/dbwiz.h"
#include "vx/launcher/launchfirst.h"
#include "vx/launcher/templates.h"
#include "vx/document/userprofile.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tableobj.h"
#include "vx/printer/vxprinter.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/doc.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace vx::launcher {

namespace {

constexpr UINT kIdsFinishText = 322;
constexpr UINT kIdStartTextEntry = 6017;
constexpr UINT kIdbHeader = 593;

DWORD g_settings = 0;

// Takes over the document: with no template registered it is deleted and null comes back, so the
// caller must go on with the result and not with the pointer it passed in. A frame that can't be
// created still leaves a valid document.
CVeDoc* DefaultAdopt(CVeDoc* doc)
{
    CWinApp* app = AfxGetApp();
    CDocTemplate* tmpl = app && app->m_pDocManager && !app->m_pDocManager->GetTemplates().empty()
                             ? app->m_pDocManager->GetTemplates().front()
                             : nullptr;
    if (!tmpl) {
        delete doc;
        return nullptr;
    }
    tmpl->AddDocument(doc);
    CFrameWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
    tmpl->SetDefaultTitle(doc);
    if (frame)
        tmpl->InitialUpdateFrame(frame, doc, TRUE);
    return doc;
}

bool HasText(CVxObj* obj) { return obj && obj->QueryState(VxQuery::TextEditable) != 0; }

} // namespace

// The sender fields of a template, inside groups and table cells too, take the sender text of
// now rather than the one stored with the template.
void RefillInsertionFields(CVxObjList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CVxObj* obj = list.GetNextObj(pos);
        if (auto* group = DYNAMIC_DOWNCAST(CGrpObj, obj)) {
            RefillInsertionFields(group->m_objects);
        } else if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
            CVxObjList cells;
            // The cells are gathered into a local list so that the same recursion serves pages,
            // groups and tables, at any depth of nesting.
            table->GetRangeRect(cells, nullptr);
            RefillInsertionFields(cells);
        } else if ((obj->QueryState(VxQuery::StyleKind) & 0x40) && obj->IsInsertionField()) {
            // The answer is dropped on purpose: the call is made for its effect on the object, not
            // as a test.
            obj->CanBeInsertionField(FALSE);
        }
    }
}

// Replaceable hook that receives ownership of the finished document and returns the one to go on
// with, or null. If the hook itself is null, FinishLayout carries on with the document as it is.
CVeDoc* (*CLaunchPropertySheet::s_adoptDocument)(CVeDoc* doc) = DefaultAdopt;

IMPLEMENT_DYNAMIC(CVxWizardSheet, CVxPropertySheet)
IMPLEMENT_DYNAMIC(CLaunchPropertyPage, CPropertyPageHelp)
IMPLEMENT_DYNAMIC(CLaunchPropertySheet, CVxWizardSheet)

// ---- the page base ----

CLaunchPropertyPage::CLaunchPropertyPage(UINT nIDTemplate) : CPropertyPageHelp(nIDTemplate), m_templateId(nIDTemplate) {}
CLaunchPropertyPage::CLaunchPropertyPage() = default;
CLaunchPropertyPage::~CLaunchPropertyPage() = default;

// Zero means the page has no header picture, and OnPaint then leaves the painting to the base
// class.
int CLaunchPropertyPage::HeaderPlaceholder(UINT templateId)
{
    switch (templateId) {
    case kIddLaunchSample: return 10140;
    case kIddDbFile: return 10175;
    case kIddDbCsv: return 11294;
    case kIddDbSql: return 10209;
    case kIddDbTable: return 10180;
    default: return 0;
    }
}

BOOL CLaunchPropertyPage::DrawHeaderPicture(CDC& dc)
{
    const int placeholder = HeaderPlaceholder(m_templateId);
    CWnd* at = placeholder ? GetDlgItem(placeholder) : nullptr;
    if (!at)
        return FALSE;
    if (!m_headerLoaded) {
        // Set before the attempt, so a missing bitmap is not looked up again at every repaint.
        m_headerLoaded = true;
        CBitmap bitmap;
        if (vx::LoadBitmapResource(bitmap, kIdbHeader)) {
            m_header = std::make_unique<QImage>(bitmap.ToImage().convertToFormat(QImage::Format_RGB32));
            if (m_header->isNull())
                m_header.reset();
        }
    }
    if (!m_header)
        return FALSE;
    CRect r;
    at->GetWindowRect(&r);
    ScreenToClient(&r);
    // The bitmap is meant for 96 dpi and grows with the screen: at 144 dpi a width of 400 is drawn
    // as 600. The lower bound of 1 keeps a zero dpi from giving an empty picture. Only the top
    // left corner of the placeholder matters, not its size.
    const int dpiX = std::max(1, GetWidget() ? GetWidget()->logicalDpiX() : 96);
    const int dpiY = std::max(1, GetWidget() ? GetWidget()->logicalDpiY() : 96);
    // The painting is not mirrored in a right-to-left page, so the picture needs no turning
    // back: it reads as drawn in either direction.
    CDC from;
    if (!from.AttachImage(m_header.get()))
        return FALSE;
    dc.SetStretchBltMode(HALFTONE);
    dc.StretchBlt(r.left, r.top, m_header->width() * dpiX / 96, m_header->height() * dpiY / 96, &from, 0, 0,
                  m_header->width(), m_header->height(), SRCCOPY);
    from.DeleteDC();
    return TRUE;
}

void CLaunchPropertyPage::OnPaint()
{
    if (!HeaderPlaceholder(m_templateId)) {
        CPropertyPageHelp::OnPaint();
        return;
    }
    CPaintDC dc(GetWidget());
    DrawHeaderPicture(dc);
}

CLaunchPropertySheet* CLaunchPropertyPage::GetLaunchSheet() const
{
    return vx::DynamicDowncast<CLaunchPropertySheet>(GetSheet());
}

// Pages are numbered in the order DoModal adds them; an index out of range gives null.
CPropertyPage* CLaunchPropertyPage::GetSheetPage(int index) const
{
    CPropertySheet* sheet = GetSheet();
    return sheet && index >= 0 && index < sheet->GetPageCount() ? sheet->GetPage(index) : nullptr;
}

// Asks for the wizard base class, not the launch sheet, so a page also finds its document when
// another kind of wizard hosts it.
CVxDoc* CLaunchPropertyPage::GetSheetDocument() const
{
    auto* sheet = vx::DynamicDowncast<CVxWizardSheet>(GetSheet());
    return sheet ? sheet->GetWizardDocument() : nullptr;
}

int CLaunchPropertyPage::GetIndex() const
{
    CPropertySheet* sheet = GetSheet();
    return sheet ? sheet->GetPageIndex(const_cast<CLaunchPropertyPage*>(this)) : -1;
}

// Returns before the sheet has handled the message, unlike SendSheet, which waits for it. Both
// drop the message when the sheet has no window yet.
void CLaunchPropertyPage::PostSheet(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (CPropertySheet* sheet = GetSheet(); sheet && sheet->GetSafeHwnd())
        sheet->PostMessage(message, wParam, lParam);
}

void CLaunchPropertyPage::SendSheet(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (CPropertySheet* sheet = GetSheet(); sheet && sheet->GetSafeHwnd())
        sheet->SendMessage(message, wParam, lParam);
}

// Skips the page in the direction the user was moving. Posting lets the current page change finish
// before the next button press is handled.
void CLaunchPropertyPage::PassOn() const
{
    PostSheet(PSM_PRESSBUTTON, m_passDirection ? PSBTN_NEXT : PSBTN_BACK, 0);
}

void CLaunchPropertyPage::SetFinishButtonText() const
{
    CString text;
    // A missing or empty resource string falls back to OK, so the button is never left blank.
    if (!vx::LoadString(text, kIdsFinishText) || text.IsEmpty())
        text = u"OK";
    if (CPropertySheet* sheet = GetSheet(); sheet && sheet->GetSafeHwnd())
        if (CWnd* finish = sheet->GetDlgItem(kIdWizFinish))
            finish->SetWindowText(text);
}

// ---- the sheet ----

CLaunchPropertySheet::CLaunchPropertySheet(BOOL openedAtStart)
    : CVxWizardSheet(u""), m_openedAtStart(openedAtStart), m_first(std::make_unique<CLaunchDlg>()),
      m_sample(std::make_unique<CLaunchSelectSampleDlg>()), m_file(std::make_unique<CDBSelectFileDlg>()),
      m_sql(std::make_unique<CDBSqlServerDlg>()), m_table(std::make_unique<CDBSelectTableDlg>()),
      m_fields(std::make_unique<CDBSelectMergeFieldDlg>()), m_csv(std::make_unique<CDBCsvConvDlg>())
{
    m_preview = vx::DynamicDowncast<CVeDoc>(RUNTIME_CLASS(CVeDoc)->CreateObject());
    // Once adopted, the document deletes itself when its last view closes, since the sheet no
    // longer owns it by then.
    if (m_preview)
        m_preview->m_bAutoDelete = TRUE;
    // Fixed at construction: the texts and media offered for reuse come from this document for the
    // whole run.
    m_activeDoc = vx::GetActiveVxDoc();
    m_first->m_openedAtStart = openedAtStart;
}

CLaunchPropertySheet::~CLaunchPropertySheet()
{
    if (m_preview) {
        if (CDBMerge* merge = m_preview->GetMergeBinding()) {
            CDocument* db = merge->GetDBDoc();
            // The binding is cut before the database document is deleted, so deleting the preview
            // afterwards can't follow a dangling pointer.
            merge->SetDBDoc(nullptr);
            delete db;
        }
        delete m_preview;
        m_preview = nullptr;
    }
}

CVxDoc* CLaunchPropertySheet::GetWizardDocument() const { return m_preview; }

// Hands ownership to the caller. With the member cleared, the destructor leaves the document
// alone.
CVeDoc* CLaunchPropertySheet::TakePreviewDocument()
{
    CVeDoc* doc = m_preview;
    m_preview = nullptr;
    return doc;
}

DWORD& CLaunchPropertySheet::Settings() { return g_settings; }

void CLaunchPropertySheet::LoadLaunchSettings()
{
    // The value in memory is the default, so a profile without this entry changes nothing.
    g_settings = DWORD(vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"LaunchSettings", int(g_settings)));
}

void CLaunchPropertySheet::SaveLaunchSettings()
{
    vx::CurrentProfile().WriteProfileInt(u"Layout Settings", u"LaunchSettings", int(g_settings));
}

BOOL CLaunchPropertySheet::DestroyWindow()
{
    // The grid is emptied while its window still exists, hence before the base class takes the
    // windows down.
    m_fields->ClearRecordGrid();
    return CVxWizardSheet::DestroyWindow();
}

// Returns 1 when the file was loaded, 0 when it could not be and -1 when it is already shown.
// Holding Shift forces a reload of the same path.
int CLaunchPropertySheet::LoadPreview(const CString& path)
{
    if (path == m_previewPath && !(GetKeyState(VK_SHIFT) & 0x8000))
        return -1;
    if (!m_preview)
        return 0;
    // Also forgets the old path, so after a failed open the preview is empty and the same file can
    // be tried again without Shift.
    ClosePreview();
    if (!m_preview->OpenDocumentEx(path, VX_OPEN_NO_DATABASE))
        return 0;
    // A template starts unbound; the wizard pages bind a database when asked to.
    m_preview->UnbindAllObjects();
    if (CDBMerge* merge = m_preview->GetMergeBinding())
        merge->Clear();
    m_preview->RefreshTextObjects();
    if (CLayoutPage* page = m_preview->GetActivePage())
        RefillInsertionFields(page->m_objects);
    // Only the last extension is cut: a file named Box.v2.abc gets the title Box.v2.
    m_preview->SetTitle(CString(vx::WidePath(std::filesystem::path(vx::NativePath(path.View())).stem().string())));
    m_previewPath = path;
    return 1;
}

// Empties the document but keeps the object, which the pages and the next LoadPreview go on using.
BOOL CLaunchPropertySheet::ClosePreview()
{
    if (!m_preview)
        return FALSE;
    m_preview->DeleteContents();
    m_previewPath.Empty();
    return TRUE;
}

// Looks only at objects directly on the page, not inside groups, just as CopyTextsFromActive does.
bool CLaunchPropertySheet::ActiveHasTaggedTexts() const
{
    CLayoutPage* page = m_activeDoc ? m_activeDoc->GetActivePage() : nullptr;
    if (!page)
        return false;
    for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
        CVxObj* obj = page->m_objects.GetNextObj(pos);
        if (obj->m_attributeId != 0 && HasText(obj))
            return true;
    }
    return false;
}

// Pairs texts by attribute id in list order, using each source once. If the template has three
// texts with id 5 and the active layout two, the first two are filled in order and the third keeps
// its own text.
void CLaunchPropertySheet::CopyTextsFromActive()
{
    CLayoutPage* target = m_preview ? m_preview->GetActivePage() : nullptr;
    CLayoutPage* source = m_activeDoc ? m_activeDoc->GetActivePage() : nullptr;
    if (!target || !source)
        return;
    std::vector<CVxObj*> used;
    for (POSITION pos = target->m_objects.GetHeadPosition(); pos;) {
        CVxObj* a = target->m_objects.GetNextObj(pos);
        if (a->m_attributeId == 0 || !HasText(a))
            continue;
        for (POSITION p2 = source->m_objects.GetHeadPosition(); p2;) {
            CVxObj* b = source->m_objects.GetNextObj(p2);
            if (b->m_attributeId != a->m_attributeId || !HasText(b) || std::find(used.begin(), used.end(), b) != used.end())
                continue;
            CString text;
            b->GetText(text);
            // Setting the text may resize the object, so the template's rectangle is kept to
            // compare with.
            const CRect before(a->m_rect);
            a->SetText(text);
            CRect after(a->m_rect);
            bool back = false;
            if (!before.IsRectEmpty()) {
                // A text may shrink but not outgrow its place, and each axis is judged alone: from
                // 100 wide and 20 high to 140 by 15, the width goes back to 100 and the height
                // stays 15. An empty starting rectangle sets no limit.
                if (after.Width() > before.Width()) {
                    after.left = before.left;
                    after.right = before.right;
                    back = true;
                }
                if (after.Height() > before.Height()) {
                    after.top = before.top;
                    after.bottom = before.bottom;
                    back = true;
                }
                if (back)
                    a->SetRect(after);
            }
            used.push_back(b);
            break;
        }
    }
}

INT_PTR CLaunchPropertySheet::DoModal()
{
    // Remembered before any page runs, so that a cancel can put it back.
    CVXPrinter* previous = GetPrinterList().GetCurrentPrinter();
    LoadLaunchSettings();
    // The order of these calls fixes the page indexes that GetSheetPage and GetIndex work with.
    AddPage(m_first.get());
    AddPage(m_sample.get());
    AddPage(m_file.get());
    AddPage(m_csv.get());
    AddPage(m_sql.get());
    AddPage(m_table.get());
    AddPage(m_fields.get());
    SetWizardMode();
    const INT_PTR result = CVxWizardSheet::DoModal();
    // Comes before the cancel test, so the wish not to see the wizard at start is kept even when
    // the user cancels.
    if (m_openedAtStart && m_first->m_dontShow) {
        vx::AppUserProfile().m_settings[vx::profile::kStartAction] = 1;
        vx::CurrentProfile().WriteProfileInt(u"Settings", u"StartAction", 1);
    }
    if (result == IDCANCEL) {
        if (previous)
            GetPrinterList().SetCurrentPrinter(previous);
        // The printer is restored first, because the active layout's sheet is then updated from
        // it.
        if (m_activeDoc && m_activeDoc->GetActivePage())
            m_activeDoc->GetActivePage()->m_sheet.UpdateFromPrinter(0xC000061E);
        return IDCANCEL;
    }
    if (!m_preview)
        return -1;
    FinishLayout(result);
    return result;
}

void CLaunchPropertySheet::FinishLayout(INT_PTR)
{
    DWORD& s = g_settings;
    // With no active document neither choice can apply, and both stored bits keep their earlier
    // values.
    if (m_activeDoc) {
        if (m_sample->m_useActiveText) {
            CopyTextsFromActive();
            s |= kLaunchUseActiveText;
        } else {
            s &= ~kLaunchUseActiveText;
        }
        if (m_sample->m_useCurrentMedia && m_activeDoc->GetActivePage() && m_preview->GetActivePage()) {
            RECT before{};
            // The old sheet rectangle has to be measured before the sheet is replaced, as the
            // refit works from the old one to the new.
            m_preview->CalcSheetRect(&before, nullptr, FALSE);
            m_preview->GetActivePage()->m_sheet = m_activeDoc->GetActivePage()->m_sheet;
            m_preview->RefitObjectsToSheet(before, FALSE, FALSE);
            s |= kLaunchUseCurrentMedia;
        } else {
            s &= ~kLaunchUseCurrentMedia;
        }
    }
    const DWORD media = m_first->m_media;
    if (media)
        s |= kLaunchMediaChosen;
    else
        s &= ~kLaunchMediaChosen;
    const int tab = m_first->m_tab;
    if (tab == 0) {
        m_preview->InitNewDocument(FALSE);
        if (CLayoutPage* page = m_preview->GetActivePage()) {
            // The first cell stands for orientation 0, any other selection for 1.
            page->m_sheet.m_orientation = m_first->m_cells.GetSelectedCell() == 0 ? 0 : 1;
            // The chosen size goes through the sheet's own media selection, which also sets the
            // margins and the length of a continuous tape and says which parts to re-read.
            if (media)
                page->m_sheet.UpdateFromPrinter(page->m_sheet.ApplySetting(VX_SHEET_TAPE_FORMAT, INT_PTR(media), TRUE));
        }
        s &= ~(kLaunchBit1 | kLaunchTabMask);
        // Posted, not sent: the document gets its frame only further down, and the command has to
        // wait for that.
        if (vx::AppUserProfile().m_settings[vx::profile::kEditTextNew])
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_COMMAND, kIdStartTextEntry, 0);
    } else {
        s &= ~(kLaunchBit1 | kLaunchTabMask);
        // The chosen tab is kept in the second byte, so tab 2 is stored as 0x200. The branch for
        // tab 0 just clears the field.
        s |= (DWORD(tab) & 0xFF) << 8;
        // Marks the layout as unsaved, so closing it asks whether to save.
        m_preview->SetModifiedFlag(TRUE);
    }
    // Ownership leaves the sheet before the hook runs, since the hook may delete the document; the
    // result can be null and is tested below.
    CVeDoc* doc = TakePreviewDocument();
    doc = s_adoptDocument ? s_adoptDocument(doc) : doc;
    // A printer's template is mostly texts to fill in: the first free one takes the typing.
    if (doc && tab == 1)
        StartTextEdit(doc);
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->RefreshPropertyBars();
    // Reached only when the wizard was not cancelled, so a cancelled run doesn't write its choices
    // to the profile.
    SaveLaunchSettings();
}

// Takes the first text directly on the page that is not bound to a field and returns what its edit
// call says; if that fails, no later text is tried.
BOOL CLaunchPropertySheet::StartTextEdit(CVxDoc* doc)
{
    CVxView* view = doc ? doc->GetFirstLabelView() : nullptr;
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!view || !page)
        return FALSE;
    for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
        auto* text = vx::DynamicDowncast<CTextObj>(page->m_objects.GetNextObj(pos));
        if (text && text->IsBoundToField() == 0)
            return text->StartInPlaceEdit(view);
    }
    return FALSE;
}

// The sheet lives only for this call, and its destructor disposes of a preview document that was
// not handed over.
void RunLauncher(BOOL openedAtStart)
{
    CLaunchPropertySheet sheet(openedAtStart);
    sheet.DoModal();
}

} // namespace vx::launcher
