/*
 * Lists what the older label form would drop from a document, one text line for each affected
 * object. LblUnkeptContent goes through the pages in order, and CollectUnkept examines one object,
 * calling itself or CollectUnkeptList for whatever is nested in texts, groups and tables. A line
 * is the object's type name, followed by the lost characters or setting names when only part of
 * the object is lost. An empty result means that none of these checks found a loss.
 */
#include "vx/document/lblkeep.h"

#include "vx/barcode/bcdobj.h"
#include "vx/base/codepage.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/tableobj.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/oldformtext.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/vxstring.h"
#include "vx/ui/res.h"

#include <string>

namespace {

// Each character once, in the order met.
void AddUnique(std::u16string& into, std::u16string_view chars)
{
    for (const char16_t c : chars)
        if (into.find(c) == std::u16string::npos)
            into += c;
}

// With nothing in lost the line is the type name alone, which stands for the object as a whole.
// Otherwise it reads like "Type: xyz".
CString KindAnd(CVxObj* obj, const std::u16string& lost)
{
    CString line = obj->GetTypeNameString();
    if (!lost.empty()) {
        line += u": ";
        line += CString(lost.c_str());
    }
    return line;
}

// The name of a setting the older form does not keep.
std::u16string UnkeptSetting(UINT id, const char16_t* fallback)
{
    CString s;
    // A missing or empty resource falls back to the built-in name, so a setting is not listed as
    // an empty entry.
    if (!vx::LoadString(s, id) || s.IsEmpty())
        s = fallback;
    return std::u16string(s.GetString());
}

// Settings are joined by commas, also after characters already collected. Add the characters
// first: AddUnique searches the whole string and would skip a character that happens to occur in a
// setting name.
void AddSetting(std::u16string& into, UINT id, const char16_t* fallback)
{
    if (!into.empty())
        into += u", ";
    into += UnkeptSetting(id, fallback);
}

// Declared ahead because this function and CollectUnkeptList call each other.
void CollectUnkept(CVxObj* obj, std::vector<CString>& lines);

void CollectUnkeptList(CVxObjList& list, std::vector<CString>& lines)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (CVxObj* obj = list.GetNextObj(pos))
            CollectUnkept(obj, lines);
}

void CollectUnkept(CVxObj* obj, std::vector<CString>& lines)
{
    // The newer form stores such an object and the older one leaves it out entirely, so one line
    // covers it and its contents are not looked at.
    if (obj->QueryState(VxQuery::WorthStoring) != 0 && obj->QueryState(VxQuery::WorthStoringOld) == 0) {
        lines.push_back(KindAnd(obj, {}));
        return;
    }
    if (auto* text = DYNAMIC_DOWNCAST(CTextObj, obj)) {
        std::u16string lost;
        for (POSITION pos = text->m_runs.GetHeadPosition(); pos;) {
            auto* run = static_cast<CVxString*>(text->m_runs.GetNext(pos));
            if (!run)
                continue;
            // A run with an inner object stands for that object, and the run's own characters are
            // not checked.
            if (CVxObj* inner = run->m_pInner) {
                // A field inside a text is kept as a blank.
                if (inner->IsKindOf(RUNTIME_CLASS(CDateTimeObj)) || inner->m_mergeField)
                    lines.push_back(KindAnd(inner, {}));
                else
                    CollectUnkept(inner, lines);
                continue;
            }
            std::u16string chars;
            for (INT_PTR i = 0; i < run->GetSize(); ++i)
                chars += char16_t(run->GetAt(i));
            // Each run is tested on its own but collected into one string, so a character lost in
            // several runs is named once.
            AddUnique(lost, vx::OldFormUnheldChars(chars));
        }
        if (!lost.empty())
            lines.push_back(KindAnd(obj, lost));
    } else if (auto* arranged = DYNAMIC_DOWNCAST(CArrangeObj, obj)) {
        // One code page for the whole text and no vertical alignment (the centre line is a guide
        // that the properties make again).
        const std::u16string_view text(arranged->m_strText.GetString(), size_t(arranged->m_strText.GetLength()));
        std::u16string lost;
        // The character set is chosen from the whole text and the font's own set, then the
        // characters it cannot hold are collected.
        AddUnique(lost, vx::OldFormUnheldChars(text, vx::OldFormCharSetFor(text, arranged->m_font.m_logFont.lfCharSet)));
        if (arranged->m_nVAlignment != CArrangeObj::BOTTOM)
            AddSetting(lost, VX_IDS_LBL_UNKEPT_VALIGN, u"Függőleges igazítás");
        if (!lost.empty())
            lines.push_back(KindAnd(obj, lost));
    } else if (auto* bcd = DYNAMIC_DOWNCAST(CBcdObj, obj)) {
        std::u16string lost;
        const BarcodeSettings& s = bcd->m_settings;
        if (bcd->m_protocol == TDX_QR) {
            // The file keeps no code page of a QR code's data: its bytes are read as Shift JIS.
            const UINT page = bcd->m_qr.codePage ? UINT(bcd->m_qr.codePage) : vx::GetAnsiCodePage();
            // With page 932 the bytes are read back as they were meant, so nothing is lost. With
            // other pages the characters from 0x80 up are listed, while ASCII is left out.
            if (page != 932)
                for (const char16_t c : vx::FromAnsi(bcd->GetData()))
                    if (c >= 0x80)
                        AddUnique(lost, std::u16string_view(&c, 1));
        } else if ((bcd->m_protocol & 0x100) == 0) {
            // The older settings record has no zero fill, equal bar lengths or bearer bars; each
            // is named only where it changes the symbol.
            if (s.zeroFill && !s.autoLengths)
                AddSetting(lost, VX_IDS_LBL_UNKEPT_ZERO_FILL, u"Kiegészítés nullákkal");
            if (s.sameLengthBar && ((bcd->m_protocol >= 2 && bcd->m_protocol <= 5) || bcd->m_protocol == 11 ||
                                    bcd->m_protocol == 12))
                AddSetting(lost, VX_IDS_LBL_UNKEPT_SAME_LENGTH, u"Sávhossz egységesítése");
            // Needs the margin as well as the bearer bar, and applies to protocol 1 alone.
            if (s.bearerBar && s.margin && bcd->m_protocol == 1)
                AddSetting(lost, VX_IDS_LBL_UNKEPT_BEARER, u"Tulajdonossáv hozzáadása");
        }
        if (!lost.empty())
            lines.push_back(KindAnd(obj, lost));
    } else if (auto* grp = DYNAMIC_DOWNCAST(CGrpObj, obj)) {
        // The group itself gets no line here, only those of its members that lose something.
        CollectUnkeptList(grp->m_objects, lines);
    } else if (auto* table = DYNAMIC_DOWNCAST(CTableObj, obj)) {
        // A local list that borrows the table's cells, which is why it is emptied before it goes
        // out of scope.
        CVxObjList cells;
        table->GetRangeRect(cells, nullptr);
        CollectUnkeptList(cells, lines);
        // The cells stay the table's.
        cells.RemoveAll();
    }
}

} // namespace

std::vector<CString> LblUnkeptContent(CVxDoc& doc)
{
    std::vector<CString> lines;
    CLayoutPageList* pages = doc.GetPageList();
    // Without a page list the result is empty.
    for (int i = 0; pages && i < pages->GetCount(); ++i)
        if (CLayoutPage* page = pages->GetAt(i))
            CollectUnkeptList(page->m_objects, lines);
    return lines;
}
