// The user settings record held by the application: its values by field number, its
// defaults, and its load and save on the registry store (the sections "Layout Settings",
// "Settings", "Settings\Print" and "Settings\Color" of the application's profile). The model
// reads it; the launcher's options sheet edits a copy of it.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <array>

class CUserProfile {
public:
    // The built-in defaults (vx::profile::ResetUserProfile).
    CUserProfile();
    // Copies the settings values, the custom colours and the further words.
    CUserProfile(const CUserProfile& other) = default;
    CUserProfile& operator=(const CUserProfile& other) = default;
    ~CUserProfile() = default;

    // Only the settings values and the custom colours of the other profile.
    void TakeSettingsFrom(const CUserProfile& other);

    std::array<DWORD, 32> m_settings{};
    std::array<COLORREF, 16> m_customColors{};
    std::array<DWORD, 69> m_words{};
};

namespace vx {
// The application's settings.
CUserProfile& AppUserProfile();
} // namespace vx

namespace vx::profile {

enum ProfileField {
    kStartAction = 0,
    kNewSize,
    kMaxMRU,
    kRegStacker,
    kExtraProperty,
    kCheckLatestFile,
    kEditTextClick, // "EditText" bit 0
    kEditTextNew,   // "EditText" bit 1
    kAutoResize,
    kAlignMode,
    kGrid,
    kGridWidth,
    kUndoMax,
    kCodePage,
    kRTLMode,
    kViewZoom,
    kViewZoomTiny,
    kShowRuler,
    kDrawObject,
    kBkgrColor,
    kImageSize,
    kUnsupportedImage,
    kInsertPos,
    kDBFormat,
    kDBReadOnly,
    kPrintSettings,
    kTrialPrint,
    kDocType,
    kAddinRegist,
    kLabelListHeight,
    kLabelListAutoWidth,
    kAddinRegistCode,
    kProfileFieldCount
};

constexpr int kGridWidthMin = 5;
constexpr int kGridWidthMax = 360;
constexpr UINT kIdsUpdateAddress = 454;
constexpr UINT kIdsAddinRegistCode = 1203;

// The built-in defaults, colours and version record cleared; "LabelListHeight" 5 on a
// multi-byte Japanese code page.
void ResetUserProfile(CUserProfile& profile);

// Reads the record in the documented order; each read defaults to the field's current value.
void LoadUserProfile(CUserProfile& profile);
// Writes it back ("UndoMax" and "TrialPrint" never). Custom colours other than white and
// black are written as "Color0", "Color1", ...; the numbers at and above the count written are
// deleted so that no colour of an earlier save comes back.
void SaveUserProfile(const CUserProfile& profile);

// The update address (string 454); empty turns the whole update check off.
CString UpdateAddress();

} // namespace vx::profile
