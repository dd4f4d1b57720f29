/*
 * A text object on top of CFontObj that holds its string and reading direction, and refuses new
 * text while its text lock bit is set.
 */
#include "vx/textservices.h"

#include "vx/res.h"

IMPLEMENT_SERIAL(CTextObj, CFontObj, VERSIONABLE_SCHEMA | 1)

void CTextObj::GetText(CString& text, int)
{
    text = m_text;
}

BOOL CTextObj::SetText(LPCTSTR text, int flag)
{
    if (m_lock & VX_LOCK_TEXT)
        return FALSE;
    // The insert mark is reset only when no merge field is bound. A null text is then stored as an
    // empty string.
    if (!m_mergeField)
        m_insertMark = 0;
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
    default:
        return CFontObj::QueryState(code, arg, out);
    }
}
