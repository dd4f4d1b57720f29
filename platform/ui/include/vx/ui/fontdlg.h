// The font dialog. Fonts come and go as LOGFONT records whose height is in pixels of the
// screen (96 per inch), as a screen device context measures them. Tests script it as they
// script the other common dialogs (vx::ScriptFontDialogs): each dialog then takes the next
// answer and records what it was asked.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/gdi/gdidefs.h"
#include "vx/ui/msgbox.h"

#include <vector>

class CWnd;

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_NOVERTFONTS = 0x01000000;

struct CHOOSEFONT {
    LOGFONTW* lpLogFont = nullptr;
    // The chosen size in tenths of a point, after OK.
    int iPointSize = 0;
    DWORD Flags = 0;
};

class CFontDialog {
public:
    // Starts from the font given (with CF_INITTOLOGFONTSTRUCT added), else from the dialog's
    // own choice.
    explicit CFontDialog(const LOGFONTW* lplfInitial = nullptr, DWORD dwFlags = CF_SCREENFONTS | CF_EFFECTS,
                         CWnd* pParentWnd = nullptr);
    virtual ~CFontDialog() = default;
    CFontDialog(const CFontDialog&) = delete;
    CFontDialog& operator=(const CFontDialog&) = delete;

    CHOOSEFONT m_cf;
    LOGFONTW m_lf;

    // IDOK (m_lf and m_cf.iPointSize hold the choice) or IDCANCEL (both as they were).
    virtual INT_PTR DoModal();
    void GetCurrentFont(LOGFONTW* lplf) const
    {
        if (lplf)
            *lplf = m_lf;
    }
    CString GetFaceName() const { return CString(m_lf.lfFaceName); }
    // Tenths of a point.
    int GetSize() const { return m_cf.iPointSize; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }

private:
    CWnd* m_pParent;
};

namespace vx {

// The answer a scripted font dialog gives: the font as the dialog returns it (height in
// pixels of the screen, negative for the character height).
struct FontDialogAnswer {
    int result = IDOK;
    LOGFONTW font{};
};

// What a font dialog was asked to show.
struct FontDialogCall {
    LOGFONTW font{};
    DWORD flags = 0;
};

// From now on font dialogs show nothing: each takes the next answer; once the answers run
// out, a dialog is cancelled. An empty list with enabled false shows real dialogs again and
// clears the record.
void ScriptFontDialogs(std::vector<FontDialogAnswer> answers, bool enabled = true);
std::vector<FontDialogCall> FontDialogRecord();

} // namespace vx
