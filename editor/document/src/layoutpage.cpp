/*
 * Keeps the pages of a document and the objects on them. The page list owns its pages, and a page
 * deletes its objects when it is destroyed. One page is current, and a temporary page can be set
 * beside it; both pointers have to refer to pages in the list or be null. Pages are found by name,
 * so adding and renaming keep the names distinct. Changes made through the user interface also
 * notify the frame's property bars, while loading only updates the list.
 */
#include "vx/document/layoutpage.h"

#include "vx/document/vxdoc.h"
#include "vx/document/frameservices.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

#include <algorithm>

IMPLEMENT_SERIAL(CLayoutPage, CObject, 0)

CString FormatDefaultPageName(int number)
{
    CString pattern;
    if (!vx::LoadString(pattern, 5952))
        pattern = u"Lap %d";
    CString name;
    name.Format(pattern.GetString(), number);
    return name;
}

// ---- CLayoutPage -----------------------------------------------------------------------

CLayoutPage::CLayoutPage()
{
    SetNumber(1);
}

CLayoutPage::CLayoutPage(int number)
{
    SetNumber(number);
}

CLayoutPage::~CLayoutPage()
{
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        m_objects.GetNextObj(pos)->Delete();
    m_objects.RemoveAll();
}

// Also replaces the page name with the default for this number, so a name given by the user has to
// be set afterwards.
void CLayoutPage::SetNumber(int number)
{
    m_number = number;
    m_name = FormatDefaultPageName(number);
    m_sheet.UpdateMonochrome();
    m_sheet.UpdateFromPrinter(0);
}

CString CLayoutPage::GetNumberText() const
{
    CString s;
    s.Format(u"%d", m_number);
    return s;
}

// Reaches the background and the cut lines, but not the objects in m_objects.
void CLayoutPage::SetDocument(CVxDoc* doc)
{
    m_background.SetDocument(doc);
    m_cutlines.SetDocument(doc);
}

int CLayoutPage::CountObjectsInState(VxQuery code, LPARAM arg, void* out)
{
    int n = 0;
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        if (m_objects.GetNextObj(pos)->QueryState(code, arg, out))
            ++n;
    return n;
}

BOOL CLayoutPage::GetPrintCounts(int& bound, int& numbered, int& labels)
{
    bound = CountObjectsInState(VxQuery::BoundToField);
    numbered = CountObjectsInState(VxQuery::HasNumbering);
    m_cutlines.CollectCuts();
    // Cuts separate labels, so there is one label more than cuts: no cut means 1 label, 3 cuts
    // mean 4. The cuts must be collected before they are counted.
    labels = m_cutlines.GetCutCount(TRUE) + 1;
    return TRUE;
}

// ---- CLayoutPageList -------------------------------------------------------------------

CLayoutPageList::CLayoutPageList(CVxDoc* doc) : m_document(doc)
{
    Reset();
}

CLayoutPageList::~CLayoutPageList()
{
    Clear();
}

void CLayoutPageList::Clear()
{
    std::vector<CLayoutPage*> pages;
    // The list and its pointers are emptied before the first page is deleted, so code reached from
    // a page's destructor finds no half-deleted page here.
    pages.swap(m_pages);
    m_current = nullptr;
    m_temporary = nullptr;
    m_lastNumber = 1;
    for (CLayoutPage* p : pages)
        delete p;
}

// Leaves exactly one page, numbered 1 and current.
void CLayoutPageList::Reset()
{
    Clear();
    auto* page = new CLayoutPage(m_lastNumber);
    m_current = page;
    m_pages.push_back(page);
    page->SetDocument(m_document);
}

BOOL CLayoutPageList::SetPageOrder(const std::vector<CLayoutPage*>& pages)
{
    // Accepts the same pages in another order and nothing else. A missing page would leak and a
    // repeated one would be deleted twice.
    if (!std::is_permutation(pages.begin(), pages.end(), m_pages.begin(), m_pages.end()))
        return FALSE;
    m_pages = pages;
    return TRUE;
}

int CLayoutPageList::IndexOf(const CLayoutPage* page) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

int CLayoutPageList::SetTemporaryPage(CLayoutPage* page)
{
    // A page that is not in the list, or null, clears the temporary page.
    m_temporary = IndexOf(page) >= 0 ? page : nullptr;
    if (m_document)
        m_document->m_cachedSheetRect = RECT{};
    return 0;
}

CLayoutPage* CLayoutPageList::FindPageByName(LPCTSTR name) const
{
    const CString n(name ? name : u"");
    for (CLayoutPage* p : m_pages)
        if (p->m_name == n)
            return p;
    return nullptr;
}

// Returns 0 when the name was set or is unchanged, 2300 for a forbidden character and 2301 for a
// name in use.
UINT CLayoutPageList::RenameCurrentPage(LPCTSTR name)
{
    if (!m_current)
        return 0;
    const CString n(name ? name : u"");
    for (char16_t c : std::u16string_view(u".\\/:!"))
        if (n.Find(c) >= 0)
            return 2300;
    // Has to come before the search for duplicates, which would otherwise find the current page
    // itself.
    if (n == m_current->m_name)
        return 0;
    if (FindPageByName(n))
        return 2301;
    m_current->m_name = n;
    return 0;
}

void CLayoutPageList::NotifyPageChanged(CLayoutPage* page)
{
    IVxFrameServices* frame = vx::FrameServices();
    if (!page || !frame)
        return;
    frame->PostToPropertyBars(VXM_PAPER_CHANGED, WPARAM(-1), reinterpret_cast<LPARAM>(&page->m_sheet));
    frame->PostToPropertyBars(PBM_DATABASE, 0x8000, 0);
    frame->PostToPropertyBars(VXM_TEXT_STATUS, WPARAM(-1), 0);
    frame->PostToPropertyBars(VXM_FONT_STATUS, WPARAM(-1), 0);
    frame->PostToTextBoxBar(VXM_TEXT_STATUS, WPARAM(-1), 0);
    frame->RefreshPropertyBars();
}

CLayoutPage* CLayoutPageList::AddPage(CLayoutPage* source, BOOL detachFields)
{
    if (GetCount() >= VX_MAX_PAGES)
        return nullptr;
    // Skips numbers whose default name is taken: with m_lastNumber at 2 and a page already called
    // by the default name for 3, the new page gets number 4.
    while (FindPageByName(FormatDefaultPageName(m_lastNumber + 1)))
        ++m_lastNumber;
    auto* page = new CLayoutPage(m_lastNumber + 1);
    m_pages.push_back(page);
    // The new page has to be current before the clones are added, because AddObject is not told
    // which page to use.
    m_current = page;
    page->SetDocument(m_document);
    ++m_lastNumber;

    if (source) {
        page->m_sheet = source->m_sheet;
        static_cast<CVxObj&>(page->m_background) = source->m_background;
        page->m_cutlines = source->m_cutlines;
        // The document is set again because the assignments above may have replaced it.
        page->m_cutlines.SetDocument(m_document);
        page->m_background.SetDocument(m_document);
        int code = 400;
        for (POSITION pos = source->m_objects.GetHeadPosition(); pos;) {
            CVxObj* clone = source->m_objects.GetNextObj(pos)->Clone();
            if (!clone)
                continue;
            if (m_document) {
                if (detachFields) {
                    // An open binding is told to release the clone; without one, the field is
                    // cleared on the clone directly.
                    if (CDBMerge* merge = m_document->GetMergeBinding())
                        merge->BindObject(clone, nullptr);
                    else
                        clone->SetMergeField(nullptr, VX_FIELDS_TEXT);
                }
                m_document->BeginPendingUndoStep(&code);
                m_document->AddObject(clone, FALSE, 0);
            } else {
                page->m_objects.AddTail(clone);
            }
        }
    }
    NotifyPageChanged(page);
    return page;
}

CLayoutPage* CLayoutPageList::SetCurrentPage(CLayoutPage* page)
{
    if (!page)
        return nullptr;
    if (m_document)
        m_document->EndSelection();
    m_current = page;
    page->SetDocument(m_document);
    if (m_document) {
        m_document->ApplyFieldDisplay(m_document->IsFieldNameDisplay(), FALSE);
        m_document->UpdateAllViews(nullptr, VX_HINT_FIELDS);
    }
    NotifyPageChanged(page);
    return page;
}

void CLayoutPageList::DeletePage(CLayoutPage* page)
{
    // The last remaining page and pages from outside the list are left alone.
    const int index = IndexOf(page);
    if (GetCount() <= 1 || index < 0)
        return;
    IVxFrameServices* frame = vx::FrameServices();
    if (page == m_current) {
        // The neighbour behind takes over, or the one before if the last page goes: of three
        // pages, deleting index 0 or 2 selects index 1. This happens before the deletion, so that
        // m_current does not point at a deleted page.
        CLayoutPage* next = index + 1 < GetCount() ? m_pages[std::size_t(index + 1)] : m_pages[std::size_t(index - 1)];
        SetCurrentPage(next);
        if (frame)
            frame->SelectPageTab(next->m_name);
    }
    if (frame)
        frame->RemovePageTab(page->m_name);
    if (m_temporary == page)
        m_temporary = nullptr;
    m_pages.erase(m_pages.begin() + index);
    delete page;
}

// Falls back to the first page for an unknown name, and to a fresh page if the list is empty, so
// the result is not null. Unlike SetCurrentPage, it neither ends the selection nor notifies the
// frame.
CLayoutPage* CLayoutPageList::SelectPageByName(LPCTSTR name)
{
    CLayoutPage* page = FindPageByName(name);
    if (!page && !m_pages.empty())
        page = m_pages.front();
    if (!page) {
        Reset();
        page = m_current;
    }
    m_current = page;
    page->SetDocument(m_document);
    return m_current;
}

int CLayoutPageList::CountObjectsInState(VxQuery code, LPARAM arg, void* out)
{
    int n = 0;
    for (CLayoutPage* p : m_pages)
        n += p->CountObjectsInState(code, arg, out);
    return n;
}

// Takes ownership of the page and makes it current. The highest number is kept: after loading 1, 5
// and 3, the next added page starts its search at 6.
void CLayoutPageList::AppendLoadedPage(CLayoutPage* page)
{
    if (!page)
        return;
    m_pages.push_back(page);
    m_current = page;
    page->SetDocument(m_document);
    m_lastNumber = std::max(m_lastNumber, page->m_number);
}

void CLayoutPageList::UpdatePageMenu(CCmdUI* placeholder, VxPageMenu& menu)
{
    if (!placeholder)
        return;
    const std::size_t at = placeholder->m_nIndex;
    if (at > menu.items.size())
        return;
    // The placeholder's own text is saved once, before page entries overwrite it, so that it can
    // be shown again when there are no pages.
    if (!m_menuTextKept && at < menu.items.size()) {
        m_menuText = menu.items[at].text;
        m_menuTextKept = TRUE;
    }
    if (m_pages.empty()) {
        if (at < menu.items.size()) {
            if (m_menuTextKept)
                menu.items[at].text = m_menuText;
            menu.items[at].enabled = FALSE;
        }
        return;
    }
    // Drops the placeholder and everything behind it, including the page entries of an earlier
    // call.
    menu.items.resize(at);
    // Only the ids reserved for pages are handed out: a longer list (a file may hold more
    // pages than can be added) stops at the last reserved id.
    const int shown = std::min(GetCount(), VX_PAGE_MENU_ITEMS);
    const CLayoutPage* active = GetActivePage();
    for (int i = 0; i < shown; ++i) {
        CLayoutPage* page = m_pages[std::size_t(i)];
        CString name = page->m_name;
        // A doubled ampersand shows as one and does not become a second shortcut key.
        name.Replace(u"&", u"&&");
        VxPageMenuItem item;
        item.id = VX_ID_PAGE_FIRST + UINT(i);
        // The shortcut is the last digit of the position: the tenth page gets 0 and the eleventh
        // gets 1 again.
        item.text.Format(u"&%d ", (i + 1) % 10);
        item.text += name;
        item.radio = page == active;
        menu.items.push_back(item);
    }
    placeholder->m_nIndexMax = UINT(menu.items.size());
    // The index is left on the last page entry, so a loop that steps it continues behind them: 3
    // pages from index 4 give 6, with a maximum of at least 7.
    placeholder->m_nIndex = UINT(at + std::size_t(shown) - 1);
}
