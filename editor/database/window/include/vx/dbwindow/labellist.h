// Where the label list lives, how other running editors learn that it changed, and how a
// window that shows it reads it again.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CDBDocEx;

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
bool HasLabelListBroadcast();
void BroadcastLabelListChanged(int kind);

// A document that shows the label list reads it again (another window or editor changed it):
// its grid keeps the row heights and the check marks by the list's index, and the record
// stays at its place (the last one when the list got shorter). FALSE when the document shows
// no label list.
BOOL RequeryLabelList(CDBDocEx& doc);

} // namespace vx::dbwindow
