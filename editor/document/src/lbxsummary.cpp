/*
 * Copies a document's summary information to and from the text properties kept in an LBX file. One
 * function fills the properties before a save and the other applies them after a load, with small
 * helpers turning dates and numbers into text and back. The two must stay in step, because a field
 * copied in one direction alone would be lost on a round trip.
 */
#include "vx/document/lbxsummary.h"

#include "vx/document/lbxcodec.h"
#include "vx/document/summaryinfo.h"

#include <string>

namespace {

CString Decimal(unsigned long long v)
{
    // The digits are plain ASCII, so widening them char by char gives valid UTF-16.
    const std::string s = std::to_string(v);
    return CString(std::u16string(s.begin(), s.end()).c_str());
}

// The leading decimal number of a text (0 when there is none).
unsigned long long LeadingNumber(const CString& s)
{
    unsigned long long v = 0;
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s.GetString()[i];
        if (c < u'0' || c > u'9')
            break;
        // Stops before v * 10 + 9 could pass the 64-bit limit; the digits read so far are then the
        // result.
        if (v > (~0ULL - 9) / 10)
            break;
        v = v * 10 + unsigned(c - u'0');
    }
    return v;
}

// The getter is passed as a member pointer so that the three dates share this code. A date the
// summary doesn't have becomes an empty text.
CString DateText(BOOL (CSummaryInfo::*get)(COleDateTime&) const, const CSummaryInfo& s)
{
    COleDateTime t;
    if (!(s.*get)(t))
        return CString();
    return XmlFormatDateTime(t);
}

// An empty or unreadable date leaves the summary's own date as it was instead of clearing it.
void ApplyDate(BOOL (CSummaryInfo::*set)(const COleDateTime&), CSummaryInfo& s, const CString& text)
{
    if (text.IsEmpty())
        return;
    const COleDateTime t = XmlParseDateTime(text);
    if (t.GetStatus() == COleDateTime::valid)
        (s.*set)(t);
}

DWORD Count(const CString& text)
{
    const long v = LbxParseLong(text);
    return DWORD(v);
}

} // namespace

void LbxFillPropertiesFromSummary(const CSummaryInfo& s, LbxProperties& p)
{
    p.appName = s.GetAppName();
    p.title = s.GetTitle();
    p.subject = s.GetSubject();
    p.creator = s.GetAuthor();
    p.keyword = s.GetKeywords();
    p.description = s.GetComments();
    p.templateName = s.GetTemplate();
    p.modifiedBy = s.GetLastAuthor();
    p.revision = s.GetRevision();
    // Reduces the text to its leading number, so "45 min" is stored as "45" and a text that starts
    // with no digit as "0".
    p.editTime = Decimal(LeadingNumber(s.GetEditTimeText()));
    p.lastPrinted = DateText(&CSummaryInfo::GetPrintDate, s);
    p.created = DateText(&CSummaryInfo::GetCreateDate, s);
    p.modified = DateText(&CSummaryInfo::GetSaveDate, s);
    p.numPages = s.GetPageCountText();
    p.numWords = s.GetWordCountText();
    p.numChars = s.GetCharCountText();
    p.security = s.GetSecurityText();
}

// Texts are overwritten even when the property is empty, unlike the three dates, which need a
// valid value to replace what is there.
void LbxApplyPropertiesToSummary(const LbxProperties& p, CSummaryInfo& s)
{
    s.SetAppName(p.appName);
    s.SetTitle(p.title);
    s.SetSubject(p.subject);
    s.SetAuthor(p.creator);
    s.SetKeywords(p.keyword);
    s.SetComments(p.description);
    s.SetTemplate(p.templateName);
    ApplyDate(&CSummaryInfo::SetPrintDate, s, p.lastPrinted);
    ApplyDate(&CSummaryInfo::SetCreateDate, s, p.created);
    ApplyDate(&CSummaryInfo::SetSaveDate, s, p.modified);
    s.SetLastAuthor(p.modifiedBy);
    s.SetRevisionText(p.revision);
    s.SetEditTimeMinutes(p.editTime);
    s.SetPageCount(Count(p.numPages));
    s.SetWordCount(Count(p.numWords));
    s.SetCharCount(Count(p.numChars));
    s.SetSecurity(Count(p.security));
}
