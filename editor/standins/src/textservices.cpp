/*
 * Implements text objects, date/time objects and the holder that ties one to the other. A
 * date/time object inserted in a text is owned by the holder and marked in the text by the
 * character U+007F. State queries and the tdx export look for that mark: a text that is nothing
 * but the mark acts as the date/time object itself, while in mixed text the mark is replaced by
 * the object's text.
 */
#include "vx/standins/textservices.h"

#include "vx/document/tdxexport.h"
#include "vx/ui/res.h"

IMPLEMENT_SERIAL(CTextObj, CFontObj, VERSIONABLE_SCHEMA | 1)

void CTextObj::GetText(CString& text, int)
{
    text = m_text;
}

BOOL CTextObj::SetText(LPCTSTR text, int flag)
{
    // The lock is tested before anything changes, so a refused call leaves both the text and the
    // insert mark as they were.
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    if (!m_mergeField)
        m_insertMark = 0;
    // A null pointer is stored as empty text, but the base class still receives the pointer as it
    // was passed.
    m_text = text ? text : u"";
    return CVxObj::SetText(text, flag);
}

void CTextObj::SetRightToLeft(BOOL on, CVxView*)
{
    m_rightToLeft = on;
}

CVxObj* CTextObj::Clone()
{
    auto* o = new CTextObj(m_rect);
    *o = *this;
    o->m_text = m_text;
    o->m_rightToLeft = m_rightToLeft;
    return o;
}

void CTextObj::GetTypeName(CString& text)
{
    // Without the string resource the base class supplies the name, so the type name does not
    // depend on the resource being there.
    text = vx::LoadStringOrEmpty(14602);
    if (text.IsEmpty())
        CVxObj::GetTypeName(text);
}

INT_PTR CTextObj::QueryState(int code, LPARAM arg, void* out)
{
    switch (code) {
    case 23: // kind code of text objects
        return 1;
    case 38: // can be a link parent
        return 1;
    case 30: { // tdx kind; the stand-in's text has no numbering
        const DWORD f = DWORD(arg);
        // The order of these tests matters. With the numbered-only flag, a text holding just a
        // date/time object answers with that object's kind and any other text answers none. This
        // object's text lock is looked at only when that flag is absent.
        if ((f & TDX_NUMBERED_TEXT_ONLY) && HoldsOnlyDateTime())
            return m_insertedDateTime.Get()->QueryState(30, arg, out);
        if (f & TDX_NUMBERED_TEXT_ONLY)
            return TDX_KIND_NONE;
        if ((f & TDX_NO_LOCKED_TEXT) && (m_lock & VX_LOCK_TEXT))
            return TDX_KIND_NONE;
        return TDX_KIND_TEXT;
    }
    default:
        return CFontObj::QueryState(code, arg, out);
    }
}

// ---- inserted date/time objects and tdx sections ----

CInsertedDateTime::CInsertedDateTime(const CInsertedDateTime& src)
{
    *this = src;
}

CInsertedDateTime& CInsertedDateTime::operator=(const CInsertedDateTime& src)
{
    // The source's object is cloned, because each holder deletes its own; sharing the pointer
    // would delete one object twice.
    if (this != &src)
        Reset(src.m_obj ? static_cast<CDateTimeObj*>(src.m_obj->Clone()) : nullptr);
    return *this;
}

CInsertedDateTime::~CInsertedDateTime()
{
    delete m_obj;
}

// Takes ownership of obj and deletes the object held before. Passing the held pointer again does
// nothing, as deleting it first would leave the holder with a dead pointer. Null just empties the
// holder.
void CInsertedDateTime::Reset(CDateTimeObj* obj)
{
    if (obj == m_obj)
        return;
    delete m_obj;
    m_obj = obj;
}

BOOL CTextObj::HoldsOnlyDateTime() const
{
    // The text must be exactly one U+007F. A single blank beside it makes this false, and the
    // export then writes a text section.
    return m_insertedDateTime.Get() && m_text == u"\x7F";
}

BOOL CTextObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    // The base export runs even when enable is false. Its failure does not stop the section below
    // from being written, since the write stands left of the && and is evaluated first; the
    // failure only turns the result false.
    const BOOL common = CFontObj::ExportTdx(enable, file, section, counters);
    if (!enable)
        return FALSE;
    if (HoldsOnlyDateTime()) {
        CTdxDateTimeSection field;
        m_insertedDateTime.Get()->GetTdxSection(field);
        // The angle is the text object's own, not that of the inserted object.
        return vx::WriteTdxDateTimeKeys(file, section, field, m_angle) && common;
    }
    CTdxTextSection t;
    // The run of an inserted date/time object stands for that object's text.
    CDateTimeObj* run = m_insertedDateTime.Get();
    CString inserted;
    if (run)
        run->GetText(inserted);
    // With inserted text "2026", the characters A, U+007F, B become "A2026B". Without an inserted
    // object the U+007F is copied like any other character.
    for (int i = 0; i < m_text.GetLength(); ++i) {
        if (m_text[i] == u'\x7F' && run)
            t.text += inserted;
        else
            t.text += m_text[i];
    }
    t.faceName = m_font.GetFaceName();
    t.bold = m_font.IsBold();
    t.italic = m_font.IsItalic();
    t.underline = m_font.m_underline ? TRUE : FALSE;
    t.strikeout = m_font.m_strikeout ? TRUE : FALSE;
    t.size = m_font.m_size;
    t.effect = m_font.m_effect;
    t.vertical = m_layout.vertical;
    t.alignment = m_layout.horizontalAlign;
    t.verticalAlignment = m_layout.verticalAlign;
    t.charSpacing = m_layout.charSpacing;
    t.lineSpacing = m_layout.lineSpacing;
    return vx::WriteTdxTextKeys(file, section, t, m_angle) && common;
}

IMPLEMENT_DYNAMIC(CDateTimeObj, CFontObj)

CVxObj* CDateTimeObj::Clone()
{
    auto* o = new CDateTimeObj(m_rect);
    *o = *this;
    return o;
}

void CDateTimeObj::GetText(CString& text, int)
{
    text = m_text;
}

BOOL CDateTimeObj::SetText(LPCTSTR text, int flag)
{
    m_text = text ? text : u"";
    return CVxObj::SetText(text, flag);
}

INT_PTR CDateTimeObj::QueryState(int code, LPARAM arg, void* out)
{
    if (code == 30)
        return vx::TdxDateTimeKind(DWORD(arg), m_displayKind, m_field);
    return CFontObj::QueryState(code, arg, out);
}

// Fills the section for both exports, the object's own and that of a text holding nothing else.
// The angle is left out, so each caller passes its own.
void CDateTimeObj::GetTdxSection(CTdxDateTimeSection& out)
{
    GetText(out.text);
    out.faceName = m_font.GetFaceName();
    out.vertical = m_vertical;
    out.bold = m_font.IsBold();
    out.italic = m_font.IsItalic();
    out.size = m_font.m_size;
    out.effect = m_font.m_effect;
    out.alignment = m_alignment;
    out.verticalAlignment = m_verticalAlignment;
    out.field = m_field;
    out.charSpacing = m_charSpacing;
}

BOOL CDateTimeObj::ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters)
{
    const BOOL common = CFontObj::ExportTdx(enable, file, section, counters);
    if (!enable)
        return FALSE;
    CTdxDateTimeSection field;
    GetTdxSection(field);
    return vx::WriteTdxDateTimeKeys(file, section, field, m_angle) && common;
}

void CTextObj::GetCharCellCapacity(int& columns, int& rows)
{
    // Normalizing a copy keeps the counts from going negative for a flipped frame and leaves
    // m_rect alone.
    CRect r(m_rect);
    r.NormalizeRect();
    // A cell is a square of the font size, and a size of zero or less counts as 1 to avoid
    // dividing by zero. A 2160 by 720 frame at size 240 gives 9 columns and 3 rows; partial cells
    // are dropped.
    const int cell = m_font.m_size > 0 ? m_font.m_size : 1;
    columns = r.Width() / cell;
    rows = r.Height() / cell;
}
