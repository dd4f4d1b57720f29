// Where the label list lives and how other running editors learn that it changed.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

namespace vx::dbwindow {

// The profile whose data folder holds the label list.
constexpr const char16_t* kLabelListProfile = u"Vellix Editor\\4.2";

// The per-user data folder of a profile key ("Vellix Editor\4.2"): $XDG_DATA_HOME (or
// ~/.local/share) + "/vellix/" + the key with its separators made "/"; ends with "/".
CString GetAppDataFolder(const CString& profileKey);

// The resource library's language (0x040E, Hungarian, unless set).
WORD GetResourceLanguageId();
void SetResourceLanguageId(WORD languageId);

// The label list's file: string 12807 "VxLabel%d.idx" with the language id, in the data
// folder of kLabelListProfile.
CString GetLabelListPath();

// Tells every other running editor that the label list changed (message 1169 with the kind).
// The frame installs the sender; without one nothing is sent.
using LabelListBroadcast = void (*)(int kind);
void SetLabelListBroadcast(LabelListBroadcast send);
void BroadcastLabelListChanged(int kind);

} // namespace vx::dbwindow
