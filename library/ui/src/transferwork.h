// What the transfer command and the package writer share: names in the work folder, copies and
// the name map of the file list.
#pragma once
#include "vx/archive/transfercmd.h"

#include <map>

namespace vx::send {

// Extension with its dot, lower case.
CString LowerExtension(const CString& path);
bool IsLabelExtension(const CString& ext);
// folder + "/" + n "~" + name + "." + ext for the first n with no file of that name.
CString FreeTransferName(const CString& folder, const CString& name, const CString& ext);
// The item name as a transfer name: "[" and "]" become "{" and "}".
CString BracketsToBraces(const CString& name);
// Copies over an existing target; on failure the framework's message when another program
// holds the file (withMessage), false.
bool CopyForTransfer(const CString& from, const CString& to, bool withMessage);
void ShowSharingMessage(const CString& path);
bool FileThere(const CString& path);
void RemoveFile(const CString& path);
// The folder part of a path (no trailing separator).
CString FolderOf(const CString& path);
// A template's DatabaseFile as a path: an exported template names the file itself, a
// library template names it beside itself.
CString DatabasePathOf(const CString& templatePath, const CString& value, bool exported);

using NameMap = std::map<std::u16string, CString>;
NameMap MakeNameMap(const std::vector<TransferItem>& items);

} // namespace vx::send
