/*
 * Holds the user's settings in an array indexed by ProfileField and moves them to and from the
 * application profile. A new profile starts from the default table; loading then uses each present
 * value as the fallback for a missing entry, so defaults, overrides and stored values layer in
 * that order. The display unit is not part of the object: it lives in the process-wide slot of the
 * unit conversion and is loaded and saved alongside. Sheet settings go through their own load and
 * save calls on the same section.
 */
#include "vx/document/userprofile.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxhelpers.h"
#include "vx/ui/res.h"

#include <cstdlib>
#include <string>

CUserProfile::CUserProfile() { vx::profile::ResetUserProfile(*this); }

// Copies the settings and custom colours; m_words keeps its own content.
void CUserProfile::TakeSettingsFrom(const CUserProfile& other)
{
    m_settings = other.m_settings;
    m_customColors = other.m_customColors;
}

namespace vx {

CUserProfile& AppUserProfile()
{
    // Built on the first call with the defaults; stored values arrive only once LoadUserProfile is
    // run on it.
    static CUserProfile profile;
    return profile;
}

} // namespace vx

namespace vx::profile {

namespace {

constexpr LPCWSTR kLayout = u"Layout Settings";
constexpr LPCWSTR kSettings = u"Settings";
constexpr LPCWSTR kPrint = u"Settings\\Print";
constexpr LPCWSTR kColor = u"Settings\\Color";

// The workspace colour of the platform's theme is mid grey, which the editor lightens.
constexpr COLORREF kWorkspaceDefault = 0x999999;

// Indexed by ProfileField, so the order must follow that enumeration. A value left off the end
// would silently become 0. The 0x808080 entry is the background colour that LoadUserProfile swaps
// for kWorkspaceDefault.
constexpr DWORD kDefaults[kProfileFieldCount] = {
    0, 2, 6, 3, 1, 1, 1, 1, 1, 1, 1, 20, 10, 0, 0, 1000, 1, 1, 0x4041A, 0x808080,
    0, 1, 1, 0, 1, 0, 0, 0, 1, 4, 1, 1,
};

struct Entry {
    ProfileField field;
    LPCWSTR section;
    LPCWSTR name;
};

int Get(const CUserProfile& p, ProfileField f) { return int(p.m_settings[f]); }
void Put(CUserProfile& p, ProfileField f, int v) { p.m_settings[f] = DWORD(v); }

void ReadInt(CUserProfile& p, ProfileField f, LPCWSTR section, LPCWSTR name)
{
    // The field's present value is the fallback, so an absent entry changes nothing.
    Put(p, f, int(vx::CurrentProfile().GetProfileIntW(section, name, Get(p, f))));
}

void WriteInt(const CUserProfile& p, ProfileField f, LPCWSTR section, LPCWSTR name)
{
    vx::CurrentProfile().WriteProfileInt(section, name, Get(p, f));
}

// Packs two settings into one stored number: bit 0 for the click setting, bit 1 for the new-label
// one. Both on gives 3, which LoadUserProfile splits into 1 and 1 again.
int ComposedEditText(const CUserProfile& p) { return (Get(p, kEditTextNew) > 0 ? 2 : 0) | (Get(p, kEditTextClick) != 0); }

} // namespace

CString UpdateAddress() { return vx::LoadStringOrEmpty(kIdsUpdateAddress); }

void ResetUserProfile(CUserProfile& profile)
{
    for (int i = 0; i < kProfileFieldCount; ++i)
        profile.m_settings[std::size_t(i)] = kDefaults[i];
    profile.m_customColors.fill(0);
    profile.m_words.fill(0);
    // Code page 932 is Japanese Shift-JIS; that system gets a different list height than the table
    // holds.
    if (GetACP() == 932)
        Put(profile, kLabelListHeight, 5);
}

void LoadUserProfile(CUserProfile& p)
{
    AppProfile& reg = vx::CurrentProfile();
    p.m_words.fill(0);
    // The first word carries the byte size of the whole array, the others stay 0.
    p.m_words[0] = DWORD(sizeof(DWORD) * p.m_words.size());

    CString compatible;
    GetProfileStringDefault(compatible, kSettings, u"CompatibleV3", u"");
    // These values replace defaults, not stored settings: the block has to run before the reads
    // below, where an entry in the profile still wins.
    if (!compatible.IsEmpty()) {
        Put(p, kStartAction, 1);
        Put(p, kEditTextClick, 0);
        Put(p, kEditTextNew, 0);
        Put(p, kAutoResize, 0);
        Put(p, kAlignMode, 0);
        Put(p, kGrid, 0);
        Put(p, kGridWidth, 5);
        Put(p, kImageSize, 1);
    }

    ReadInt(p, kStartAction, kLayout, u"StartAction");
    ReadInt(p, kNewSize, kLayout, u"NewSize");
    ReadInt(p, kMaxMRU, kSettings, u"MaxMRU");
    // The raw unit is used both here and on saving, so a unit other than millimetres or inches
    // survives the round trip.
    SetDisplayUnit(int(reg.GetProfileIntW(kLayout, u"Unit", GetDisplayUnit(TRUE))));
    ReadInt(p, kRegStacker, kSettings, u"RegStacker");
    ReadInt(p, kExtraProperty, kLayout, u"ExtraProperty");
    ReadInt(p, kCheckLatestFile, kLayout, u"CheckLatestFile");
    // Comes after the read, so without an update address even a stored 1 is turned off.
    if (UpdateAddress().IsEmpty())
        Put(p, kCheckLatestFile, 0);

    const int editText = int(reg.GetProfileIntW(kLayout, u"EditText", ComposedEditText(p)));
    Put(p, kEditTextClick, editText & 1);
    Put(p, kEditTextNew, (editText >> 1) & 1);

    ReadInt(p, kAutoResize, kLayout, u"AutoResize");
    ReadInt(p, kAlignMode, kLayout, u"AlignMode");
    ReadInt(p, kGrid, kLayout, u"Grid");
    ReadInt(p, kGridWidth, kLayout, u"GridWidth");
    // A stored width outside the limits is pulled to the nearer one.
    if (Get(p, kGridWidth) < kGridWidthMin)
        Put(p, kGridWidth, kGridWidthMin);
    else if (Get(p, kGridWidth) >= kGridWidthMax)
        Put(p, kGridWidth, kGridWidthMax);
    ReadInt(p, kUndoMax, kLayout, u"UndoMax");
    // At least one undo step remains, even for a stored 0 or negative number.
    if (Get(p, kUndoMax) < 1)
        Put(p, kUndoMax, 1);
    for (const Entry& e : {Entry{kCodePage, kLayout, u"CodePage"}, Entry{kRTLMode, kLayout, u"RTLMode"},
                           Entry{kViewZoom, kLayout, u"ViewZoom"}, Entry{kViewZoomTiny, kLayout, u"ViewZoomTiny"},
                           Entry{kShowRuler, kLayout, u"ShowRuler"}, Entry{kDrawObject, kLayout, u"DrawObject"}})
        ReadInt(p, e.field, e.section, e.name);

    // Only the fallback is exchanged: a user who stored 0x808080 keeps that colour.
    COLORREF bkgr = Get(p, kBkgrColor) == 0x808080 ? kWorkspaceDefault : COLORREF(Get(p, kBkgrColor));
    Put(p, kBkgrColor, int(GetProfileColor(kSettings, u"BkgrColor", bkgr)));

    for (const Entry& e : {Entry{kImageSize, kLayout, u"ImageSize"}, Entry{kUnsupportedImage, kLayout, u"UnsupportedImage"},
                           Entry{kInsertPos, kLayout, u"InsertPos"}, Entry{kDBFormat, kLayout, u"DBFormat"},
                           Entry{kDBReadOnly, kLayout, u"DBReadOnly"}, Entry{kAddinRegist, kLayout, u"AddinRegist"},
                           Entry{kLabelListHeight, kLayout, u"LabelListHeight"},
                           Entry{kLabelListAutoWidth, kLayout, u"LabelListAutoWidth"}})
        ReadInt(p, e.field, e.section, e.name);
    CString code;
    // The code from the resources serves as the fallback for the profile entry read next; text
    // that is no number gives 0.
    if (vx::LoadString(code, kIdsAddinRegistCode))
        Put(p, kAddinRegistCode, std::atoi(vx::ToUtf8(code.View()).c_str()));
    ReadInt(p, kAddinRegistCode, kLayout, u"AddinRegistCode");
    ReadInt(p, kPrintSettings, kPrint, u"PrintSettings");
    ReadInt(p, kTrialPrint, kPrint, u"TrialPrint");
    ReadInt(p, kDocType, kPrint, u"DocType");
    LoadSheetProfile(kLayout);

    for (int i = 0; i < 16; ++i) {
        const std::u16string name = u"Color" + vx::FromUtf8(std::to_string(i));
        // A missing entry becomes white, which SaveUserProfile treats as an empty slot.
        p.m_customColors[std::size_t(i)] = GetProfileColor(kColor, name.c_str(), 0xFFFFFF);
    }
}

void SaveUserProfile(const CUserProfile& p)
{
    AppProfile& reg = vx::CurrentProfile();
    WriteInt(p, kStartAction, kLayout, u"StartAction");
    WriteInt(p, kNewSize, kLayout, u"NewSize");
    WriteInt(p, kMaxMRU, kSettings, u"MaxMRU");
    reg.WriteProfileInt(kLayout, u"Unit", GetDisplayUnit(TRUE));
    WriteInt(p, kRegStacker, kSettings, u"RegStacker");
    WriteInt(p, kExtraProperty, kLayout, u"ExtraProperty");
    WriteInt(p, kCheckLatestFile, kLayout, u"CheckLatestFile");
    reg.WriteProfileInt(kLayout, u"EditText", ComposedEditText(p));
    for (const Entry& e : {Entry{kAutoResize, kLayout, u"AutoResize"}, Entry{kAlignMode, kLayout, u"AlignMode"},
                           Entry{kGrid, kLayout, u"Grid"}, Entry{kGridWidth, kLayout, u"GridWidth"},
                           Entry{kCodePage, kLayout, u"CodePage"}, Entry{kRTLMode, kLayout, u"RTLMode"},
                           Entry{kViewZoom, kLayout, u"ViewZoom"}, Entry{kViewZoomTiny, kLayout, u"ViewZoomTiny"},
                           Entry{kShowRuler, kLayout, u"ShowRuler"}, Entry{kDrawObject, kLayout, u"DrawObject"}})
        WriteInt(p, e.field, e.section, e.name);
    // Written as a colour rather than through WriteInt, to match GetProfileColor on loading.
    WriteProfileColor(kSettings, u"BkgrColor", COLORREF(Get(p, kBkgrColor)));
    for (const Entry& e : {Entry{kImageSize, kLayout, u"ImageSize"}, Entry{kUnsupportedImage, kLayout, u"UnsupportedImage"},
                           Entry{kInsertPos, kLayout, u"InsertPos"}, Entry{kDBFormat, kLayout, u"DBFormat"},
                           Entry{kDBReadOnly, kLayout, u"DBReadOnly"}, Entry{kPrintSettings, kPrint, u"PrintSettings"},
                           Entry{kDocType, kPrint, u"DocType"}, Entry{kAddinRegist, kLayout, u"AddinRegist"},
                           Entry{kLabelListHeight, kLayout, u"LabelListHeight"},
                           Entry{kLabelListAutoWidth, kLayout, u"LabelListAutoWidth"},
                           Entry{kAddinRegistCode, kLayout, u"AddinRegistCode"}})
        WriteInt(p, e.field, e.section, e.name);
    SaveSheetProfile(kLayout);

    int written = 0;
    for (COLORREF c : p.m_customColors) {
        // White marks a slot empty after loading, black one empty after a reset, so neither is
        // stored.
        if (c == 0xFFFFFF || c == 0)
            continue;
        // Numbers are given out without gaps: with colours in slots 1 and 3 only, they are written
        // as Color0 and Color1 and sit in slots 0 and 1 after the next load.
        const std::u16string name = u"Color" + vx::FromUtf8(std::to_string(written++));
        WriteProfileColor(kColor, name.c_str(), c);
    }
    // Numbers past the count would come back as colours the user removed.
    for (int i = written; i < 16; ++i) {
        const std::u16string name = u"Color" + vx::FromUtf8(std::to_string(i));
        // A null value deletes the entry.
        reg.WriteProfileStringW(kColor, name.c_str(), nullptr);
    }
}

} // namespace vx::profile
