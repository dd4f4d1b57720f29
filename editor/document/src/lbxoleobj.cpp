// Embedded OLE objects: kept, drawn as a frame, written back unchanged.
#include "vx/lbxoleobj.h"

#include "vx/dc.h"
#include "vx/file.h"
#include "vx/fsutil.h"
#include "vx/gdiobj.h"
#include "vx/lbxcodec.h"
#include "vx/msgbox.h"

IMPLEMENT_SERIAL(CVxOleObj, CVxObj, 0)

CVxOleObj::CVxOleObj() = default;

CVxOleObj::CVxOleObj(const RECT& rect) : CVxObj(rect) {}

CVxOleObj::~CVxOleObj() = default;

UINT CVxOleObj::HasStyle(UINT)
{
    return 0;
}

CVxObj* CVxOleObj::Clone()
{
    auto* copy = new CVxOleObj(m_rect);
    *static_cast<CVxObj*>(copy) = *this;
    copy->m_extent = m_extent;
    copy->m_itemData = m_itemData;
    copy->m_hasItem = m_hasItem;
    copy->m_linked = m_linked;
    return copy;
}

void CVxOleObj::Draw(CDC* dc, UINT flags)
{
    if (!dc || !m_hasItem)
        return;
    // No server draws the presentation here; the frame shows where the object stands.
    if (dc->IsPrinting())
        return;
    CPen pen(m_linked && (flags & 4) ? PS_DOT : PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    COLORREF oldBack = dc->SetBkColor(RGB(255, 255, 255));
    dc->Rectangle(&m_rect);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    if (oldBrush)
        dc->SelectObject(static_cast<CBrush*>(oldBrush));
    dc->SelectObject(oldPen);
}

BOOL CVxOleObj::Activate(CVxView*)
{
    RtlAwareMessageBox(u"This embedded object was made by a program of another system and cannot be opened "
                       u"here. It is kept unchanged in the label.",
                       MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

BOOL CVxOleObj::EditProperties()
{
    return FALSE;
}

BOOL CVxOleObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!CVxObj::XmlExchange(file, element, storing))
        return FALSE;
    if (storing) {
        vx::XmlElement ole = file->CreateChildElement(u"draw:oleStyle", element);
        if (!ole)
            return TRUE;
        XmlSetAttrString(u"width", XmlFormatLength(m_extent.cx), ole);
        XmlSetAttrString(u"height", XmlFormatLength(m_extent.cy), ole);
        if (!m_hasItem)
            return TRUE;
        CString name = file->NextObjectName();
        CString path = file->ResolveMemberPath(name);
        if (path.IsEmpty())
            return FALSE;
        std::string bytes(m_itemData.begin(), m_itemData.end());
        if (!vx::WriteFileAtomically(vx::NativePath(path.Str()), bytes))
            return FALSE;
        XmlSetAttrString(u"fileName", name, ole);
        file->AddFilePath(path);
        return TRUE;
    }
    vx::XmlElement ole = XmlGetChildElement(element, u"draw:oleStyle", 0);
    m_extent.cx = XmlParseLength(XmlGetAttrString(u"width", ole, u"0pt"));
    m_extent.cy = XmlParseLength(XmlGetAttrString(u"height", ole, u"0pt"));
    m_hasItem = FALSE;
    m_itemData.clear();
    CString name = XmlGetAttrString(u"fileName", ole, CString());
    // A name that is not a plain member name never reaches outside the work folder.
    CString path = file->ResolveMemberPath(name);
    if (path.IsEmpty())
        return TRUE;
    std::string bytes;
    if (!vx::ReadWholeFile(path.Str(), bytes, kLbxMaxOleItemBytes))
        return TRUE;
    m_itemData.assign(bytes.begin(), bytes.end());
    m_hasItem = TRUE;
    return TRUE;
}
