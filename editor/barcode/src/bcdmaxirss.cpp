/*
 * Moves MaxiCode and RSS settings between memory and three stores, the program profile for
 * defaults, label XML and the binary archive, and checks RSS data. Model, width and alignment
 * codes from the profile or XML are brought back into range, because they serve as list positions.
 * The archive holds bare integers, so field order is the format. FilterData and the length
 * functions go by the kind: 5 and 6 accept more characters and longer data than the rest.
 */
#include "vx/barcode/bcdmaxirss.h"

#include "vx/base/profile.h"
#include "vx/document/lbxcodec.h"
#include "vx/object/archive.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char16_t* kMaxiSection = u"Objects\\Barcode\\Maxicode";
constexpr const char16_t* kRssSection = u"Objects\\Barcode\\RSS";
// A model is a position in this list, so a model of 2 is written as "4". Reordering the entries
// would change what existing files mean.
const char16_t kMaxiModels[] = u"2,3,4,5";
const char16_t kRssModels[] = u"RSS14Standard,RSS14Truncated,RSS14Stacked,RSS14StackedOmini,RSSLimited,RSSExpanded,"
                              u"RSSExpandedStacked";
const char16_t kAlignments[] = u"CENTER,LEFT,RIGHT,JUST";
constexpr unsigned char kSpanOpen = 213, kSpanClose = 214, kFnc1 = 209;

int ProfileInt(const char16_t* section, const char16_t* key, int def)
{
    return int(vx::CurrentProfile().GetProfileIntW(section, key, def));
}

void WriteInt(const char16_t* section, const char16_t* key, int value)
{
    vx::CurrentProfile().WriteProfileInt(section, key, value);
}

// A keyword of the list, or the default for one outside it.
int Keyword(const char16_t* name, vx::XmlElement e, const char16_t* list, int last, int def)
{
    // last is the highest position, so the four MaxiCode models pass 3; a value below 0 or above
    // last gives def.
    const int v = XmlGetAttrEnum(name, e, list, def);
    return v < 0 || v > last ? def : v;
}

// One loop serves both directions, so reading cannot drift from writing. The order of the pointers
// is the stored layout: moving, adding or removing one breaks existing archives.
template <std::size_t N>
void SerializeFields(CArchive& ar, int* (&fields)[N])
{
    for (int* f : fields) {
        if (ar.IsStoring())
            ar << *f;
        else
            ar >> *f;
    }
}

} // namespace

void MaxiCodeSettings::LoadDefaults()
{
    // The profile has no key for this field, but Serialize writes it, so it needs a value here.
    reserved = 0;
    model = std::clamp(ProfileInt(kMaxiSection, u"Model", 2), 0, 3);
    joint = ProfileInt(kMaxiSection, u"JointFlag", 0) != 0;
    jointCount = std::clamp(ProfileInt(kMaxiSection, u"JointData", 8), 2, 8);
    jointSpace = std::clamp(ProfileInt(kMaxiSection, u"JointSpace", 8), 1, 99);
    jointVertical = ProfileInt(kMaxiSection, u"JointVert", 0) != 0;
}

void MaxiCodeSettings::SaveDefaults() const
{
    WriteInt(kMaxiSection, u"Model", model);
    WriteInt(kMaxiSection, u"JointFlag", joint);
    WriteInt(kMaxiSection, u"JointData", jointCount);
    WriteInt(kMaxiSection, u"JointSpace", jointSpace);
    WriteInt(kMaxiSection, u"JointVert", jointVertical);
}

void MaxiCodeSettings::XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing)
{
    if (storing) {
        vx::XmlElement e = file->CreateChildElement(u"barcode:maxicodeStyle", parent);
        XmlSetAttrEnum(u"model", model, kMaxiModels, e);
        // One attribute carries both flag and count: 1 means not joined, and a joined set of four
        // is written as 4.
        XmlSetAttrInt(u"joint", joint ? jointCount : 1, e);
        if (joint) {
            XmlSetAttrInt(u"jointSpace", jointSpace, e);
            XmlSetAttrBool(u"jointVertically", jointVertical != 0, e);
        }
        return;
    }
    const vx::XmlElement e = XmlGetChildElement(parent, u"barcode:maxicodeStyle", 0);
    reserved = 0;
    model = Keyword(u"model", e, kMaxiModels, 3, 2);
    const long count = XmlGetAttrInt(u"joint", e, 1);
    // Reading 4 gives joining on with a count of 4, and 12 is cut to 8. With 1 the count becomes
    // 2, and as no spacing or direction was written then, those become 8 and off.
    joint = count != 1;
    jointCount = joint ? int(std::clamp<long>(count, 2, 8)) : 2;
    jointSpace = int(std::clamp<long>(XmlGetAttrInt(u"jointSpace", e, 8), 1, 99));
    jointVertical = XmlGetAttrBool(u"jointVertically", e, false);
}

void MaxiCodeSettings::Serialize(CArchive& ar)
{
    int* fields[] = {&reserved, &model, &jointVertical, &jointSpace, &joint, &jointCount};
    SerializeFields(ar, fields);
}

void RssSettings::LoadDefaults()
{
    model = std::clamp(ProfileInt(kRssSection, u"Model", 0), 0, 6);
    length = ProfileInt(kRssSection, u"Length", 10);
    moduleWidth = std::clamp(ProfileInt(kRssSection, u"Width", 1), 0, 3);
    textAlign = std::clamp(ProfileInt(kRssSection, u"Align", 1), 0, 3);
    showText = ProfileInt(kRssSection, u"Char", 1) != 0;
    lengthAuto = ProfileInt(kRssSection, u"LengthAuto", 1) != 0;
    margin = ProfileInt(kRssSection, u"Margin", 1) != 0;
    segments = std::clamp(ProfileInt(kRssSection, u"ExpColum", 4), 2, 20);
    autoAdd01 = ProfileInt(kRssSection, u"Auto01", 1) != 0;
}

void RssSettings::SaveDefaults() const
{
    WriteInt(kRssSection, u"Model", model);
    WriteInt(kRssSection, u"Length", length);
    WriteInt(kRssSection, u"Width", moduleWidth);
    WriteInt(kRssSection, u"Align", textAlign);
    WriteInt(kRssSection, u"Char", showText);
    WriteInt(kRssSection, u"LengthAuto", lengthAuto);
    WriteInt(kRssSection, u"Margin", margin);
    WriteInt(kRssSection, u"ExpColum", segments);
    WriteInt(kRssSection, u"Auto01", autoAdd01);
}

void RssSettings::XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing)
{
    if (storing) {
        vx::XmlElement e = file->CreateChildElement(u"barcode:rssStyle", parent);
        XmlSetAttrEnum(u"model", model, kRssModels, e);
        XmlSetAttrBool(u"margin", margin != 0, e);
        XmlSetAttrBool(u"autoLengths", lengthAuto != 0, e);
        XmlSetAttrInt(u"lengths", length, e);
        // The width code itself, written as that many tenths of a point.
        XmlSetAttrString(u"barWidth", XmlFormatLength(moduleWidth), e);
        XmlSetAttrInt(u"column", segments, e);
        XmlSetAttrBool(u"humanReadable", showText != 0, e);
        XmlSetAttrEnum(u"humanReadableAlignment", textAlign, kAlignments, e);
        XmlSetAttrBool(u"autoAdd01", autoAdd01 != 0, e);
        return;
    }
    const vx::XmlElement e = XmlGetChildElement(parent, u"barcode:rssStyle", 0);
    model = Keyword(u"model", e, kRssModels, 6, 0);
    margin = XmlGetAttrBool(u"margin", e, true);
    lengthAuto = XmlGetAttrBool(u"autoLengths", e, true);
    // 74 is the highest length of any kind; the limit of 15 for kinds other than 5 and 6 is not
    // applied here.
    length = int(std::clamp<long>(XmlGetAttrInt(u"lengths", e, 10), 0, 74));
    const CString width = XmlGetAttrString(u"barWidth", e, CString());
    // A missing width means 1, not 0, the narrowest code. A length of 0.8pt parses to 8 and is cut
    // to 3.
    moduleWidth = width.IsEmpty() ? 1 : std::clamp(XmlParseLength(width), 0, 3);
    segments = int(std::clamp<long>(XmlGetAttrInt(u"column", e, 4), 2, 20));
    showText = XmlGetAttrBool(u"humanReadable", e, true);
    textAlign = Keyword(u"humanReadableAlignment", e, kAlignments, 3, 1);
    autoAdd01 = XmlGetAttrBool(u"autoAdd01", e, true);
}

void RssSettings::Serialize(CArchive& ar)
{
    int* fields[] = {&autoAdd01, &margin, &model, &length, &moduleWidth, &textAlign, &showText, &lengthAuto, &segments};
    SerializeFields(ar, fields);
    if (!ar.IsStoring()) {
        // Values a build or a drawing indexes with stay inside their tables.
        model = std::clamp(model, 0, 6);
        moduleWidth = std::clamp(moduleWidth, 0, 3);
        textAlign = std::clamp(textAlign, 0, 3);
        segments = std::clamp(segments, 2, 20);
    }
}

// Copies the accepted characters into filtered and returns false if one was dropped, but goes on
// to the end so that filtered is complete. For kind 0 with autoAdd01 set, "12A3" gives "123" and
// false.
bool RssSettings::FilterData(const std::string& data, std::string& filtered, int kind, int autoAdd01)
{
    filtered.clear();
    bool ok = true;
    const bool expanded = kind == 5 || kind == 6;
    for (const char ch : data) {
        const auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= '0' && c <= '9') || c == kSpanOpen || c == kSpanClose;
        // The test for 0 comes first because strchr also finds the string's terminator, so a zero
        // byte would count as accepted.
        if (expanded && !keep)
            keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == kFnc1 ||
                   (c != 0 && std::strchr("\"!%&'()*+,-./:;<=>?_", char(c)) != nullptr);
        if (keep)
            filtered += ch;
        else
            ok = false;
    }
    // Without the automatic "01" the data must begin with it. Empty data fails too: compare allows
    // position 0 on an empty string and finds a difference.
    if (!expanded && !autoAdd01 && filtered.compare(0, 2, "01") != 0)
        ok = false;
    return ok;
}

// Both ends are inclusive. The RSS page's spin range, its exchange and CheckLength take their
// limits from here, so a changed limit reaches them together.
void RssSettings::GetLengthLimits(int kind, int& lowest, int& highest)
{
    lowest = kind == 5 || kind == 6 ? 1 : 3;
    highest = kind == 5 || kind == 6 ? 74 : 15;
}

bool RssSettings::CheckLength(int length, int kind)
{
    int lo = 0, hi = 0;
    GetLengthLimits(kind, lo, hi);
    return length >= lo && length <= hi;
}
