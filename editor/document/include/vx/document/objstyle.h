// Object styles: the per-kind remembered defaults (panels) and the command-UI collector that
// merges several objects' answers. The GDI state of one object's drawing is in objdraw.h.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/gdi/gdidefs.h"
#include "vx/object/object.h"
#include "vx/ui/cmdui.h"

class CVxObj;

// The remembered style defaults of one object kind.
class CVxPanel : public CObject {
    DECLARE_DYNCREATE(CVxPanel)
public:
    CVxPanel();
    ~CVxPanel() override = default;
    // The binary panel record.
    void Serialize(CArchive& ar) override;

    virtual void SaveDefaults();
    virtual void LoadDefaults();
    virtual int Reserved(int, int) { return 0; }
    virtual CVxPanel* CopyFrom(CVxPanel* src);
    virtual UINT Supports(UINT mask) { return mask & 0x305F; }

    LOGPEN m_logPen{};
    LOGBRUSH m_logBrush{};
    COLORREF m_backColor = 0xFFFFFF;
    int m_ropMode = 13;
    BYTE m_arrowBegin = 0;
    BYTE m_arrowEnd = 0;

    // The application-wide AdjustDraw setting (read with the common style part).
    static int& AdjustDrawSetting();

protected:
    // The common part under "Objects"; each kind reads its own section after it.
    void ReadCommonStyle(LPCTSTR section);
    void WriteCommonStyle(LPCTSTR section);
};


// Merges the update answers of several handlers for one user-interface item.
class CVxCmdUI : public CCmdUI {
public:
    explicit CVxCmdUI(CCmdUI* real);
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetRadio(BOOL bOn = TRUE) override;
    void SetText(LPCTSTR lpszText) override;
    // Hands the merged answers to the real item.
    void Apply();

    CCmdUI* m_pReal = nullptr;
    int m_enable = -1;
    int m_check = -1;
    int m_radio = -1;
    CString m_text;
};
