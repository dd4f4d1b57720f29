// Stand-in for the text-bearing object kinds (built by the text module later): a text kept as
// one string, enough for links, hit tests and the document's kind tests. Replace this header
// and src/textservices.cpp when that module lands.
#pragma once
#include "vx/fontobj.h"
#include "vx/vxobj.h"

class CTextObj : public CFontObj {
    DECLARE_SERIAL(CTextObj)
public:
    CTextObj() = default;
    explicit CTextObj(const RECT& r) : CFontObj(r) {}
    CVxObj* Clone() override;
    void GetText(CString& text, int part = 0) override;
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    void SetRightToLeft(BOOL on, CVxView* context) override;
    void GetTypeName(CString& text) override;
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;

    CString m_text;
    BOOL m_rightToLeft = FALSE;
};
