// What a page's style:sheet element holds besides its objects: the name, the paper, the cut
// lines and the background.
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
#include "vx/document/lbxobject.h"
#include "vx/document/vxdoc.h"
#include "vx/document/cutline.h"

namespace {

// The position in this list is the value exchanged: landscape is 0 and portrait is 1, so
// reordering the words would turn the orientation of stored labels.
constexpr char16_t kOrientations[] = u"landscape,portrait";

} // namespace

// Both directions use the same attribute names, so a name changed in one half must change in the
// other. When loading, missing lengths and colours keep the sheet's current values, while the
// other attributes fall back to fixed defaults.
BOOL CLayoutSheet::XmlExchange(CLbxFile* file, vx::XmlElement sheet, BOOL storing)
{
    if (!file || !sheet)
        return FALSE;
    if (storing) {
        vx::XmlElement paper = file->CreateChildElement(u"style:paper", sheet);
        if (!paper)
            return FALSE;
        XmlSetAttrInt(u"media", int(m_mediaKind), paper);
        XmlSetAttrString(u"width", XmlFormatLength(m_width), paper);
        XmlSetAttrString(u"height", XmlFormatLength(m_height), paper);
        XmlSetAttrString(u"marginLeft", XmlFormatLength(m_margins.left), paper);
        XmlSetAttrString(u"marginTop", XmlFormatLength(m_margins.top), paper);
        XmlSetAttrString(u"marginRight", XmlFormatLength(m_margins.right), paper);
        XmlSetAttrString(u"marginBottom", XmlFormatLength(m_margins.bottom), paper);
        XmlSetAttrEnum(u"orientation", m_orientation ? 1 : 0, kOrientations, paper);
        XmlSetAttrBool(u"autoLength", m_autoLength != FALSE, paper);
        XmlSetAttrBool(u"monochromeDisplay", m_monochrome != FALSE, paper);
        XmlSetAttrColor(u"paperColor", m_paperColor, paper);
        XmlSetAttrColor(u"paperInk", m_inkColor, paper);
        XmlSetAttrInt(u"split", m_split, paper);
        XmlSetAttrInt(u"format", int(m_format), paper);
        XmlSetAttrInt(u"backgroundTheme", m_theme, paper);
        XmlSetAttrInt(u"printerID", int(GetPrinterId()), paper);
        XmlSetAttrString(u"printerName", GetPrinterName(), paper);
        return TRUE;
    }
    vx::XmlElement paper = XmlGetChildElement(sheet, u"style:paper", 0);
    // A sheet without paper keeps the page's own.
    if (!paper)
        return FALSE;
    m_mediaKind = WORD(XmlGetAttrInt(u"media", paper, 0));
    // The current width is formatted as the default text and parsed back, so a missing attribute
    // goes through the same path as a present one. The heights and margins below work alike.
    m_width = XmlParseLength(XmlGetAttrString(u"width", paper, XmlFormatLength(m_width)));
    m_height = XmlParseLength(XmlGetAttrString(u"height", paper, XmlFormatLength(m_height)));
    m_margins.left = XmlParseLength(XmlGetAttrString(u"marginLeft", paper, XmlFormatLength(m_margins.left)));
    m_margins.top = XmlParseLength(XmlGetAttrString(u"marginTop", paper, XmlFormatLength(m_margins.top)));
    m_margins.right = XmlParseLength(XmlGetAttrString(u"marginRight", paper, XmlFormatLength(m_margins.right)));
    m_margins.bottom =
        XmlParseLength(XmlGetAttrString(u"marginBottom", paper, XmlFormatLength(m_margins.bottom)));
    m_orientation = XmlGetAttrEnum(u"orientation", paper, kOrientations, 0) == 1 ? 1 : 0;
    // Without the attribute both this flag and the next become TRUE, whatever the sheet held
    // before.
    m_autoLength = XmlGetAttrBool(u"autoLength", paper, true) ? TRUE : FALSE;
    m_monochrome = XmlGetAttrBool(u"monochromeDisplay", paper, true) ? TRUE : FALSE;
    m_paperColor = XmlGetAttrColor(u"paperColor", paper, m_paperColor);
    m_inkColor = XmlGetAttrColor(u"paperInk", paper, m_inkColor);
    // The width is divided by the split: fewer than one part is read as one.
    const long split = XmlGetAttrInt(u"split", paper, 1);
    // Values from 1 to 65535 are kept; 0, -3 or 70000 all become 1, which keeps the divisor from
    // being zero.
    m_split = split >= 1 && split <= 0xFFFF ? int(split) : 1;
    // The low 16 bits are kept, so a stored 0x10005 is read as 5.
    m_format = DWORD(XmlGetAttrInt(u"format", paper, 0)) & 0xFFFF;
    m_theme = int(XmlGetAttrInt(u"backgroundTheme", paper, 0));
    const DWORD printerId = DWORD(XmlGetAttrInt(u"printerID", paper, 0));
    const CString printerName = XmlGetAttrString(u"printerName", paper, CString());
    // Id and name are handed over together with the owning document instead of being stored here;
    // missing attributes arrive as 0 and an empty name.
    BindStoredPrinter(printerId, printerName, file->GetOwner());
    return TRUE;
}

// Regular cuts travel as one interval and free cuts as a list of lengths separated by spaces.
// Loading replaces the positions held so far.
BOOL CCutline::XmlExchange(CLbxFile* file, vx::XmlElement sheet, BOOL storing)
{
    if (!file || !sheet)
        return FALSE;
    if (storing) {
        vx::XmlElement cut = file->CreateChildElement(u"style:cutLine", sheet);
        if (!cut)
            return FALSE;
        XmlSetAttrString(u"regularCut", XmlFormatLength(m_interval), cut);
        CString free;
        for (INT_PTR i = 0; i < m_positions.GetSize(); ++i) {
            // The space goes before each position but the first, so three positions give two
            // spaces and none at either end.
            if (i > 0)
                free += u" ";
            free += XmlFormatLength(int(m_positions[i]));
        }
        XmlSetAttrString(u"freeCut", free, cut);
        CollectCuts();
        return TRUE;
    }
    vx::XmlElement cut = XmlGetChildElement(sheet, u"style:cutLine", 0);
    const int interval = XmlParseLength(XmlGetAttrString(u"regularCut", cut, u"0pt"));
    // A negative interval is read as 0.
    m_interval = interval > 0 ? interval : 0;
    m_positions.RemoveAll();
    const CString free = XmlGetAttrString(u"freeCut", cut, CString());
    // With "5pt 12pt" the first pass finds the space at 3, takes "5pt" and moves to 4. The second
    // finds none, so the length 8 serves as the end, "12pt" is taken and start becomes 9, which
    // ends the loop.
    for (int start = 0; start < free.GetLength();) {
        int space = free.Find(u' ', start);
        if (space < 0)
            space = free.GetLength();
        // Two spaces in a row, or one at the front, give an empty piece, which is skipped rather
        // than added as a position.
        if (space > start)
            m_positions.Add(DWORD(XmlParseLength(free.Mid(start, space - start))));
        start = space + 1;
    }
    // The document, interval and positions are all in place before the cuts are collected from
    // them.
    m_document = file->GetOwner();
    CollectCuts();
    return TRUE;
}

BOOL CLayoutPage::XmlExchange(CLbxFile* file, vx::XmlElement sheet, BOOL storing)
{
    if (!file || !sheet)
        return FALSE;
    if (storing)
        XmlSetAttrString(u"name", m_name, sheet);
    else
        m_name = XmlGetAttrString(u"name", sheet, m_name);
    // The results of the parts are not passed on: a page whose sheet has no style:paper still
    // loads its cut lines, background and objects, and the call returns TRUE.
    m_sheet.XmlExchange(file, sheet, storing);
    m_cutlines.XmlExchange(file, sheet, storing);
    m_background.XmlExchange(file, sheet, storing);
    LbxSerializeObjectList(file, sheet, &m_objects, storing);
    return TRUE;
}
