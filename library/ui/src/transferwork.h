// What the transfer command and the package writer share: names in the work folder, copies and
// the name map of the file list.
#pragma once
#include "vx/archive/transfercmd.h"

#include <map>

namespace vx::send {

// An extension with its dot, in lower case, names a label file.
bool IsLabelExtension(const CString& ext);
// An item name as a plain file name of the work folder: no separator, never "." or "..".
CString WorkName(const CString& name);
// folder + "/" + n "~" + name + "." + ext for the first n with no file of that name.
CString FreeTransferName(const CString& folder, const CString& name, const CString& ext);
// The item name as a transfer name: "[" and "]" become "{" and "}".
CString BracketsToBraces(const CString& name);
// Copies over an existing target; on failure the framework's message when another program
// holds the file (withMessage), false.
bool CopyForTransfer(const CString& from, const CString& to, bool withMessage);
void ShowSharingMessage(const CString& path);
void RemoveFile(const CString& path);
// The folder part of a path (no trailing separator).
CString FolderOf(const CString& path);
// A template's DatabaseFile as a path: an exported template names the file itself, a
// library template names it beside itself.
CString DatabasePathOf(const CString& templatePath, const CString& value, bool exported);

// The key check and re-stamp of a transfer file made for an item: false (the file must not go)
// when its kind needs a key and the item is on none, with the header title in the message when
// asked. The header takes the item's key when it differs, and its name as title when asked.
bool CheckTransferKey(const CString& path, const TransferItem& item, bool withTitle, bool editableTitle);

using NameMap = std::map<std::u16string, CString>;
NameMap MakeNameMap(const std::vector<TransferItem>& items);

} // namespace vx::send
