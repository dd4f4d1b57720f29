// The clipboard, data objects and drag and drop.
//
// Clipboard data travels in memory blocks (HGLOBAL). Standard formats map to the desktop's
// own: CF_UNICODETEXT and CF_TEXT (ANSI code page) to plain text, CF_DIB to an image, CF_HDROP
// to a list of file URLs; every other format (registered by name, RegisterClipboardFormatW
// gives the same number for the same name, shared with RegisterWindowMessageW) travels as its
// bytes under a MIME type of its name, so programs of the suite exchange them.
//
// Drag and drop: COleDataSource::DoDragDrop starts a drag; COleDropTarget registered on a window
// receives drops (OnDragEnter, OnDragOver, OnDragLeave, OnDrop; by default the window's view
// handlers). Tests script both ends: vx::SetDragDropHandler decides what DoDragDrop does and
// vx::DropOn runs a whole drop on a window.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/file.h"
#include "vx/base/types.h"
#include "vx/ui/wnd.h"

#include <QtCore/QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QMimeData;

using HGLOBAL = HANDLE;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
// A block of memory owned by whoever holds the handle; null when the size cannot be had.
HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
size_t GlobalSize(HGLOBAL hMem);
// Null on success, the handle when it was not a block.
HGLOBAL GlobalFree(HGLOBAL hMem);

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;

UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
#define RegisterClipboardFormat RegisterClipboardFormatW
// The name of a registered format (0 for a standard or unknown one).
int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount);

// One window at a time has the clipboard open.
BOOL OpenClipboard(HWND hWndNewOwner);
// Publishes what was set since EmptyClipboard.
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard takes the block (the caller must not free it); null on failure.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// A block the clipboard keeps until it is closed; null when the format is not there.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
// The formats now on the clipboard, in the order they were offered.
std::vector<UINT> GetClipboardFormats();

// CF_HDROP: DROPFILES followed by wide (fWide) or 8-bit (ANSI code page), double-null-terminated
// paths.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
using HDROP = HANDLE;
// 0xFFFFFFFF as the index: the number of files; else the length of the file's path (copied
// into lpszFile when it is given, cch at most including the terminator).
UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
#define DragQueryFile DragQueryFileW

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000;

// Data offered for the clipboard or a drag: blocks by format.
class COleDataSource : public CCmdTarget {
public:
    COleDataSource() = default;
    ~COleDataSource() override;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;
    // Takes the block (replacing one of the same format).
    void CacheGlobalData(UINT cfFormat, HGLOBAL hGlobal);
    // Copies the bytes into a new block.
    void CacheData(UINT cfFormat, const void* data, size_t size);
    void Empty();
    // Puts every format on the clipboard.
    BOOL SetClipboard();
    // The effect the drop chose (DROPEFFECT_NONE when cancelled).
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT lpRectStartDrag = nullptr);
    const std::vector<std::pair<UINT, HGLOBAL>>& Formats() const { return m_formats; }
    // The formats as the desktop's MIME data (the caller owns it).
    QMimeData* MakeMimeData() const;

private:
    std::vector<std::pair<UINT, HGLOBAL>> m_formats;
};

// Data received from the clipboard or a drop.
class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject();
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;
    BOOL AttachClipboard();
    // The object reads from the source (not owned), or from MIME data (not owned).
    void Attach(const COleDataSource* pSource);
    void AttachMime(const QMimeData* mime);
    void Release();
    BOOL IsDataAvailable(UINT cfFormat) const;
    // A new block with the data (the caller frees it); null when not there.
    HGLOBAL GetGlobalData(UINT cfFormat) const;
    // The bytes of a format; false when not there.
    bool GetBytes(UINT cfFormat, std::vector<BYTE>& out) const;
    std::vector<UINT> GetFormats() const;

private:
    const COleDataSource* m_pSource = nullptr;
    const QMimeData* m_pMime = nullptr;
    bool m_bClipboard = false;
};

// A window that accepts drops. The default handlers call the window's view handlers when the
// window is a CView, else refuse.
class COleDropTarget : public CCmdTarget {
public:
    COleDropTarget() = default;
    ~COleDropTarget() override;
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;
    BOOL Register(CWnd* pWnd);
    void Revoke();
    CWnd* GetWindow() const { return m_pWnd; }
    // dwKeyState: MK_ flags; point in the window's client coordinates.
    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    // The target registered on the window, or nullptr.
    static COleDropTarget* FromWindow(CWnd* pWnd);

private:
    CWnd* m_pWnd = nullptr;
    QObject* m_pFilter = nullptr;
};

namespace vx {

// Decides what COleDataSource::DoDragDrop does in place of a real drag (tests): returns the
// effect; may call DropOn to deliver the drop to a window. Empty: real drags.
using DragDropHandler = std::function<DROPEFFECT(COleDataSource& source, DWORD allowedEffects)>;
void SetDragDropHandler(DragDropHandler handler);

// Runs a drop of the data on the window's registered target as the desktop would: enter, over
// at the point, then the drop when the target accepted with an allowed effect (else leave).
// The effect that was dropped (DROPEFFECT_NONE when refused or there is no target).
DROPEFFECT DropOn(CWnd* pWnd, const COleDataSource& data, DWORD dwKeyState, POINT point,
                  DWORD allowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);

// The MIME type a clipboard format travels under.
QString MimeTypeOfFormat(UINT format);

} // namespace vx
