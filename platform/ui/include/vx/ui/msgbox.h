// Message boxes: AfxMessageBox by text or string id, right-to-left reading when the resource
// library asks for it, "don't ask again" records and scripted answers for tests.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <vector>

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr UINT MB_RIGHT = 0x80000;
constexpr UINT MB_RTLREADING = 0x100000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box (the application's name as caption) and gives the button pressed; closing it
// counts as Cancel (or the only button). A box whose id has no string shows nothing and gives 0.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));
int MessageBoxW(void* hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// The editor's two calls: MB_RTLREADING | MB_RIGHT are added when string 325 of the current
// resource library exists, is not empty and is not "0".
int RtlAwareMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int RtlAwareMessageBoxId(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));

namespace vx {

// What a box was asked to show.
struct MessageBoxCall {
    CString text;
    CString caption;
    UINT type = 0;
};

// From now on boxes show nothing: each takes the next answer (IDOK, IDYES ...); once they run
// out, a box gives its default button's answer. Every box is recorded. An empty list with
// enabled false shows real boxes again and clears the record.
void ScriptMessageBoxes(std::vector<int> answers, bool enabled = true);
// The boxes asked since scripting began.
std::vector<MessageBoxCall> MessageBoxRecord();

// Messages of a file name that cannot be a file's name (each program's resources hold both).
constexpr UINT kIdpFileNameTooLong = 61879;
constexpr UINT kIdpFileNameNotText = 61880;
// Before a program opens or hands on a file named on its command line: a name too long for the
// system or with characters that are not text (what the command line could not decode) is told
// with its reason and TRUE comes back; a usable name says nothing.
bool TellUnusableFileName(const CString& path);
// No one sits at a program that another program drives: while set, a box shows nothing and
// gives its default button's answer (scripted answers still come first in tests).
void SetUnattendedMessageBoxes(bool unattended);
bool AreMessageBoxesUnattended();

// "Don't ask again": value "NoMsg<id>" under "Settings" of the current profile, nonzero when
// the message is silenced.
BOOL IsMessageSuppressed(UINT nID);
BOOL SuppressMessage(UINT nID, BOOL bSuppress = TRUE);

} // namespace vx
