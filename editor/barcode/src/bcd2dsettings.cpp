/*
 * Moves the settings of QR Code, Data Matrix, PDF417, MaxiCode and DataBar symbols between their
 * objects and three stores: the current profile, XML attributes and a binary archive. LoadDefaults
 * and SaveDefaults work on one profile section per symbology, while XmlExchange and Serialize run
 * in either direction, chosen by a storing flag or by the archive itself. Choices are held as
 * small integers that stand for positions in the keyword lists, so the lists, the range limits and
 * the stored numbers must stay in step. Archive records carry no field names, which makes the
 * order of the exchange calls the file format. Static checks at the end of some sections judge the
 * data text rather than the settings.
 */
#include "vx/barcode/bcd2dsettings.h"

#include "vx/barcode/bcddata.h"
#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/lbxcodec.h"
#include "vx/object/archive.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char16_t* kQrSection = u"Objects\\Barcode\\QRCODE";
constexpr const char16_t* kDmSection = u"Objects\\Barcode\\DataMatrix";
constexpr const char16_t* kPdfSection = u"Objects\\Barcode\\PDF417";
// The model field is the position in this list: 0 is "1", 1 is "2" and 2 is "MICRO". The profile
// and the archive store that position and only the XML stores the word, so reordering the list
// would change the meaning of saved numbers.
const char16_t kQrModels[] = u"1,2,MICRO";
const char16_t kQrEccLevels[] = u"7%,15%,25%,30%";
// The "=2" starts the numbering at 2, so the five sizes have the values 2 to 6. Those are the
// bounds used wherever cellSize is clamped or read, for QR Code and Data Matrix alike.
const char16_t kCellSizes[] = u"0.8pt=2,1.2pt,1.6pt,2pt,2.4pt";
// Runs parallel to kCodePageValues: a keyword's position here is the index of its number there,
// with "auto" standing for 0. An entry added to one must be added to the other at the same place.
const char16_t kCodePages[] = u"auto,932,936,949,950";
constexpr int kCodePageValues[] = {0, 932, 936, 949, 950};
const char16_t kDmModels[] = u"square,rectangular";
const char16_t kDmMacros[] = u"none,05,06";
const char16_t kPdfModels[] = u"standard,truncate,micro";
// The stored value is one more than the level named, because "auto" takes position 0: value 1 is
// level "0" and value 9 is level "8".
const char16_t kPdfEccLevels[] = u"auto,0,1,2,3,4,5,6,7,8";
constexpr int kMaxRemoveString = 30;
constexpr const char16_t* kMaxiSection = u"Objects\\Barcode\\Maxicode";
constexpr const char16_t* kRssSection = u"Objects\\Barcode\\RSS";
const char16_t kMaxiModels[] = u"2,3,4,5";
const char16_t kRssModels[] = u"RSS14Standard,RSS14Truncated,RSS14Stacked,RSS14StackedOmini,RSSLimited,RSSExpanded,"
                              u"RSSExpandedStacked";
const char16_t kAlignments[] = u"CENTER,LEFT,RIGHT,JUST";
// Byte values that stand for marks inside the data text. FilterData keeps the two span marks for
// every kind and kFnc1 for the expanded kinds only.
constexpr unsigned char kSpanOpen = 213, kSpanClose = 214, kFnc1 = 209;


int ProfileInt(const char16_t* section, const char16_t* key, int def)
{
    return int(vx::CurrentProfile().GetProfileIntW(section, key, def));
}

void WriteInt(const char16_t* section, const char16_t* key, int value)
{
    vx::CurrentProfile().WriteProfileInt(section, key, value);
}

// Reads an attribute as a position in the keyword list and falls back to def when the result lies
// outside first to last. Unlike a clamp, an out-of-range value becomes the default and not the
// nearest bound. Callers rely on the range when they use the result as an index.
int Keyword(const char16_t* name, vx::XmlElement e, const char16_t* list, int first, int last, int def)
{
    const int v = XmlGetAttrEnum(name, e, list, def);
    return v < first || v > last ? def : v;
}

// Caps the user's removal characters at 30. The profile, XML and archive readers all pass through
// here, so a longer stored string is cut to its first 30 characters and not rejected.
CString LimitRemoveString(const CString& s)
{
    return s.GetLength() > kMaxRemoveString ? s.Left(kMaxRemoveString) : s;
}

// The character removal and structured append that QR Code and Data Matrix share: both
// records name these fields alike.
template <class T>
void LoadShared(T& s, const char16_t* section)
{
    s.removeChars = ProfileInt(section, u"SeparateFlag", 0) != 0;
    // The mask keeps the six low bits, one per kind of character, so a stored 65 becomes 1.
    s.removeKinds = ProfileInt(section, u"SeparateKind", 17) & 63;
    s.removeString = LimitRemoveString(CString(vx::CurrentProfile().GetProfileStringW(section, u"SeparateChar", u"")));
    s.joint = ProfileInt(section, u"JointFlag", 0) != 0;
    // The clamp comes after the default is applied, so a hand-edited 40 becomes 16 and a 0 becomes
    // 2. The joint orientation is not read here: each caller loads its own JointVert key.
    s.jointCount = std::clamp(ProfileInt(section, u"JointData", 16), 2, 16);
    s.jointAuto = ProfileInt(section, u"JointAuto", 0) != 0;
    s.jointSpace = std::clamp(ProfileInt(section, u"JointSpace", 8), 1, 99);
}

// Writes the same keys that LoadShared reads, and must change together with it. As there,
// jointVertical is left to the caller.
template <class T>
void SaveShared(const T& s, const char16_t* section)
{
    WriteInt(section, u"SeparateFlag", s.removeChars);
    WriteInt(section, u"SeparateKind", s.removeKinds);
    vx::CurrentProfile().WriteProfileStringW(section, u"SeparateChar", s.removeString.GetString());
    WriteInt(section, u"JointFlag", s.joint);
    WriteInt(section, u"JointData", s.jointCount);
    WriteInt(section, u"JointAuto", s.jointAuto);
    WriteInt(section, u"JointSpace", s.jointSpace);
}

// Writes only what is in force. With removal off no removal attribute appears, and with joining
// off "joint" is 1 and the spacing and orientation are left out. ReadSharedXml takes the absence
// of these as its defaults, so values that were switched off do not survive a round trip.
template <class T>
void WriteSharedXml(const T& s, vx::XmlElement e)
{
    if (s.removeChars) {
        XmlSetAttrInt(u"removeCharKind", s.removeKinds, e);
        // The string matters only when the user-defined kind is among the bits, so it is written
        // only then.
        if (s.removeKinds & BCD_REMOVE_USER)
            XmlSetAttrString(u"removeCharString", s.removeString, e);
    }
    // One attribute carries three fields: 1 means not joined, "auto" means joined with an
    // automatic count, and another number is the count itself. With "auto" the stored jointCount
    // is not written.
    if (!s.joint)
        XmlSetAttrInt(u"joint", 1, e);
    else if (s.jointAuto)
        XmlSetAttrString(u"joint", u"auto", e);
    else
        XmlSetAttrInt(u"joint", s.jointCount, e);
    if (s.joint) {
        XmlSetAttrInt(u"jointSpace", s.jointSpace, e);
        XmlSetAttrBool(u"jointVertically", s.jointVertical != 0, e);
    }
}

// Rebuilds the flags from the attributes, since the XML has no separate on/off switches for
// removal and joining.
template <class T>
void ReadSharedXml(T& s, vx::XmlElement e)
{
    s.removeKinds = int(XmlGetAttrInt(u"removeCharKind", e, 0)) & 63;
    // Removal is on exactly when some kind bit is set, so a missing attribute, read as 0, switches
    // it off.
    s.removeChars = s.removeKinds > 0;
    s.removeString = LimitRemoveString(XmlGetAttrString(u"removeCharString", e, CString()));
    const CString text = XmlGetAttrString(u"joint", e, u"1");
    if (text == u"auto") {
        s.joint = s.jointAuto = 1;
        s.jointCount = 2;
    } else {
        const long n = LbxParseLong(text);
        // Every number except 1 turns joining on, and the count is then brought into 2 to 16: "5"
        // gives 5, "40" gives 16 and "0" gives 2. With "1" joining is off and the count is parked
        // at 2, which keeps it within its range.
        s.joint = n != 1;
        s.jointAuto = 0;
        s.jointCount = s.joint ? int(std::clamp<long>(n, 2, 16)) : 2;
    }
    s.jointSpace = int(std::clamp<long>(XmlGetAttrInt(u"jointSpace", e, 8), 1, 99));
    s.jointVertical = XmlGetAttrBool(u"jointVertically", e, false);
}

// Takes the field by reference so that one sequence of calls serves both saving and loading. That
// keeps the two directions in the same order by construction.
void Exchange(CArchive& ar, int& v)
{
    if (ar.IsStoring())
        ar << v;
    else
        ar >> v;
}

// A value the record holds but the object does not keep: written as w, read and dropped.
void Fixed(CArchive& ar, int w)
{
    if (ar.IsStoring()) {
        ar << w;
    } else {
        int dropped = 0;
        ar >> dropped;
    }
}

// The user's characters travel as an ANSI string.
void ExchangeRemoveString(CArchive& ar, CString& s)
{
    if (ar.IsStoring()) {
        ar << CStringA(vx::ToAnsi(s.View()).c_str());
    } else {
        // The length is passed explicitly, so the conversion does not depend on finding a
        // terminator. The limit is applied after conversion and therefore counts characters of the
        // wide string, not ANSI bytes.
        CStringA a;
        ar >> a;
        s = LimitRemoveString(CString(vx::FromAnsi(std::string(a.GetString(), std::size_t(a.GetLength())))));
    }
}

// Bytes less four for every null marker, between 1 and the kind's limit.
bool CountedLengthFits(const std::string& data, int check, std::size_t limit)
{
    if (check == 0)
        return true;
    std::size_t markers = 0;
    // The search resumes behind the whole marker, so matches never overlap and no marker is
    // counted twice.
    for (std::size_t at = data.find(vx::bcd::kNulMarker); at != std::string::npos;
         at = data.find(vx::bcd::kNulMarker, at + vx::bcd::kNulMarker.size()))
        ++markers;
    const std::size_t n = data.size() - 4 * markers;
    return n >= 1 && n <= limit;
}

} // namespace

// ---- QR Code ---------------------------------------------------------------------------

void QrCodeSettings::LoadDefaults()
{
    LoadShared(*this, kQrSection);
    versionByDrag = ProfileInt(kQrSection, u"VersionByMouse", 0) != 0;
    versionAuto = ProfileInt(kQrSection, u"VersionAuto", 1) != 0;
    // The model has to be settled before the version, because it decides the highest version: 14
    // for position 0, 40 for position 1 and 4 for position 2. A stored version of 20 becomes 14,
    // stays 20 or becomes 4 accordingly.
    model = std::clamp(ProfileInt(kQrSection, u"Model", 1), 0, 2);
    version = std::clamp(ProfileInt(kQrSection, u"Version", 1), 1, model == 2 ? 4 : model == 0 ? 14 : 40);
    eccLevel = std::clamp(ProfileInt(kQrSection, u"Level", 1), 0, 3);
    cellSize = std::clamp(ProfileInt(kQrSection, u"CellSize", 4), 2, 6);
    jointVertical = ProfileInt(kQrSection, u"JointVert", 0) != 0;
    const int cp = ProfileInt(kQrSection, u"Mbcs", 0);
    // Only the listed code pages are accepted. Any other number, such as 1252, turns into 0, the
    // automatic choice.
    codePage = std::find(std::begin(kCodePageValues), std::end(kCodePageValues), cp) != std::end(kCodePageValues) ? cp : 0;
    // The two reserved fields get the same constants that Serialize writes at their place in the
    // record. Every way of loading this object sets them again.
    reserved1 = 4;
    reserved2 = -1;
}

void QrCodeSettings::SaveDefaults() const
{
    SaveShared(*this, kQrSection);
    WriteInt(kQrSection, u"VersionByMouse", versionByDrag);
    WriteInt(kQrSection, u"VersionAuto", versionAuto);
    WriteInt(kQrSection, u"Version", version);
    WriteInt(kQrSection, u"Model", model);
    WriteInt(kQrSection, u"Level", eccLevel);
    WriteInt(kQrSection, u"CellSize", cellSize);
    WriteInt(kQrSection, u"JointVert", jointVertical);
    WriteInt(kQrSection, u"Mbcs", codePage);
}

// Saving creates the style element under parent and returns early; loading reads it back through
// the same keyword lists. Positions are clamped before they are written, so an out-of-range field
// still yields a valid keyword.
void QrCodeSettings::XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing)
{
    if (storing) {
        vx::XmlElement e = file->CreateChildElement(u"barcode:qrcodeStyle", parent);
        XmlSetAttrEnum(u"model", std::clamp(model, 0, 2), kQrModels, e);
        XmlSetAttrEnum(u"eccLevel", std::clamp(eccLevel, 0, 3), kQrEccLevels, e);
        XmlSetAttrEnum(u"cellSize", std::clamp(cellSize, 2, 6), kCellSizes, e);
        // Turns the code page number into its position in the parallel lists: 949 is written as
        // position 3. A number not in the table is written as position 0, "auto".
        const auto cp = std::find(std::begin(kCodePageValues), std::end(kCodePageValues), codePage);
        XmlSetAttrEnum(u"mbcs", cp == std::end(kCodePageValues) ? 0 : int(cp - std::begin(kCodePageValues)), kCodePages, e);
        WriteSharedXml(*this, e);
        if (versionAuto)
            XmlSetAttrString(u"version", u"auto", e);
        else
            XmlSetAttrInt(u"version", version, e);
        // The drag setting is written only beside a fixed version. With an automatic version it is
        // absent, and the reader then takes it as true.
        if (!versionAuto)
            XmlSetAttrBool(u"changeVersionDrag", versionByDrag != 0, e);
        return;
    }
    const vx::XmlElement e = XmlGetChildElement(parent, u"barcode:qrcodeStyle", 0);
    model = Keyword(u"model", e, kQrModels, 0, 2, 1);
    eccLevel = Keyword(u"eccLevel", e, kQrEccLevels, 0, 3, 1);
    cellSize = Keyword(u"cellSize", e, kCellSizes, 2, 6, 4);
    // Keyword limits the position to 0 to 4, which keeps the table access in bounds. A missing or
    // unknown keyword gives position 1, so the code page becomes 932 and not the automatic one.
    codePage = kCodePageValues[Keyword(u"mbcs", e, kCodePages, 0, 4, 1)];
    ReadSharedXml(*this, e);
    const CString v = XmlGetAttrString(u"version", e, u"auto");
    if (v == u"auto") {
        versionAuto = 1;
        version = 1;
    } else {
        versionAuto = 0;
        // Uses the model read above, so the model attribute must be handled first.
        version = int(std::clamp<long>(LbxParseLong(v), 1, model == 2 ? 4 : model == 0 ? 14 : 40));
    }
    versionByDrag = XmlGetAttrBool(u"changeVersionDrag", e, true);
    reserved1 = 4;
    reserved2 = -1;
}

// The revision r selects how much of the joint and version data the record holds, and newFormat
// whether a code page follows. Both must match the record being read, because one integer too many
// or too few shifts everything after it. Fields that an older record lacks are filled in after
// loading.
void QrCodeSettings::Serialize(CArchive& ar, int r, bool newFormat)
{
    const bool storing = ar.IsStoring();
    Exchange(ar, model);
    Exchange(ar, eccLevel);
    // These two constants hold the places of reserved1 and reserved2. They must be read even
    // though they are dropped, or cellSize would receive the first of them.
    Fixed(ar, 4);
    Fixed(ar, -1);
    Exchange(ar, cellSize);
    Exchange(ar, removeChars);
    Exchange(ar, removeKinds);
    ExchangeRemoveString(ar, removeString);
    Exchange(ar, joint);
    Exchange(ar, jointCount);
    Exchange(ar, jointAuto);
    if (r >= 2) {
        Exchange(ar, jointSpace);
        Exchange(ar, jointVertical);
        Exchange(ar, versionAuto);
        Exchange(ar, version);
        Exchange(ar, versionByDrag);
        Fixed(ar, 0);
    } else if (r == 1) {
        Exchange(ar, jointSpace);
        Exchange(ar, jointVertical);
    } else {
        // Records below revision 1 store the spacing as a step of 0 to 2, each worth 4. A spacing
        // of 8 is stored as 2 and returns as 8, 5 is stored as 1 and returns as 4, and 99 is
        // capped at step 2 and returns as 8. On loading, the computed step is overwritten by the
        // one from the archive. The orientation is not in such a record, so jointVertical keeps
        // the value it had.
        int spacing = std::min(jointSpace / 4, 2);
        Exchange(ar, spacing);
        if (!storing)
            jointSpace = spacing * 4;
    }
    if (newFormat)
        Exchange(ar, codePage);
    // Everything below repairs or completes loaded values. Saving stops here, so storing an object
    // never alters it.
    if (storing)
        return;
    // Records before revision 2 have no version fields, so they load as automatic sizing without
    // dragging.
    if (r < 2) {
        versionByDrag = 0;
        versionAuto = 1;
        version = 1;
    }
    // A record without a code page is taken as 932, the same value the XML reader uses when the
    // attribute is missing.
    if (!newFormat)
        codePage = 932;
    reserved1 = 4;
    reserved2 = -1;
    // What the build and the drawing index with stays in range.
    model = std::clamp(model, 0, 2);
    eccLevel = std::clamp(eccLevel, 0, 3);
    cellSize = std::clamp(cellSize, 2, 6);
    removeKinds &= 63;
    jointCount = std::clamp(jointCount, 2, 16);
    // Zero is allowed here, unlike in the profile and XML readers, where the spacing starts at 1.
    // The old step form can produce it: a spacing of 3 is stored as step 0.
    jointSpace = std::clamp(jointSpace, 0, 99);
    version = std::clamp(version, 1, 40);
}

bool QrCodeSettings::CheckDataText(const std::string& data, int check)
{
    return CountedLengthFits(data, check, 113424);
}

// ---- Data Matrix -----------------------------------------------------------------------

void CBcdDataMatrixData::LoadDefaults()
{
    LoadShared(*this, kDmSection);
    // The profile number is reduced to 0 or 1, the two positions in kDmModels, so any non-zero
    // entry means "rectangular".
    model = ProfileInt(kDmSection, u"Model", 0) != 0;
    cellSize = std::clamp(ProfileInt(kDmSection, u"CellSize", 4), 2, 6);
    macro = std::clamp(ProfileInt(kDmSection, u"Macro", 0), 0, 2);
    fnc1 = ProfileInt(kDmSection, u"Fnc", 0) != 0;
    jointVertical = ProfileInt(kDmSection, u"JointVert", 0) != 0;
}

void CBcdDataMatrixData::SaveDefaults() const
{
    WriteInt(kDmSection, u"Model", model);
    WriteInt(kDmSection, u"CellSize", cellSize);
    SaveShared(*this, kDmSection);
    WriteInt(kDmSection, u"Macro", macro);
    WriteInt(kDmSection, u"Fnc", fnc1);
    WriteInt(kDmSection, u"JointVert", jointVertical);
}

// The saving and loading halves mirror each other, with the removal and joint attributes delegated
// to the shared helpers. Those also carry jointVertical, which is why it is not handled here as it
// is in the profile methods.
void CBcdDataMatrixData::XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing)
{
    if (storing) {
        vx::XmlElement e = file->CreateChildElement(u"barcode:datamatrixStyle", parent);
        XmlSetAttrEnum(u"model", std::clamp(model, 0, 1), kDmModels, e);
        XmlSetAttrEnum(u"cellSize", std::clamp(cellSize, 2, 6), kCellSizes, e);
        XmlSetAttrEnum(u"macro", std::clamp(macro, 0, 2), kDmMacros, e);
        XmlSetAttrBool(u"fnc01", fnc1 != 0, e);
        WriteSharedXml(*this, e);
        return;
    }
    const vx::XmlElement e = XmlGetChildElement(parent, u"barcode:datamatrixStyle", 0);
    model = Keyword(u"model", e, kDmModels, 0, 1, 0);
    cellSize = Keyword(u"cellSize", e, kCellSizes, 2, 6, 4);
    macro = Keyword(u"macro", e, kDmMacros, 0, 2, 0);
    fnc1 = XmlGetAttrBool(u"fnc01", e, false);
    ReadSharedXml(*this, e);
}

// This record has a single layout with no revision argument, so inserting, removing or moving a
// call changes how existing records are read.
void CBcdDataMatrixData::Serialize(CArchive& ar)
{
    Exchange(ar, model);
    Exchange(ar, cellSize);
    Exchange(ar, removeChars);
    Exchange(ar, removeKinds);
    ExchangeRemoveString(ar, removeString);
    Exchange(ar, joint);
    Exchange(ar, jointCount);
    Exchange(ar, jointAuto);
    Exchange(ar, jointSpace);
    Exchange(ar, fnc1);
    Exchange(ar, macro);
    Exchange(ar, jointVertical);
    // A trailing integer that belongs to the record but to no field. It has to be consumed on
    // loading so that the archive stands at the start of whatever comes next.
    Fixed(ar, 0);
    if (ar.IsStoring())
        return;
    // The limits are applied only after loading, since an archive may hold any integer; afterwards
    // the choices are valid positions in their keyword lists.
    model = std::clamp(model, 0, 1);
    cellSize = std::clamp(cellSize, 2, 6);
    removeKinds &= 63;
    jointCount = std::clamp(jointCount, 2, 16);
    jointSpace = std::clamp(jointSpace, 0, 99);
    macro = std::clamp(macro, 0, 2);
}

bool CBcdDataMatrixData::CheckDataText(const std::string& data, int check)
{
    return CountedLengthFits(data, check, 49856);
}

// ---- PDF417 ----------------------------------------------------------------------------

void Pdf417Settings::LoadDefaults()
{
    // The limits here are repeated in XmlExchange and Serialize, so a changed bound has to be
    // changed in all three. Rows and columns get usable numbers even when their automatic flags
    // are on.
    columns = std::clamp(ProfileInt(kPdfSection, u"Col", 4), 1, 30);
    rows = std::clamp(ProfileInt(kPdfSection, u"Row", 90), 3, 90);
    eccLevel = std::clamp(ProfileInt(kPdfSection, u"Eccl", 1), 0, 9);
    columnsAuto = ProfileInt(kPdfSection, u"ColAuto", 1) != 0;
    rowsAuto = ProfileInt(kPdfSection, u"RowAuto", 1) != 0;
    // The key is named for truncation but holds all three models: 0 standard, 1 truncate and 2
    // micro.
    model = std::clamp(ProfileInt(kPdfSection, u"Truncate", 0), 0, 2);
    moduleWidth = std::clamp(ProfileInt(kPdfSection, u"Width", 12), 1, 160);
    rowHeight = std::clamp(ProfileInt(kPdfSection, u"Aspect", 3), 1, 99);
    joint = ProfileInt(kPdfSection, u"JointFlag", 0) != 0;
    jointCount = std::clamp(ProfileInt(kPdfSection, u"JointData", 2), 2, 99);
    jointSpace = std::clamp(ProfileInt(kPdfSection, u"JointSpace", 8), 1, 99);
    jointVertical = ProfileInt(kPdfSection, u"JointVert", 0) != 0;
    std::fill(std::begin(reserved), std::end(reserved), 0);
}

void Pdf417Settings::SaveDefaults() const
{
    WriteInt(kPdfSection, u"Col", columns);
    WriteInt(kPdfSection, u"Row", rows);
    WriteInt(kPdfSection, u"Eccl", eccLevel);
    WriteInt(kPdfSection, u"ColAuto", columnsAuto);
    WriteInt(kPdfSection, u"RowAuto", rowsAuto);
    WriteInt(kPdfSection, u"Truncate", model);
    WriteInt(kPdfSection, u"Width", moduleWidth);
    WriteInt(kPdfSection, u"Aspect", rowHeight);
    WriteInt(kPdfSection, u"JointFlag", joint);
    WriteInt(kPdfSection, u"JointData", jointCount);
    WriteInt(kPdfSection, u"JointSpace", jointSpace);
    WriteInt(kPdfSection, u"JointVert", jointVertical);
}

void Pdf417Settings::XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing)
{
    if (storing) {
        vx::XmlElement e = file->CreateChildElement(u"barcode:pdf417Style", parent);
        XmlSetAttrEnum(u"model", std::clamp(model, 0, 2), kPdfModels, e);
        // The width is held in tenths of a point, so 12 is written as a length of 1.2pt. That
        // agrees with the reader, whose fallback "1.2pt" equals the profile default of 12.
        XmlSetAttrString(u"width", XmlFormatLength(moduleWidth), e);
        XmlSetAttrInt(u"aspect", rowHeight, e);
        if (rowsAuto)
            XmlSetAttrString(u"row", u"auto", e);
        else
            XmlSetAttrInt(u"row", rows, e);
        if (columnsAuto)
            XmlSetAttrString(u"column", u"auto", e);
        else
            XmlSetAttrInt(u"column", columns, e);
        XmlSetAttrEnum(u"eccLevel", std::clamp(eccLevel, 0, 9), kPdfEccLevels, e);
        // Joining has no attribute of its own: a count of 1 says that it is off, and there is no
        // "auto" form as in the shared helpers.
        XmlSetAttrInt(u"joint", joint ? jointCount : 1, e);
        if (joint) {
            XmlSetAttrInt(u"jointSpace", jointSpace, e);
            XmlSetAttrBool(u"jointVertically", jointVertical != 0, e);
        }
        return;
    }
    const vx::XmlElement e = XmlGetChildElement(parent, u"barcode:pdf417Style", 0);
    model = Keyword(u"model", e, kPdfModels, 0, 2, 0);
    moduleWidth = std::clamp(XmlParseLength(XmlGetAttrString(u"width", e, u"1.2pt")), 1, 160);
    rowHeight = int(std::clamp<long>(XmlGetAttrInt(u"aspect", e, 3), 1, 99));
    const CString row = XmlGetAttrString(u"row", e, u"auto");
    rowsAuto = row == u"auto";
    // An automatic row count still stores 90, and automatic columns store 4, the same numbers
    // LoadDefaults falls back on. A given number is clamped, so "2" rows becomes 3.
    rows = rowsAuto ? 90 : int(std::clamp<long>(LbxParseLong(row), 3, 90));
    const CString column = XmlGetAttrString(u"column", e, u"auto");
    columnsAuto = column == u"auto";
    columns = columnsAuto ? 4 : int(std::clamp<long>(LbxParseLong(column), 1, 30));
    eccLevel = Keyword(u"eccLevel", e, kPdfEccLevels, 0, 9, 0);
    const long count = XmlGetAttrInt(u"joint", e, 1);
    // Any count other than 1 means joined, then limited to 2 to 99: 150 gives 99 and 0 gives 2.
    joint = count != 1;
    jointCount = joint ? int(std::clamp<long>(count, 2, 99)) : 2;
    jointSpace = int(std::clamp<long>(XmlGetAttrInt(u"jointSpace", e, 8), 1, 99));
    jointVertical = XmlGetAttrBool(u"jointVertically", e, false);
    std::fill(std::begin(reserved), std::end(reserved), 0);
}

void Pdf417Settings::Serialize(CArchive& ar)
{
    Exchange(ar, columns);
    Exchange(ar, rows);
    Exchange(ar, eccLevel);
    Exchange(ar, columnsAuto);
    Exchange(ar, rowsAuto);
    Exchange(ar, model);
    Exchange(ar, moduleWidth);
    Exchange(ar, rowHeight);
    // The reserved integers sit in the middle of the record and have to pass through to keep the
    // joint fields aligned. Whatever was read into them is cleared again after loading.
    for (int& r : reserved)
        Exchange(ar, r);
    Exchange(ar, jointCount);
    Exchange(ar, jointSpace);
    Exchange(ar, joint);
    Exchange(ar, jointVertical);
    Fixed(ar, 0);
    if (ar.IsStoring())
        return;
    std::fill(std::begin(reserved), std::end(reserved), 0);
    rows = std::clamp(rows, 3, 90);
    columns = std::clamp(columns, 1, 30);
    eccLevel = std::clamp(eccLevel, 0, 9);
    model = std::clamp(model, 0, 2);
    moduleWidth = std::clamp(moduleWidth, 1, 160);
    rowHeight = std::clamp(rowHeight, 1, 99);
    jointCount = std::clamp(jointCount, 2, 99);
    jointSpace = std::clamp(jointSpace, 0, 99);
}

bool Pdf417Settings::CheckDataText(const std::string& data, int check)
{
    return CountedLengthFits(data, check, 5000);
}

// ---- MaxiCode and DataBar ------------------------------------------------------------

void MaxiCodeSettings::LoadDefaults()
{
    reserved = 0;
    // The model is a position in kMaxiModels and not the printed number: 0 stands for "2", and the
    // default position 2 stands for "4".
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
        XmlSetAttrInt(u"joint", joint ? jointCount : 1, e);
        if (joint) {
            XmlSetAttrInt(u"jointSpace", jointSpace, e);
            XmlSetAttrBool(u"jointVertically", jointVertical != 0, e);
        }
        return;
    }
    const vx::XmlElement e = XmlGetChildElement(parent, u"barcode:maxicodeStyle", 0);
    reserved = 0;
    model = Keyword(u"model", e, kMaxiModels, 0, 3, 2);
    const long count = XmlGetAttrInt(u"joint", e, 1);
    joint = count != 1;
    // The count tops out at 8 here, against 16 in the shared helpers and 99 for PDF417. When
    // joining is off it rests at 2.
    jointCount = joint ? int(std::clamp<long>(count, 2, 8)) : 2;
    jointSpace = int(std::clamp<long>(XmlGetAttrInt(u"jointSpace", e, 8), 1, 99));
    jointVertical = XmlGetAttrBool(u"jointVertically", e, false);
}

void MaxiCodeSettings::Serialize(CArchive& ar)
{
    // The order inside the braces is the layout of the record, and it differs from the order used
    // for the profile and the XML. Pointers let the same loop either fill the fields or write
    // them.
    for (int* f : {&reserved, &model, &jointVertical, &jointSpace, &joint, &jointCount})
        Exchange(ar, *f);
}

void RssSettings::LoadDefaults()
{
    // The model is a position in kRssModels. Positions 5 and 6 are the two expanded models, which
    // FilterData and GetLengthLimits test for by number.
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
    model = Keyword(u"model", e, kRssModels, 0, 6, 0);
    margin = XmlGetAttrBool(u"margin", e, true);
    lengthAuto = XmlGetAttrBool(u"autoLengths", e, true);
    // The range spans all kinds together, from 0 to the expanded kinds' 74. Whether the length
    // suits the chosen model is a separate question, answered by CheckLength.
    length = int(std::clamp<long>(XmlGetAttrInt(u"lengths", e, 10), 0, 74));
    const CString width = XmlGetAttrString(u"barWidth", e, CString());
    // An absent or empty width takes code 1. Otherwise the parsed tenths of a point are the code:
    // "0.2pt" gives 2, and "1pt" parses to 10 and is limited to 3.
    moduleWidth = width.IsEmpty() ? 1 : std::clamp(XmlParseLength(width), 0, 3);
    segments = int(std::clamp<long>(XmlGetAttrInt(u"column", e, 4), 2, 20));
    showText = XmlGetAttrBool(u"humanReadable", e, true);
    textAlign = Keyword(u"humanReadableAlignment", e, kAlignments, 0, 3, 1);
    autoAdd01 = XmlGetAttrBool(u"autoAdd01", e, true);
}

void RssSettings::Serialize(CArchive& ar)
{
    // The brace order is the record's layout, so new fields cannot be placed among the old ones
    // without breaking existing records.
    for (int* f : {&autoAdd01, &margin, &model, &length, &moduleWidth, &textAlign, &showText, &lengthAuto, &segments})
        Exchange(ar, *f);
    if (!ar.IsStoring()) {
        // Values a build or a drawing indexes with stay inside their tables.
        model = std::clamp(model, 0, 6);
        moduleWidth = std::clamp(moduleWidth, 0, 3);
        textAlign = std::clamp(textAlign, 0, 3);
        segments = std::clamp(segments, 2, 20);
    }
}

// Copies the permitted characters of data into filtered and returns false if any was dropped. The
// result is filled even then: "12a" for kind 0 with autoAdd01 set yields "12" and false. The two
// strings must be separate objects, because filtered is cleared before data is read.
bool RssSettings::FilterData(const std::string& data, std::string& filtered, int kind, int autoAdd01)
{
    filtered.clear();
    bool ok = true;
    const bool expanded = kind == 5 || kind == 6;
    for (const char ch : data) {
        // The conversion to unsigned matters for the mark bytes above 127: where char is signed
        // they would be negative and never equal the constants.
        const auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= '0' && c <= '9') || c == kSpanOpen || c == kSpanClose;
        // Expanded kinds also take letters, the space, kFnc1 and the listed punctuation. The test
        // for zero is needed because strchr finds the terminator when asked for a null byte, which
        // would let it through.
        if (expanded && !keep)
            keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == kFnc1 ||
                   (c != 0 && std::strchr("\"!%&'()*+,-./:;<=>?_", char(c)) != nullptr);
        if (keep)
            filtered += ch;
        else
            ok = false;
    }
    // Without automatic adding, the non-expanded kinds need the text itself to begin with "01".
    // The test looks at the filtered text, and one shorter than two characters, even empty, fails
    // it as well.
    if (!expanded && !autoAdd01 && filtered.compare(0, 2, "01") != 0)
        ok = false;
    return ok;
}

// Gives inclusive bounds: 1 to 74 for the expanded kinds 5 and 6, and 3 to 15 for the rest.
void RssSettings::GetLengthLimits(int kind, int& lowest, int& highest)
{
    lowest = kind == 5 || kind == 6 ? 1 : 3;
    highest = kind == 5 || kind == 6 ? 74 : 15;
}

// Both bounds count as valid, so a length of 16 passes for kind 5 and fails for kind 0, while 15
// passes for both.
bool RssSettings::CheckLength(int length, int kind)
{
    int lo = 0, hi = 0;
    GetLengthLimits(kind, lo, hi);
    return length >= lo && length <= hi;
}
