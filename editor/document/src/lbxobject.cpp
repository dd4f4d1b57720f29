// The objectStyle part that every object writes to and reads from its lbx element.
#include "vx/document/lbxobject.h"

#include "vx/document/lbxcodec.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"

// A keyword's position in these lists is the number held in the object, so inserting or moving one
// changes the meaning of existing numbers. Here NULL is 5, the default when a pen has no style.
const char16_t* const kLbxPenStyles = u"SOLID,DASH,DOT,DASHDOT,DASHDOTDOT,NULL,INSIDEFRAME,USERSTYLE,ALTERNATE";
const char16_t* const kLbxBrushStyles =
    u"SOLID,NULL,HATCHED,PATTERN,INDEXED,DIBPATTERN,DIBPATTERNPT,PATTERN8X8,DIBPATTERN8X8,MONOPATTERN";
const char16_t* const kLbxHatchStyles = u"HORIZONTAL,VERTICAL,FDIAGONAL,BDIAGONAL,CROSS,DIAGCROSS";
// The leading "0" only fills position 0, because the Windows drawing modes start at 1. That puts
// MASKPEN at 9 and COPYPEN at 13.
const char16_t* const kLbxRopModes = u"0,BLACK,NOTMERGEPEN,MASKNOTPEN,NOTCOPYPEN,MASKPENNOT,NOT,XORPEN,NOTMASKPEN,"
                                     u"MASKPEN,NOTXORPEN,NOP,MERGENOTPEN,COPYPEN,MERGEPENNOT,MERGEPEN,WHITE";
const char16_t* const kLbxAnchors = u"NOWHERE,TOPLEFT,TOP,TOPRIGHT,LEFT,RIGHT,BOTTOMLEFT,BOTTOM,BOTTOMRIGHT,CENTER";
// NONE must stay at 0, as reading keeps a link ID only for a status other than 0.
const char16_t* const kLbxLinkStatus = u"NONE,CHILD,PARENT,PARENTCHILD";
const char16_t* const kLbxFlips = u"NONE,HORIZONTAL,VERTICAL,HORIZONTAL_VERTICAL";
const char16_t* const kLbxMergeSources = u"LABELLIST,ADDRESSBOOK,DATABASE,USERINFO";
const char16_t* const kLbxMergeKinds = u"NONE,USERDEF,PRISET,FIELD";

// Changes two drawing modes on loading: MASKPEN (9) becomes COPYPEN (13), and NOTMASKPEN (8)
// becomes NOTCOPYPEN (4). Other modes and their brushes stay as they are.
void LbxConvertRopOnRead(CVxObj* obj)
{
    bool converted = false;
    if (obj->m_ropMode == 9) {
        obj->m_ropMode = 13;
        converted = true;
    } else if (obj->m_ropMode == 8) {
        obj->m_ropMode = 4;
        converted = true;
    }
    // A pattern brush (3) without a pattern is turned into a null brush (1), but only along with a
    // changed mode. So MASKPEN with PATTERN and id 0 loads as COPYPEN with NULL.
    if (converted && obj->m_logBrush.lbStyle == 3 && obj->m_logBrush.lbHatch == 0)
        obj->m_logBrush.lbStyle = 1;
}

// Writes or reads the part common to all objects. Names and defaults on the reading side must
// match the writing side, because an attribute that was not written comes back as its default.
BOOL CVxObj::XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing)
{
    if (!file || !element)
        return FALSE;
    if (storing) {
        vx::XmlElement style = file->CreateChildElement(u"objectStyle", element);
        if (!style)
            return TRUE;
        XmlSetAttrString(u"x", XmlFormatLength(m_rect.left), style);
        XmlSetAttrString(u"y", XmlFormatLength(m_rect.top), style);
        // The file holds position and size instead of four edges: left 100 and right 1100 give x
        // "10pt" and width "100pt".
        XmlSetAttrString(u"width", XmlFormatLength(m_rect.right - m_rect.left), style);
        XmlSetAttrString(u"height", XmlFormatLength(m_rect.bottom - m_rect.top), style);
        if (vx::XmlElement pen = file->CreateChildElement(u"pen", style)) {
            XmlSetAttrEnum(u"style", int(m_logPen.lopnStyle), kLbxPenStyles, pen);
            XmlSetAttrString(u"widthX", XmlFormatLength(m_logPen.lopnWidth.x), pen);
            XmlSetAttrString(u"widthY", XmlFormatLength(m_logPen.lopnWidth.y), pen);
            XmlSetAttrColor(u"color", m_logPen.lopnColor, pen);
        }
        if (vx::XmlElement brush = file->CreateChildElement(u"brush", style)) {
            XmlSetAttrEnum(u"style", int(m_logBrush.lbStyle), kLbxBrushStyles, brush);
            XmlSetAttrColor(u"color", m_logBrush.lbColor, brush);
            XmlSetAttrInt(u"id", int(m_logBrush.lbHatch), brush);
        }
        XmlSetAttrColor(u"backColor", m_backColor, style);
        XmlSetAttrEnum(u"ropMode", m_ropMode, kLbxRopModes, style);
        XmlSetAttrInt(u"angle", m_angle, style);
        XmlSetAttrEnum(u"anchor", m_anchor, kLbxAnchors, style);
        if (vx::XmlElement ex = file->CreateChildElement(u"expanded", style)) {
            XmlSetAttrString(u"objectName", m_objectName, ex);
            XmlSetAttrInt(u"ID", m_attributeId, ex);
            XmlSetAttrInt(u"lock", int(m_lock), ex);
            // m_templateMerge packs source, kind and ID into one value; each goes out as an
            // attribute of its own.
            XmlSetAttrEnum(u"templateMergeTarget", TemplateMergeSource(m_templateMerge), kLbxMergeSources, ex);
            XmlSetAttrEnum(u"templateMergeType", TemplateMergeKind(m_templateMerge), kLbxMergeKinds, ex);
            XmlSetAttrInt(u"templateMergeID", TemplateMergeId(m_templateMerge), ex);
            // An unbound object writes no field name, which loading takes as no binding.
            if (m_mergeField) {
                CString name;
                m_mergeField->GetName(name);
                XmlSetAttrString(u"dbMergeFieldStyleName", name, ex);
            }
            XmlSetAttrEnum(u"linkStatus", m_linkStatus, kLbxLinkStatus, ex);
            XmlSetAttrInt(u"linkID", m_linkId, ex);
        }
        XmlSetAttrEnum(u"flip", m_flip, kLbxFlips, style);
        return TRUE;
    }

    // Set first, because the search for the merge field below goes through m_document.
    m_document = file->GetOwner();
    // A missing objectStyle is not an error: the getters return their defaults for an empty
    // element, so the object still gets a usable size and style.
    vx::XmlElement style = XmlGetChildElement(element, u"objectStyle", 0);
    // Defaults are given as text and take the same path as stored values: "10pt" becomes 100 and
    // "100pt" becomes 1000, so a bare object spans 100 to 1100 both ways.
    m_rect.left = XmlParseLength(XmlGetAttrString(u"x", style, u"10pt"));
    m_rect.top = XmlParseLength(XmlGetAttrString(u"y", style, u"10pt"));
    // The right edge is built from the left one, which must therefore be read before it.
    m_rect.right = m_rect.left + XmlParseLength(XmlGetAttrString(u"width", style, u"100pt"));
    m_rect.bottom = m_rect.top + XmlParseLength(XmlGetAttrString(u"height", style, u"100pt"));
    vx::XmlElement pen = XmlGetChildElement(style, u"pen", 0);
    m_logPen.lopnStyle = UINT(XmlGetAttrEnum(u"style", pen, kLbxPenStyles, 5));
    m_logPen.lopnWidth.x = XmlParseLength(XmlGetAttrString(u"widthX", pen, u"0.5pt"));
    m_logPen.lopnWidth.y = XmlParseLength(XmlGetAttrString(u"widthY", pen, u"0.5pt"));
    m_logPen.lopnColor = XmlGetAttrColor(u"color", pen, 0);
    vx::XmlElement brush = XmlGetChildElement(style, u"brush", 0);
    m_logBrush.lbStyle = UINT(XmlGetAttrEnum(u"style", brush, kLbxBrushStyles, 1));
    m_logBrush.lbColor = XmlGetAttrColor(u"color", brush, 0);
    m_logBrush.lbHatch = ULONG_PTR(XmlGetAttrInt(u"id", brush, 0));
    m_backColor = XmlGetAttrColor(u"backColor", style, 0xFFFFFF);
    // The default is MASKPEN, which the conversion below then turns into COPYPEN.
    m_ropMode = XmlGetAttrEnum(u"ropMode", style, kLbxRopModes, 9);
    m_angle = int(XmlGetAttrInt(u"angle", style, 0));
    m_anchor = BYTE(XmlGetAttrEnum(u"anchor", style, kLbxAnchors, 1));
    // Must wait until the brush and the mode have both been read, since it tests and changes both.
    LbxConvertRopOnRead(this);

    vx::XmlElement ex = XmlGetChildElement(style, u"expanded", 0);
    m_objectName = XmlGetAttrString(u"objectName", ex, CString());
    // The cast keeps the low 16 bits, and NormaliseAttributeId gets the value at the end.
    m_attributeId = WORD(XmlGetAttrInt(u"ID", ex, 0));
    m_lock = DWORD(XmlGetAttrInt(u"lock", ex, 0));
    // Each of these three calls replaces one part and keeps the others, so each must start from
    // the result of the one before.
    m_templateMerge = SetTemplateMergeSource(m_templateMerge, XmlGetAttrEnum(u"templateMergeTarget", ex, kLbxMergeSources, 0));
    m_templateMerge = SetTemplateMergeKind(m_templateMerge, XmlGetAttrEnum(u"templateMergeType", ex, kLbxMergeKinds, 0));
    m_templateMerge = SetTemplateMergeId(m_templateMerge, int(XmlGetAttrInt(u"templateMergeID", ex, 0)));
    // The binding was read before the sheets: the object takes the descriptor of that name in
    // the binding's last list; a name the binding does not know leaves the object unbound.
    m_mergeField = nullptr;
    if (CDBMerge* merge = m_document ? m_document->GetMergeBinding() : nullptr) {
        const CString field = XmlGetAttrString(u"dbMergeFieldStyleName", ex, CString());
        if (!field.IsEmpty())
            m_mergeField = merge->FindListFieldByName(field.GetString());
        // The object is one more user: unbinding another never frees the one it holds.
        if (m_mergeField)
            m_mergeField->AddRef();
    }
    m_linkStatus = XmlGetAttrEnum(u"linkStatus", ex, kLbxLinkStatus, 0);
    // An ID without a link status has no meaning and is dropped.
    m_linkId = m_linkStatus != 0 ? int(XmlGetAttrInt(u"linkID", ex, 0)) : 0;
    m_flip = XmlGetAttrEnum(u"flip", style, kLbxFlips, 0);
    m_attributeId = NormaliseAttributeId(m_attributeId);
    return TRUE;
}
