/*
 * Answers message boxes through one function, Show, which replies from a script, replies with the
 * default button, or opens a Qt dialog and returns the id of the button pressed. The entry points
 * differ in where the text, caption and flags come from. The scripted answers, the record of calls
 * and the unattended switch are globals behind one mutex, and they have to be set before the code
 * that asks runs. The rest stores a "don't show" flag per message id in the profile and tells the
 * user about file names that cannot be used.
 */
#include "vx/ui/msgbox.h"

#include "vx/base/format.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/ui/app.h"
#include "vx/ui/res.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <deque>
#include <mutex>

namespace {

std::mutex g_mutex;
bool g_scripted = false;
bool g_unattended = false;
std::deque<int> g_answers;
std::vector<vx::MessageBoxCall> g_record;

// Only the first count entries of ids are buttons; the remaining slots hold 0.
struct ButtonSet {
    int ids[3];
    int count;
};

ButtonSet Buttons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL, 0}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO, 0}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL, 0}, 2};
    default: return {{IDOK, 0, 0}, 1};
    }
}

int DefaultAnswer(UINT type)
{
    ButtonSet b = Buttons(type);
    // The bits under MB_DEFMASK give the default button's position: MB_DEFBUTTON2 is 0x100, so
    // index 1, which is IDCANCEL for MB_OKCANCEL. For plain MB_OK index 1 is not below count 1, so
    // the first button answers instead.
    int index = int((type & MB_DEFMASK) >> 8);
    return b.ids[index < b.count ? index : 0];
}

QString ToQ(const CString& s) { return QString::fromUtf16(static_cast<LPCWSTR>(s), s.GetLength()); }

const char16_t* ButtonText(int id)
{
    switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Mégse";
    case IDABORT: return u"Megszakítás";
    case IDRETRY: return u"Ismét";
    case IDIGNORE: return u"Kihagyás";
    case IDYES: return u"Igen";
    case IDNO: return u"Nem";
    default: return u"";
    }
}

int Show(const CString& text, const CString& caption, UINT type)
{
    {
        // The lock ends with this block, before the dialog opens. exec runs a nested event loop,
        // and a handler there that asked another question would deadlock if this non-recursive
        // mutex were still held.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_scripted) {
            // Every scripted call is recorded, also when the answers have run out and the default
            // button replies.
            g_record.push_back({text, caption, type});
            if (g_answers.empty())
                return DefaultAnswer(type);
            // The answer is returned as given; it is not compared with the buttons that type asks
            // for.
            int answer = g_answers.front();
            g_answers.pop_front();
            return answer;
        }
        if (g_unattended)
            return DefaultAnswer(type);
    }
    // Widgets need a QApplication, so a process with only a QCoreApplication, or with none, gets
    // the default answer.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return DefaultAnswer(type);
    QMessageBox box;
    box.setWindowTitle(ToQ(caption));
    box.setText(ToQ(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if (type & MB_RTLREADING)
        box.setLayoutDirection(Qt::RightToLeft);
    ButtonSet b = Buttons(type);
    QPushButton* buttons[3] = {};
    for (int i = 0; i < b.count; ++i)
        buttons[i] = box.addButton(QString::fromUtf16(ButtonText(b.ids[i])), QMessageBox::ActionRole);
    int def = int((type & MB_DEFMASK) >> 8);
    box.setDefaultButton(buttons[def < b.count ? def : 0]);
    // Closing the box answers Cancel when there is one, else the only button.
    int escape = b.count == 1 ? 0 : -1;
    for (int i = 0; i < b.count; ++i)
        if (b.ids[i] == IDCANCEL)
            escape = i;
    if (escape >= 0)
        box.setEscapeButton(buttons[escape]);
    box.exec();
    for (int i = 0; i < b.count; ++i)
        if (box.clickedButton() == buttons[i])
            return b.ids[i];
    return escape >= 0 ? b.ids[escape] : IDCANCEL;
}

CString AppCaption()
{
    LPCTSTR name = AfxGetApp() ? AfxGetAppName() : nullptr;
    return name ? CString(name) : CString();
}

UINT RtlType(UINT type)
{
    CString flag;
    if (vx::LoadString(flag, 325) && !flag.IsEmpty() && flag != _T("0"))
        type |= MB_RTLREADING | MB_RIGHT;
    return type;
}

} // namespace

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    return Show(CString(lpszText ? lpszText : _T("")), AppCaption(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT)
{
    CString text;
    // 0 is none of the button ids, so a caller can tell a missing prompt from an answer. Nothing
    // is shown or recorded then.
    if (!vx::LoadString(text, nIDPrompt))
        return 0;
    return Show(text, AppCaption(), nType);
}

int MessageBoxW(void*, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType)
{
    return Show(CString(lpText ? lpText : _T("")), CString(lpCaption ? lpCaption : _T("")), uType);
}

int RtlAwareMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    return AfxMessageBox(lpszText, RtlType(nType), nIDHelp);
}

int RtlAwareMessageBoxId(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    return AfxMessageBox(nIDPrompt, RtlType(nType), nIDHelp);
}

namespace vx {

void ScriptMessageBoxes(std::vector<int> answers, bool enabled)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The record survives only when a running script is given new answers. Switching scripting on
    // or off empties it, so read it before disabling.
    if (!g_scripted || !enabled)
        g_record.clear();
    g_scripted = enabled;
    g_answers.assign(answers.begin(), answers.end());
}

std::vector<MessageBoxCall> MessageBoxRecord()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_record;
}

void SetUnattendedMessageBoxes(bool unattended)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_unattended = unattended;
}

bool AreMessageBoxesUnattended()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_unattended;
}

BOOL IsMessageSuppressed(UINT nID)
{
    CString entry;
    entry.Format(_T("NoMsg%d"), int(nID));
    return CurrentProfile().GetProfileIntW(_T("Settings"), entry, 0) != 0;
}

BOOL SuppressMessage(UINT nID, BOOL bSuppress)
{
    CString entry;
    entry.Format(_T("NoMsg%d"), int(nID));
    return CurrentProfile().WriteProfileInt(_T("Settings"), entry, bSuppress ? 1 : 0);
}

} // namespace vx

namespace vx {

bool TellUnusableFileName(const CString& path)
{
    const PathNameFault fault = CheckPathName(path.View());
    if (fault == PathNameFault::None)
        return false;
    const UINT id = fault == PathNameFault::TooLong ? kIdpFileNameTooLong : kIdpFileNameNotText;
    // A name of thousands of characters is shown by its start.
    constexpr int kShownNameChars = 120;
    CString text;
    // Without the resource the message is just the name itself.
    if (!LoadString(text, id))
        text = u"%1";
    const CString shown = path.GetLength() > kShownNameChars ? path.Left(kShownNameChars) + u"\u2026" : path;
    text.Replace(u"%1", shown);
    RtlAwareMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION, id);
    return true;
}

} // namespace vx
