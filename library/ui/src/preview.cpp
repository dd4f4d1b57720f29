// The preview pane: a text file's first lines, another file's thumbnail at the chosen size, or
// a message when there is nothing to show.
#include "vx/archive/preview.h"

#include "vx/archive/editorlink.h"
#include "vx/archive/thumbmaker.h"

#include "vx/archive/shelverapp.h"
#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/thumbnail.h"
#include "vx/text/textdraw.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/cursor.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>

#include <fstream>
#include <string>

IMPLEMENT_DYNCREATE(CPreView, CScrollView)

namespace {

constexpr const char16_t* kSection = u"Layout Settings";
constexpr const char16_t* kPreviewSize = u"PreviewSize";
constexpr int kDefaultSize = 100;
constexpr int kMaxLines = 256;
// A text "file" of one endless line is not read into memory whole.
constexpr size_t kMaxTextBytes = size_t(1) << 20;
constexpr UINT kIdProperties = 20032;
// Counted in the menu as loaded. OnContextMenu uses it before it deletes entries 1 and 2, which
// would move this one to position 2.
constexpr int kSizeMenuPosition = 4;
// DT_NOPREFIX keeps an "&" in a file as a character instead of an underline mark.
constexpr UINT kTextFormat = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;

// The extension after the name's last period, without it.
CString ExtensionOf(const CString& path)
{
    // The folder part goes first, so a period in a folder name does not count: C:\a.b\readme has
    // no extension.
    const CString name = vx::contents::GetFileNamePart(path);
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

// Kinds without a preview, compared without regard to case. SetFile tests for "txt" before it asks
// here.
bool ShowsNothing(const CString& extension)
{
    if (extension.IsEmpty())
        return true;
    for (const char16_t* kind : {u"html", u"htm", u"tdx", u"csv", u"tq3", u"msq"})
        if (extension.CompareNoCase(kind) == 0)
            return true;
    return false;
}

// UTF-8 when the bytes are that, else the ANSI code page.
CString DecodeText(std::string bytes)
{
    // The byte order mark would otherwise become a character of the text. Fewer than three bytes
    // simply compare unequal.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    if (bytes.empty())
        return CString();
    // The preview reads the head of the file: a character cut at its end is no sign of 1250.
    return CString(vx::MultiByteToWide(vx::OutsideTextCodePage(bytes, true), bytes));
}

int StoredSize()
{
    // Percent, from 1 to 1000: 0, -5 and 1500 all give 100.
    const int size = int(vx::CurrentProfile().GetProfileIntW(kSection, kPreviewSize, kDefaultSize));
    // A size out of all reason would ask for a picture of gigabytes.
    return size > 0 && size <= 1000 ? size : kDefaultSize;
}

} // namespace

BEGIN_MESSAGE_MAP(CPreView, CScrollView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(CPreView::kMsgThumbnailMade, OnThumbnailMade)
    ON_MESSAGE(WM_VX_PREVIEW_RELOAD, OnReload)
    ON_UPDATE_COMMAND_UI(kIdProperties, OnUpdateProperties)
END_MESSAGE_MAP()

CPreView::CPreView() : m_nPreviewSize(StoredSize()) {}

// The constructor of the next pane reads this size back through StoredSize.
CPreView::~CPreView()
{
    DeletePicture();
    vx::CurrentProfile().WriteProfileInt(kSection, kPreviewSize, m_nPreviewSize);
}

// Gives the menu command for a percentage. One without a case of its own, such as 110, is marked
// as 200.
UINT CPreView::ZoomCommand(int percent)
{
    switch (percent) {
    case 50: return 20080;
    case 75: return 20081;
    case 100: return 20082;
    case 125: return 20083;
    case 150: return 20084;
    default: return ID_PREVIEW_SIZE_200;
    }
}

void CPreView::MarkZoom(CMenu* menu, int percent)
{
    if (menu)
        menu->CheckMenuRadioItem(ID_PREVIEW_SIZE_50, ID_PREVIEW_SIZE_200, ZoomCommand(percent), MF_BYCOMMAND);
}

// Also (0, 0) when the bitmap cannot be queried; OnDraw then skips the picture.
CSize CPreView::GetPictureSize() const
{
    BITMAP bm{};
    if (!m_pPicture || !m_pPicture->GetBitmap(&bm))
        return CSize(0, 0);
    return CSize(bm.bmWidth, bm.bmHeight);
}

void CPreView::DeletePicture() { m_pPicture.reset(); }

int CPreView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CScrollView::OnCreate(lpcs) == -1)
        return -1;
    // The pane draws its texts through the text layer.
    vx::InstallTextLayer();
    // Registering needs the window, so it follows the base call. A failure here makes the creation
    // of the pane fail.
    return m_dropTarget.Register(this) ? 0 : -1;
}

void CPreView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, SIZE{100, 100});
    // FALSE only marks the menu entry; there is no file to load yet.
    SetZoom(m_nPreviewSize, FALSE);
    SetMessage(1);
}

// FALSE means that the text could not be opened or that the kind has no preview. TRUE does not
// promise a picture: the thumbnail may have failed or may still be in the making.
BOOL CPreView::SetFile(const CString& path, const CString& displayName)
{
    CWaitCursor wait;
    // SetZoom and OnReload pass this very member as path, so it must not be emptied before path
    // has been used.
    m_strFilePath = path;
    m_strDisplayName = displayName;
    // The empty extension then leads to the FALSE return below.
    if (path.IsEmpty()) {
        m_strText.Empty();
        DeletePicture();
    }
    const CString extension = ExtensionOf(path);
    if (extension.CompareNoCase(u"txt") == 0) {
        if (!ReadText(path))
            return FALSE;
    } else if (ShowsNothing(extension)) {
        Invalidate();
        return FALSE;
    } else {
        MakeThumbnail(path);
    }
    if (!m_strText.IsEmpty()) {
        CRect client;
        GetClientRect(&client);
        // Text takes the pane's own size and wraps inside it; a picture takes its full size, so
        // that a large one can be scrolled.
        SetScrollSizes(MM_TEXT, SIZE{client.Width(), client.Height()});
    } else if (m_pPicture) {
        const CSize size = GetPictureSize();
        SetScrollSizes(MM_TEXT, SIZE{size.cx, size.cy});
    }
    Invalidate();
    return TRUE;
}

bool CPreView::ReadText(const CString& path)
{
    std::ifstream in;
    char buffer[4096];
    // Set before open, since a stream may ignore a buffer given to it later.
    in.rdbuf()->pubsetbuf(buffer, sizeof buffer);
    in.open(vx::NativePath(path.View()), std::ios::binary);
    if (!in)
        return false;
    m_strText.Empty();
    DeletePicture();
    // Byte by byte through the buffer, so that a line without end is not read whole. A line's
    // "\n" goes in when the next line begins: the text ends without one.
    std::string text;
    int lines = 0;
    bool pending = false;
    // The size is tested before the next byte is taken. For "a\r\n\r\nb" the text grows to "a\r",
    // drops the "\r", gets "\n" and "\r" from the second line, drops that "\r" too, and ends as
    // "a\n\nb".
    for (char c; text.size() < kMaxTextBytes && in.get(c);) {
        if (c == '\n') {
            // Still pending here means an empty line: it adds only the line break owed by the line
            // before.
            if (pending)
                text += '\n';
            else if (!text.empty() && text.back() == '\r')
                text.pop_back();
            if (++lines == kMaxLines)
                break;
            pending = true;
            continue;
        }
        if (pending)
            text += '\n';
        pending = false;
        text += c;
    }
    // A last line without "\n" can still end in "\r".
    if (!pending && !text.empty() && text.back() == '\r')
        text.pop_back();
    // Decoded in one piece, so a character of several bytes is not split between lines or buffers.
    m_strText = DecodeText(std::move(text));
    return true;
}

// The result of GetPictureThumbnail decides: above zero the picture is there, zero means none, and
// below zero the maker is asked and OnThumbnailMade finishes the work.
void CPreView::MakeThumbnail(const CString& path)
{
    m_strText.Empty();
    DeletePicture();
    // An answer still on its way for an earlier request no longer matches and is dropped.
    m_nAsked = 0;
    // Multiplied before it is divided: 150 / 100 alone would be cut to 1.
    const int size = m_nPreviewSize * vx::kThumbnailSide / 100;
    QImage picture;
    const int made = CShelverDoc::GetPictureThumbnail(path, size, &picture);
    // Without a window there is nowhere to send the notice, so the pane stays without a picture.
    if (made < 0 && GetSafeHwnd()) {
        // Drawn by the editor in the background: the pane does not wait for it.
        m_nAsked = ++m_nLastTicket;
        GetThumbnailMaker().Ask({path, ThumbnailImageType(path), size, GetSafeHwnd(), kMsgThumbnailMade, m_nAsked});
        return;
    }
    if (made <= 0 || picture.isNull())
        return;
    auto bitmap = std::make_unique<CBitmap>();
    if (bitmap->FromImage(picture))
        m_pPicture = std::move(bitmap);
}

LRESULT CPreView::OnThumbnailMade(WPARAM, LPARAM)
{
    // Takes whatever is ready for this window, so one notice may bring several results or none.
    // Ticket and path must both match the file now shown.
    for (auto& made : GetThumbnailMaker().Take(GetSafeHwnd())) {
        // Another file was shown since it was asked for.
        if (made.ticket != m_nAsked || made.path != m_strFilePath)
            continue;
        m_nAsked = 0;
        if (!made.picture || made.picture->isNull())
            continue;
        auto bitmap = std::make_unique<CBitmap>();
        if (!bitmap->FromImage(*made.picture))
            continue;
        m_pPicture = std::move(bitmap);
        const CSize shown = GetPictureSize();
        // SetFile had no picture to measure when it returned, so the scroll range is set here.
        SetScrollSizes(MM_TEXT, SIZE{shown.cx, shown.cy});
        Invalidate();
    }
    return 0;
}

void CPreView::OnDestroy()
{
    // Done while the handle is still valid, since requests are kept under it.
    GetThumbnailMaker().Forget(GetSafeHwnd());
    m_nAsked = 0;
    CScrollView::OnDestroy();
}

BOOL CPreView::SetMessage(int type)
{
    static const UINT kIds[] = {IDS_PREVIEW_NOTHING, IDS_PREVIEW_SEVERAL, IDS_PREVIEW_NONE};
    m_strMessage.Empty();
    // Types 1 to 3 pick entries 0 to 2, so 2 gives IDS_PREVIEW_SEVERAL. The range test comes first
    // and guards the index; another type leaves the message empty and returns FALSE.
    const BOOL loaded = type >= 1 && type <= 3 && vx::LoadString(m_strMessage, kIds[type - 1]);
    Invalidate();
    return loaded;
}

void CPreView::ClearMessage()
{
    m_strMessage.Empty();
    Invalidate();
}

void CPreView::SetZoom(int percent, BOOL bReload)
{
    // Stored before the reload, because MakeThumbnail takes its size from here.
    m_nPreviewSize = percent;
    if (bReload)
        SetFile(m_strFilePath, m_strDisplayName);
    if (CWnd* main = AfxGetMainWnd())
        MarkZoom(main->GetMenu(), percent);
}

LRESULT CPreView::OnReload(WPARAM, LPARAM)
{
    SetFile(m_strFilePath, m_strDisplayName);
    return 0;
}

// File text comes first, then the picture; the message shows only when there is neither.
void CPreView::OnDraw(CDC* pDC)
{
    CFont font;
    font.CreateStockObject(DEFAULT_GUI_FONT);
    CFont* oldFont = pDC->SelectObject(&font);
    const CString* text = nullptr;
    if (!m_strText.IsEmpty())
        text = &m_strText;
    else if (!m_pPicture && !m_strMessage.IsEmpty())
        text = &m_strMessage;
    if (text) {
        CRect client;
        GetClientRect(&client);
        RECT rc{0, 0, client.Width(), client.Height()};
        // The first call only measures: it stretches the rectangle to the wrapped text, and the
        // second call draws into it.
        pDC->DrawText(text->GetString(), text->GetLength(), &rc, kTextFormat | DT_CALCRECT);
        pDC->DrawText(text->GetString(), text->GetLength(), &rc, kTextFormat);
    }
    // The stock font must be out of the device context before font goes out of scope.
    pDC->SelectObject(oldFont);
    const CSize size = GetPictureSize();
    if (m_pPicture && size.cx > 0 && size.cy > 0) {
        CDC memory;
        memory.CreateCompatibleDC(pDC);
        CBitmap* oldBitmap = memory.SelectObject(m_pPicture.get());
        pDC->BitBlt(0, 0, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
        // Releases the picture, which m_pPicture still owns, before the memory context is
        // destroyed.
        memory.SelectObject(oldBitmap);
    }
}

void CPreView::OnContextMenu(CWnd*, CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_PREVIEW_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    MarkZoom(popup->GetSubMenu(kSizeMenuPosition), m_nPreviewSize);
    if (GetViewMode() & VX_VIEW_TRANSFER) {
        // From the back: with entry 1 deleted first, the old entry 3 would stand at position 2.
        popup->DeleteMenu(2, MF_BYPOSITION);
        popup->DeleteMenu(1, MF_BYPOSITION);
    }
    // From the keyboard the menu opens at the pane's corner.
    if (point.x == -1 && point.y == -1) {
        point = CPoint(0, 0);
        ClientToScreen(&point);
    }
    CWnd* owner = AfxGetMainWnd();
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, owner ? owner : this);
}

void CPreView::OnUpdateProperties(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pPicture || !m_strFilePath.IsEmpty());
}

DWORD CPreView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    CPoint screen = point;
    ClientToScreen(&screen);
    // The drag image moves in screen coordinates, while the base class still gets the pane's own
    // point.
    ImageList_DragMove(screen.x, screen.y);
    return CScrollView::OnDragEnter(pDataObject, dwKeyState, point);
}

DWORD CPreView::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    CPoint screen = point;
    ClientToScreen(&screen);
    ImageList_DragMove(screen.x, screen.y);
    return CScrollView::OnDragOver(pDataObject, dwKeyState, point);
}
