/*
 * Provides global memory blocks, the clipboard and drag and drop on top of Qt. Data moves in
 * blocks whose handles are checked against a shared set, and ReadMime and WriteMime translate
 * between block layouts and QMimeData. A clipboard write has to run open, empty, set, close, and
 * reaches the system at the close. COleDataSource collects blocks to offer, and COleDataObject
 * reads from such a source, from MIME data or from the clipboard. For drops, COleDropTarget puts a
 * DropFilter on a window's widget, which turns Qt's drag events into calls on the target, and
 * these go on to a CView.
 */
#include "vx/ui/clipboard.h"
#include "vx/base/codepage.h"
#include "vx/ui/view.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

// ---- memory blocks ------------------------------------------------------------------------------

namespace {

// A memory block. Its address serves as the HGLOBAL given to callers, and the vector keeps the
// exact size asked for.
struct Block {
    std::vector<BYTE> bytes;
};

// Blocks may be made and freed on any thread.
std::mutex& BlocksMutex()
{
    static std::mutex m;
    return m;
}

// The live blocks. A handle is valid only while its address is in this set, which is read and
// changed under BlocksMutex.
std::set<Block*>& Blocks()
{
    static std::set<Block*> s;
    return s;
}

// Looks the address up without dereferencing it, so null, freed and foreign handles give nullptr.
// The lock covers the lookup alone: the caller has to keep the block alive while it uses the
// pointer.
Block* AsBlock(HGLOBAL h)
{
    auto* b = static_cast<Block*>(h);
    std::lock_guard lock(BlocksMutex());
    return b && Blocks().count(b) ? b : nullptr;
}

// The caller owns the result. Null data or a size of zero still gives a block, zero-filled or
// empty; nullptr means the allocation failed.
HGLOBAL NewBlock(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (h && size && data)
        std::memcpy(GlobalLock(h), data, size);
    return h;
}

} // namespace

HGLOBAL GlobalAlloc(UINT, size_t dwBytes)
{
    auto* b = new (std::nothrow) Block;
    if (!b)
        return nullptr;
    try {
        // Zeroed whatever the flags: nothing stale leaks into a block.
        b->bytes.assign(std::max<size_t>(dwBytes, 1), 0);
        // At least one byte is assigned first because shrinking a vector keeps its storage: a
        // block of size 0 then locks to a non-null pointer while GlobalSize gives 0.
        b->bytes.resize(dwBytes);
    } catch (const std::exception&) {
        // Catches running out of memory and a size above the vector's limit. The block is not in
        // the set yet, so deleting it is enough.
        delete b;
        return nullptr;
    }
    std::lock_guard lock(BlocksMutex());
    Blocks().insert(b);
    return b;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    Block* b = AsBlock(hMem);
    return b ? static_cast<LPVOID>(b->bytes.data()) : nullptr;
}

// Blocks do not move, so there is no lock count: FALSE, as for the last unlock.
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

size_t GlobalSize(HGLOBAL hMem)
{
    Block* b = AsBlock(hMem);
    return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    auto* b = static_cast<Block*>(hMem);
    {
        // Testing and erasing are one locked step, so of two threads freeing the same handle one
        // deletes it, and the address leaves the set before the memory goes. An unknown handle
        // comes back to the caller as the sign of failure; nullptr means success.
        std::lock_guard lock(BlocksMutex());
        if (!b || !Blocks().erase(b))
            return hMem;
    }
    delete b;
    return nullptr;
}

// ---- formats ------------------------------------------------------------------------------------

UINT RegisterClipboardFormatW(LPCWSTR lpszFormat) { return RegisterWindowMessageW(lpszFormat); }

int GetClipboardFormatNameW(UINT format, LPWSTR buf, int cch)
{
    CString name = vx::RegisteredMessageName(format);
    if (name.IsEmpty() || !buf || cch <= 0)
        return 0;
    // One unit is held back for the terminator: with cch 4, a nine-letter name gives three
    // letters, a zero in buf[3] and a return of 3.
    int n = std::min(name.GetLength(), cch - 1);
    std::copy_n(name.GetString(), n, buf);
    buf[n] = 0;
    return n;
}

QString vx::MimeTypeOfFormat(UINT format)
{
    switch (format) {
    case CF_UNICODETEXT:
    case CF_TEXT:
    case CF_OEMTEXT: return QStringLiteral("text/plain");
    case CF_DIB: return QStringLiteral("image/bmp");
    case CF_HDROP: return QStringLiteral("text/uri-list");
    default: break;
    }
    // A registered format travels under its name, which MimeFormats reads back and registers again
    // to get a number. Escaping keeps a quote inside the name from ending the quoted part. A
    // format without a name falls back to its number.
    CString name = vx::RegisteredMessageName(format);
    if (!name.IsEmpty())
        return QStringLiteral("application/x-vx-format;name=\"%1\"")
            .arg(QString::fromUtf16(name.GetString(), name.GetLength()).toHtmlEscaped());
    return QStringLiteral("application/x-vx-format;id=%1").arg(format);
}

namespace {

// The bytes of a format read from MIME data; false when it is not there.
bool ReadMime(const QMimeData* mime, UINT format, std::vector<BYTE>& out)
{
    if (!mime)
        return false;
    out.clear();
    switch (format) {
    case CF_UNICODETEXT: {
        if (!mime->hasText())
            return false;
        std::u16string t = mime->text().toStdU16String();
        // The terminator counts as part of the data: the text Hi makes three units, so 6 bytes.
        t.push_back(0);
        out.resize(t.size() * 2);
        std::memcpy(out.data(), t.data(), out.size());
        return true;
    }
    case CF_TEXT:
    case CF_OEMTEXT: {
        if (!mime->hasText())
            return false;
        std::string a = vx::ToAnsi(mime->text().toStdU16String());
        out.assign(a.begin(), a.end());
        out.push_back(0);
        return true;
    }
    case CF_DIB: {
        if (!mime->hasImage())
            return false;
        QImage img = qvariant_cast<QImage>(mime->imageData());
        // Other programs' pictures arrive in 24 bits, what transparency they have laid over
        // white (the paper they are pasted on); indexed pictures keep their palette.
        if (!img.isNull() && img.depth() > 8) {
            QImage flat(img.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter painter(&flat);
            painter.drawImage(0, 0, img);
            painter.end();
            // The new image starts with a resolution of its own, so the source's is carried over
            // for the BMP header.
            flat.setDotsPerMeterX(img.dotsPerMeterX());
            flat.setDotsPerMeterY(img.dotsPerMeterY());
            img = flat;
        }
        QByteArray bmp;
        QBuffer buf(&bmp);
        buf.open(QIODevice::WriteOnly);
        // A picture that cannot be decoded or written, or output no longer than the file header,
        // is treated as the format being absent.
        if (img.isNull() || !img.save(&buf, "BMP") || bmp.size() <= 14)
            return false;
        // A DIB is the file without its 14-byte file header.
        out.assign(bmp.begin() + 14, bmp.end());
        return true;
    }
    case CF_HDROP: {
        if (!mime->hasUrls())
            return false;
        std::u16string paths;
        for (const QUrl& u : mime->urls()) {
            // Web addresses and other non-local URLs have no path to give. If no local file is
            // left, the format counts as absent.
            if (!u.isLocalFile())
                continue;
            paths += u.toLocalFile().toStdU16String();
            paths.push_back(0);
        }
        if (paths.empty())
            return false;
        // A second zero ends the list: /a and /bc make 2 + 1 + 3 + 1 + 1 = 8 units, so 16 bytes
        // after the header.
        paths.push_back(0);
        DROPFILES df{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
        out.resize(sizeof(DROPFILES) + paths.size() * 2);
        std::memcpy(out.data(), &df, sizeof(df));
        std::memcpy(out.data() + sizeof(df), paths.data(), paths.size() * 2);
        return true;
    }
    default: {
        QString type = vx::MimeTypeOfFormat(format);
        if (!mime->hasFormat(type))
            return false;
        QByteArray b = mime->data(type);
        out.assign(b.begin(), b.end());
        return true;
    }
    }
}

// Puts a format's bytes into MIME data.
void WriteMime(QMimeData* mime, UINT format, const std::vector<BYTE>& bytes)
{
    switch (format) {
    case CF_UNICODETEXT: {
        // An odd last byte is dropped, and the text is cut at the first zero, so slack behind the
        // terminator is not pasted. Without a zero, all units are kept.
        size_t n = bytes.size() / 2;
        std::u16string t(n, u'\0');
        std::memcpy(t.data(), bytes.data(), n * 2);
        if (auto z = t.find(u'\0'); z != std::u16string::npos)
            t.resize(z);
        mime->setText(QString::fromStdU16String(t));
        return;
    }
    case CF_TEXT:
    case CF_OEMTEXT: {
        // Unicode text, when also offered, is the better copy.
        if (mime->hasText())
            return;
        std::string a(bytes.begin(), bytes.end());
        if (auto z = a.find('\0'); z != std::string::npos)
            a.resize(z);
        mime->setText(QString::fromStdU16String(vx::FromAnsi(a)));
        return;
    }
    case CF_DIB: {
        // Back into a BMP file for the image reader; the header's offset counts the palette.
        if (bytes.size() < 40)
            return;
        // The fields are copied out by their place in the header: its size at 0, bits per pixel at
        // 14, palette entries used at 32. The size check above makes sure all three are there.
        uint32_t headerSize = 0, colors = 0;
        uint16_t bits = 0;
        std::memcpy(&headerSize, bytes.data(), 4);
        std::memcpy(&bits, bytes.data() + 14, 2);
        std::memcpy(&colors, bytes.data() + 32, 4);
        if (headerSize < 40 || headerSize > bytes.size())
            return;
        // No colour count with 8 bits or fewer means a full palette of 4-byte entries. At 8 bits
        // that is 256 * 4 = 1024, so behind a 40-byte header the pixels start at 14 + 40 + 1024 =
        // 1078; at 24 bits without a palette, at 54. The sums are 64-bit so that a huge colour
        // count cannot wrap around and pass the check below.
        uint64_t palette = colors ? uint64_t(colors) * 4 : (bits <= 8 ? (uint64_t(1) << bits) * 4 : 0);
        uint64_t offset = 14 + uint64_t(headerSize) + palette;
        uint64_t total = 14 + uint64_t(bytes.size());
        if (offset > total || total > 0x7FFFFFFF)
            return;
        QByteArray file(14, '\0');
        file[0] = 'B';
        file[1] = 'M';
        // BMP files store numbers low byte first. Writing byte by byte gives that order on any
        // host.
        auto put32 = [&file](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        put32(2, uint32_t(total));
        put32(10, uint32_t(offset));
        file.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        QImage img;
        // A picture Qt cannot decode is left out without an error, and the other formats are still
        // offered.
        if (img.loadFromData(file, "BMP"))
            mime->setImageData(img);
        return;
    }
    case CF_HDROP: {
        if (bytes.size() < sizeof(DROPFILES))
            return;
        QList<QUrl> urls;
        std::vector<WCHAR> name;
        // DragQueryFileW takes a handle, so the bytes go into a temporary block. It is asked for
        // the count, then for each name's length, then for the name itself with one unit more for
        // the terminator.
        HGLOBAL h = NewBlock(bytes.data(), bytes.size());
        const UINT n = DragQueryFileW(h, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            UINT len = DragQueryFileW(h, i, nullptr, 0);
            name.assign(len + 1, 0);
            DragQueryFileW(h, i, name.data(), len + 1);
            urls.push_back(QUrl::fromLocalFile(QString::fromUtf16(name.data(), qsizetype(len))));
        }
        GlobalFree(h);
        mime->setUrls(urls);
        return;
    }
    default:
        mime->setData(vx::MimeTypeOfFormat(format),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        return;
    }
}

std::vector<BYTE> BlockBytes(HGLOBAL h)
{
    // Returns a copy that outlives the block. An invalid handle and an empty block both give an
    // empty vector.
    Block* b = AsBlock(h);
    return b ? b->bytes : std::vector<BYTE>();
}

// Formats a MIME data set offers, standard ones first.
std::vector<UINT> MimeFormats(const QMimeData* mime)
{
    std::vector<UINT> out;
    if (!mime)
        return out;
    if (mime->hasText()) {
        out.push_back(CF_UNICODETEXT);
        out.push_back(CF_TEXT);
    }
    if (mime->hasImage())
        out.push_back(CF_DIB);
    if (mime->hasUrls())
        out.push_back(CF_HDROP);
    const QString prefix = QStringLiteral("application/x-vx-format;name=\"");
    for (const QString& f : mime->formats()) {
        if (!f.startsWith(prefix) || !f.endsWith(u'"'))
            continue;
        QString name = f.mid(prefix.size(), f.size() - prefix.size() - 1);
        name.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        // The ampersand is undone last. Done first, a name that itself contains the letters of an
        // escape would be unescaped twice and come out as a different name.
        name.replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        if (UINT id = RegisterClipboardFormatW(name.toStdU16String().c_str()))
            out.push_back(id);
    }
    return out;
}

// ---- the clipboard ------------------------------------------------------------------------------

struct ClipboardState {
    bool open = false;
    HWND owner = nullptr;
    // Set by EmptyClipboard and required by SetClipboardData; at the close it decides whether the
    // system clipboard is replaced.
    bool emptied = false;
    std::vector<std::pair<UINT, HGLOBAL>> pending; // set since EmptyClipboard
    std::map<UINT, HGLOBAL> handedOut;             // blocks GetClipboardData gave
};

ClipboardState& Clip()
{
    static ClipboardState s;
    return s;
}

// Ends the life of the handles GetClipboardData gave out. EmptyClipboard and CloseClipboard both
// call it, so a reader has to copy what it needs before either.
void FreeHandedOut()
{
    for (auto& [f, h] : Clip().handedOut)
        GlobalFree(h);
    Clip().handedOut.clear();
}

const QMimeData* SystemMime()
{
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->mimeData() : nullptr;
}

} // namespace

BOOL OpenClipboard(HWND hWndNewOwner)
{
    ClipboardState& c = Clip();
    // One opener at a time: a second call fails until CloseClipboard, even for the same window.
    if (c.open || !QGuiApplication::clipboard())
        return FALSE;
    c.open = true;
    c.owner = hWndNewOwner;
    c.emptied = false;
    return TRUE;
}

BOOL CWnd::OpenClipboard() { return ::OpenClipboard(m_hWnd); }

// Drops the pending blocks and marks the clipboard for replacement. The system's content stays as
// it is until CloseClipboard.
BOOL EmptyClipboard()
{
    ClipboardState& c = Clip();
    if (!c.open)
        return FALSE;
    for (auto& [f, h] : c.pending)
        GlobalFree(h);
    c.pending.clear();
    FreeHandedOut();
    c.emptied = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    ClipboardState& c = Clip();
    // Needs a clipboard that is open and was emptied in this session. On success the clipboard
    // owns the block; on nullptr it still belongs to the caller.
    if (!c.open || !c.emptied || !AsBlock(hMem) || uFormat == 0)
        return nullptr;
    for (auto& [f, h] : c.pending) {
        if (f == uFormat) {
            // Setting the same block again must not free it, as it stays in the list.
            if (h != hMem)
                GlobalFree(h);
            h = hMem;
            return hMem;
        }
    }
    c.pending.emplace_back(uFormat, hMem);
    return hMem;
}

BOOL CloseClipboard()
{
    ClipboardState& c = Clip();
    if (!c.open)
        return FALSE;
    // Emptying and setting nothing still hands over an empty data set, which clears the system
    // clipboard, while a session that only read leaves it alone. WriteMime copies the bytes, so
    // the blocks can be freed afterwards; the MIME object passes to Qt.
    if (c.emptied) {
        auto* mime = new QMimeData;
        for (auto& [f, h] : c.pending)
            WriteMime(mime, f, BlockBytes(h));
        // Unicode text goes first so CF_TEXT only fills in when it is alone.
        QGuiApplication::clipboard()->setMimeData(mime);
        for (auto& [f, h] : c.pending)
            GlobalFree(h);
        c.pending.clear();
    }
    FreeHandedOut();
    c.open = false;
    c.owner = nullptr;
    c.emptied = false;
    return TRUE;
}

HANDLE GetClipboardData(UINT uFormat)
{
    ClipboardState& c = Clip();
    if (!c.open)
        return nullptr;
    // A repeated request in one session gives the same handle, so the first one stays valid. The
    // clipboard owns it, not the caller.
    if (auto it = c.handedOut.find(uFormat); it != c.handedOut.end())
        return it->second;
    std::vector<BYTE> bytes;
    // After EmptyClipboard the session reads its own pending blocks, since the system still holds
    // the old content until the close. Either way the caller gets a copy.
    if (c.emptied) {
        auto it = std::find_if(c.pending.begin(), c.pending.end(), [uFormat](auto& p) { return p.first == uFormat; });
        if (it == c.pending.end())
            return nullptr;
        bytes = BlockBytes(it->second);
    } else if (!ReadMime(SystemMime(), uFormat, bytes)) {
        return nullptr;
    }
    HGLOBAL h = NewBlock(bytes.data(), bytes.size());
    if (h)
        c.handedOut[uFormat] = h;
    return h;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    std::vector<UINT> f = GetClipboardFormats();
    return std::find(f.begin(), f.end(), format) != f.end();
}

// Asks the system clipboard and needs no OpenClipboard. Formats set in a session that is still
// open do not show up here until it closes.
std::vector<UINT> GetClipboardFormats() { return MimeFormats(SystemMime()); }

UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch)
{
    Block* b = AsBlock(hDrop);
    if (!b || b->bytes.size() < sizeof(DROPFILES))
        return 0;
    DROPFILES df;
    std::memcpy(&df, b->bytes.data(), sizeof(df));
    // The names cannot start inside the header or beyond the block; such an offset reads as an
    // empty list.
    if (df.pFiles < sizeof(DROPFILES) || df.pFiles > b->bytes.size())
        return 0;
    // The names are read within the block only, whatever its header says.
    std::u16string all;
    if (df.fWide) {
        const size_t units = (b->bytes.size() - df.pFiles) / 2;
        all.assign(units, u'\0');
        std::memcpy(all.data(), b->bytes.data() + df.pFiles, units * 2);
    } else {
        // 8-bit names in the ANSI code page, each turned into UTF-16 on its own.
        const char* at = reinterpret_cast<const char*>(b->bytes.data());
        size_t pos = df.pFiles;
        while (pos < b->bytes.size()) {
            const void* zero = std::memchr(at + pos, 0, b->bytes.size() - pos);
            const size_t end = zero ? size_t(static_cast<const char*>(zero) - at) : b->bytes.size();
            all += vx::FromAnsi(std::string_view(at + pos, end - pos));
            all += u'\0';
            // An empty name marks the end of the list. With the bytes a, 0, b, 0, 0 the names
            // start at 0 and 2, and at 4 the zero comes at once, so the loop stops there.
            if (end == pos)
                break;
            pos = end + 1;
        }
    }
    UINT index = 0;
    size_t pos = 0;
    while (pos < all.size() && all[pos] != 0) {
        size_t end = all.find(u'\0', pos);
        // A last name without a terminator runs to the end of the data.
        if (end == std::u16string::npos)
            end = all.size();
        if (index == iFile) {
            UINT len = UINT(end - pos);
            // With a buffer, the return is the copied length without the terminator: a five-letter
            // name and cch 3 give two letters and 2. Without a buffer it is the full length, 5, so
            // the caller can size one.
            if (lpszFile && cch > 0) {
                UINT n = std::min(len, cch - 1);
                std::copy_n(all.data() + pos, n, lpszFile);
                lpszFile[n] = 0;
                return n;
            }
            return len;
        }
        ++index;
        pos = end + 1;
    }
    // The index 0xFFFFFFFF matches no name, so the walk reaches the end and gives the count.
    // Another index past the end gives 0.
    return iFile == 0xFFFFFFFF ? index : 0;
}

// ---- data sources and objects -------------------------------------------------------------------

COleDataSource::~COleDataSource() { Empty(); }

// Once accepted, the block belongs to the source until it is replaced or Empty frees it. An
// invalid handle or format 0 is ignored.
void COleDataSource::CacheGlobalData(UINT cfFormat, HGLOBAL hGlobal)
{
    if (!AsBlock(hGlobal) || cfFormat == 0)
        return;
    for (auto& [f, h] : m_formats) {
        if (f == cfFormat) {
            if (h != hGlobal)
                GlobalFree(h);
            h = hGlobal;
            return;
        }
    }
    m_formats.emplace_back(cfFormat, hGlobal);
}

void COleDataSource::CacheData(UINT cfFormat, const void* data, size_t size)
{
    if (HGLOBAL h = NewBlock(data, size))
        CacheGlobalData(cfFormat, h);
}

void COleDataSource::Empty()
{
    for (auto& [f, h] : m_formats)
        GlobalFree(h);
    m_formats.clear();
}

BOOL COleDataSource::SetClipboard()
{
    if (!OpenClipboard(nullptr))
        return FALSE;
    EmptyClipboard();
    for (auto& [f, h] : m_formats) {
        // The clipboard gets copies because it frees what it is given, while the source keeps its
        // own blocks and can be used again.
        std::vector<BYTE> bytes = BlockBytes(h);
        SetClipboardData(f, NewBlock(bytes.data(), bytes.size()));
    }
    return CloseClipboard();
}

QMimeData* COleDataSource::MakeMimeData() const
{
    auto* mime = new QMimeData;
    // Unicode text first: plain ANSI text only fills in when it is alone.
    for (UINT pass = 0; pass < 2; ++pass) {
        for (auto& [f, h] : m_formats) {
            // In pass 0 this holds for CF_UNICODETEXT, where both sides are true; in pass 1 for
            // the other formats, where both are false.
            if ((f == CF_UNICODETEXT) == (pass == 0))
                WriteMime(mime, f, BlockBytes(h));
        }
    }
    return mime;
}

namespace {

vx::DragDropHandler& DragHandler()
{
    static vx::DragDropHandler h;
    return h;
}

Qt::DropActions ToQt(DWORD effects)
{
    Qt::DropActions a;
    if (effects & DROPEFFECT_COPY)
        a |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        a |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        a |= Qt::LinkAction;
    return a;
}

// Takes the single action a finished drag reports. IgnoreAction, or another action without a
// counterpart here, becomes DROPEFFECT_NONE.
DROPEFFECT FromQt(Qt::DropAction a)
{
    switch (a) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
    }
}

} // namespace

void vx::SetDragDropHandler(DragDropHandler handler) { DragHandler() = std::move(handler); }

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT)
{
    // An installed handler stands in for the Qt drag. Its answer is cut down to the offered
    // effects, with the scroll bit let through. Setting an empty handler brings the Qt drag back.
    if (DragHandler())
        return DragHandler()(*this, dwEffects) & (dwEffects | DROPEFFECT_SCROLL);
    QObject* owner = QGuiApplication::focusObject();
    if (!owner)
        owner = QGuiApplication::instance();
    auto* drag = new QDrag(owner);
    // The drag takes ownership of the MIME data, which holds copies of the bytes. The exec call
    // below returns once the drag is over.
    drag->setMimeData(MakeMimeData());
    return FromQt(drag->exec(ToQt(dwEffects))) & dwEffects;
}

COleDataObject::~COleDataObject() { Release(); }

BOOL COleDataObject::AttachClipboard()
{
    Release();
    // No snapshot is taken: later queries read the clipboard as it is at that moment. Release
    // comes first, as an object reads from one place at a time.
    m_bClipboard = true;
    return QGuiApplication::clipboard() != nullptr;
}

void COleDataObject::Attach(const COleDataSource* pSource)
{
    Release();
    // Only the pointer is kept, so the source has to live until this object is released or
    // attached elsewhere.
    m_pSource = pSource;
}

void COleDataObject::AttachMime(const QMimeData* mime)
{
    Release();
    m_pMime = mime;
}

void COleDataObject::Release()
{
    m_pSource = nullptr;
    m_pMime = nullptr;
    m_bClipboard = false;
}

std::vector<UINT> COleDataObject::GetFormats() const
{
    if (m_pSource) {
        std::vector<UINT> out;
        for (auto& [f, h] : m_pSource->Formats())
            out.push_back(f);
        return out;
    }
    return MimeFormats(m_bClipboard ? SystemMime() : m_pMime);
}

BOOL COleDataObject::IsDataAvailable(UINT cfFormat) const
{
    std::vector<UINT> f = GetFormats();
    return std::find(f.begin(), f.end(), cfFormat) != f.end();
}

bool COleDataObject::GetBytes(UINT cfFormat, std::vector<BYTE>& out) const
{
    // A source gives its bytes as they were cached, with no conversion between text formats. The
    // MIME path below can make CF_TEXT out of any text on offer.
    if (m_pSource) {
        for (auto& [f, h] : m_pSource->Formats()) {
            if (f == cfFormat) {
                out = BlockBytes(h);
                return true;
            }
        }
        return false;
    }
    return ReadMime(m_bClipboard ? SystemMime() : m_pMime, cfFormat, out);
}

HGLOBAL COleDataObject::GetGlobalData(UINT cfFormat) const
{
    std::vector<BYTE> bytes;
    // The block is a new one that the caller has to free; nullptr also stands for a format that is
    // not there.
    return GetBytes(cfFormat, bytes) ? NewBlock(bytes.data(), bytes.size()) : nullptr;
}

// ---- drop targets -------------------------------------------------------------------------------

namespace {

// The registered targets by window handle. The map does not own them, so Register and Revoke keep
// it in step with their lives.
std::map<HWND, COleDropTarget*>& Targets()
{
    static std::map<HWND, COleDropTarget*> m;
    return m;
}

DWORD KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    DWORD k = 0;
    if (buttons & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

// The chosen effect, one of the allowed ones (copy before move before link).
DROPEFFECT Pick(DROPEFFECT wanted, DWORD allowed)
{
    // The overlap decides. Wanting copy and move where just copy is allowed gives copy; where both
    // are allowed, the second test gives move. The scroll bit is dropped, so the result is one
    // effect or none.
    const DROPEFFECT e = wanted & allowed;
    if (e & DROPEFFECT_COPY && !(e & DROPEFFECT_MOVE))
        return DROPEFFECT_COPY;
    if (e & DROPEFFECT_MOVE)
        return DROPEFFECT_MOVE;
    if (e & DROPEFFECT_LINK)
        return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

class DropFilter : public QObject {
public:
    explicit DropFilter(COleDropTarget* target) : m_target(target) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Without a live window the event passes on to the widget. Returning true further down
        // keeps a handled event away from the widget's own handlers.
        CWnd* wnd = m_target->GetWindow();
        if (!wnd || !wnd->GetSafeHwnd())
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
            auto* e = static_cast<QDragMoveEvent*>(event);
            COleDataObject data;
            data.AttachMime(e->mimeData());
            QPoint p = e->position().toPoint();
            DWORD keys = KeyState(e->buttons(), e->modifiers());
            DROPEFFECT effect = event->type() == QEvent::DragEnter
                                    ? m_target->OnDragEnter(wnd, &data, keys, CPoint(p.x(), p.y()))
                                    : m_target->OnDragOver(wnd, &data, keys, CPoint(p.x(), p.y()));
            DWORD allowed = 0;
            if (e->possibleActions() & Qt::CopyAction)
                allowed |= DROPEFFECT_COPY;
            if (e->possibleActions() & Qt::MoveAction)
                allowed |= DROPEFFECT_MOVE;
            if (e->possibleActions() & Qt::LinkAction)
                allowed |= DROPEFFECT_LINK;
            DROPEFFECT chosen = Pick(effect, allowed);
            // Kept for the drop, which carries out the effect last agreed on without asking the
            // target for a new one.
            m_last = chosen;
            if (chosen == DROPEFFECT_NONE && event->type() == QEvent::DragEnter) {
                // The target refuses here but is asked again at every move, as a drop target
                // is: an ignored enter would get no moves, so a drag that crosses a refusing
                // place (another folder) on its way never reached the folder it ends on.
                e->setDropAction(Qt::IgnoreAction);
                e->accept();
            } else if (chosen == DROPEFFECT_NONE) {
                e->ignore();
            } else {
                e->setDropAction(chosen == DROPEFFECT_COPY ? Qt::CopyAction
                                 : chosen == DROPEFFECT_MOVE ? Qt::MoveAction
                                                             : Qt::LinkAction);
                e->accept();
            }
            return true;
        }
        case QEvent::DragLeave:
            m_target->OnDragLeave(wnd);
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            COleDataObject data;
            data.AttachMime(e->mimeData());
            QPoint p = e->position().toPoint();
            if (m_last != DROPEFFECT_NONE && m_target->OnDrop(wnd, &data, m_last, CPoint(p.x(), p.y()))) {
                e->acceptProposedAction();
            } else {
                e->ignore();
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    COleDropTarget* m_target;
    DROPEFFECT m_last = DROPEFFECT_NONE;
};

} // namespace

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    // One window per target and one target per window. The widget has to exist already, since the
    // filter is installed on it.
    if (!pWnd || !pWnd->GetSafeHwnd() || !pWnd->GetWidget() || m_pWnd || Targets().count(pWnd->GetSafeHwnd()))
        return FALSE;
    m_pWnd = pWnd;
    Targets()[pWnd->GetSafeHwnd()] = this;
    QWidget* w = pWnd->GetWidget();
    w->setAcceptDrops(true);
    m_pFilter = new DropFilter(this);
    w->installEventFilter(m_pFilter);
    // The filter is the context object, so when Revoke deletes it this connection ends too, and
    // the lambda cannot run for a target that is gone. If the widget goes first, the map entry and
    // the pointers are cleared, and a later Revoke has no widget to touch.
    QObject::connect(w, &QObject::destroyed, m_pFilter, [this] {
        for (auto it = Targets().begin(); it != Targets().end();) {
            it = it->second == this ? Targets().erase(it) : std::next(it);
        }
        m_pWnd = nullptr;
        m_pFilter = nullptr;
    });
    return TRUE;
}

void COleDropTarget::Revoke()
{
    // Entries are found by target, so this works without the window's handle. Erasing gives the
    // next iterator, as the erased one can no longer be advanced.
    for (auto it = Targets().begin(); it != Targets().end();)
        it = it->second == this ? Targets().erase(it) : std::next(it);
    if (m_pWnd && m_pWnd->GetWidget() && m_pFilter)
        m_pWnd->GetWidget()->removeEventFilter(m_pFilter);
    delete m_pFilter;
    m_pFilter = nullptr;
    m_pWnd = nullptr;
}

COleDropTarget* COleDropTarget::FromWindow(CWnd* pWnd)
{
    if (!pWnd)
        return nullptr;
    auto it = Targets().find(pWnd->GetSafeHwnd());
    return it == Targets().end() ? nullptr : it->second;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    // A window that is not a CView refuses the drag here, and the other handlers below treat it
    // the same way.
    auto* view = vx::DynamicDowncast<CView>(pWnd);
    return view ? view->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    auto* view = vx::DynamicDowncast<CView>(pWnd);
    return view ? view->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd* pWnd)
{
    if (auto* view = vx::DynamicDowncast<CView>(pWnd))
        view->OnDragLeave();
}

BOOL COleDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    auto* view = vx::DynamicDowncast<CView>(pWnd);
    return view ? view->OnDrop(pDataObject, dropEffect, point) : FALSE;
}

// Plays a whole drop without Qt events: enter, over, then drop or leave, with a data object that
// reads the source directly. The answer to the over call replaces the one to the enter call, and
// the result is the effect carried out.
DROPEFFECT vx::DropOn(CWnd* pWnd, const COleDataSource& data, DWORD dwKeyState, POINT point, DWORD allowedEffects)
{
    COleDropTarget* target = COleDropTarget::FromWindow(pWnd);
    if (!target)
        return DROPEFFECT_NONE;
    COleDataObject object;
    object.Attach(&data);
    const CPoint pt(point.x, point.y);
    DROPEFFECT e = Pick(target->OnDragEnter(pWnd, &object, dwKeyState, pt), allowedEffects);
    if (IsWindow(pWnd->GetSafeHwnd()))
        e = Pick(target->OnDragOver(pWnd, &object, dwKeyState, pt), allowedEffects);
    // A refused drag ends with a leave, to close what the enter began. The window is checked first
    // because a handler may have destroyed it.
    if (e == DROPEFFECT_NONE) {
        if (IsWindow(pWnd->GetSafeHwnd()))
            target->OnDragLeave(pWnd);
        return DROPEFFECT_NONE;
    }
    return target->OnDrop(pWnd, &object, e, pt) ? e : DROPEFFECT_NONE;
}
