// An edit that refuses double-byte characters where a printer field takes none. There are no
// portable input-method modes here: a character that is double-byte in the ANSI code page
// setting is refused, whether typed, pasted or composed.
#pragma once
#include "vx/ui/ctl.h"

class CLimitEdit : public CEdit {
public:
    CLimitEdit();
    // Whether the text is allowed as it stands (no double-byte character while they are not
    // allowed).
    bool IsTextAllowed(const CString& text) const;

    int m_bAllowDbcs = 1;
    DWORD m_dwSavedConversion = 0;
    DWORD m_dwSavedSentence = 0;
    int m_bSavedStatus = 0;
    int m_nLanguage = 0;
    int m_hKeyboardLayout = 0;

    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    DECLARE_MESSAGE_MAP()
};

// Whether the character takes two bytes in the ANSI code page setting.
bool IsDoubleByteInAnsi(char16_t c);
