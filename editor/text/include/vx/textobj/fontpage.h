// The font page of the property sheets of text-bearing objects (template 3200): face, style,
// size, effect, underline, strikeout and colour with a live sample, and in its import mode the
// only page of the font panel's import-font sheet. The object fills it from its script fonts
// (SetFaceName, SetBaseFaceName, then SetFontInfo) and takes the result back after OK.
#pragma once
#include "vx/document/colorbtn.h"
#include "vx/document/drawdlg.h"
#include "vx/document/vxdlg.h"
#include "vx/textobj/fontinfo.h"

#include <vector>

class CDC;
class CFontPanel;
class CColorDlg;

// Control ids of template 3200.
constexpr int IDC_FONT_STYLE = 3210;
constexpr int IDC_FONT_SIZE = 3211;
constexpr int IDC_FONT_MBFACE = 3212;
constexpr int IDC_FONT_FACE = 3213;
constexpr int IDC_FONT_EFFECT = 3214;
constexpr int IDC_FONT_UNDERLINE = 3215;
constexpr int IDC_FONT_STRIKEOUT = 3216;
constexpr int IDC_FONT_COLOR = 3217;
constexpr int IDC_FONT_SAMPLE = 3218;
constexpr int IDC_FONT_COLOR_LABEL = 3227;

// The underline and strikeout kinds: none, one line, two lines.
class CLineComboBox : public CVxComboBox {
    DECLARE_DYNAMIC(CLineComboBox)
public:
    CString ItemLabel(int value) override;
    void DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed) override;
};

class CFontDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CFontDlg)
public:
    CFontDlg();
    ~CFontDlg() override;

    void SetFontInfo(const CVxFontInfo& font);
    void SetFaceName(const CVxFontInfo& font) { m_multiByteFaceText = font.GetFaceName(); }
    void SetBaseFaceName(const CVxFontInfo& font) { m_baseFaceText = font.GetFaceName(); }
    // The page's choice as a new description.
    void GetFontInfo(CVxFontInfo& out) const;
    // The page's choice written into an existing description, from the first style list or
    // the second; an empty list throws CInvalidArgException.
    void ApplyToFontInfo(CVxFontInfo& font, BOOL useFirstList) const;
    void ApplyToFontInfoFirstList(CVxFontInfo& font) const { ApplyToFontInfo(font, TRUE); }
    // The second list when multi-byte text keeps a font of its own, else the first.
    void ApplyToFontInfoByScript(CVxFontInfo& font) const;
    // In import mode, 1 for each of face, style and size showing the automatic entry.
    void GetAutoFlags(int& autoFont, int& autoStyle, int& autoSize) const;

    // The sample text for a character set (Shift-JIS, GB 2312, Big5, any other).
    static CString SampleText(BYTE charSet);
    // The sample of the page's current choice drawn into an area given in device pixels.
    void DrawSample(CDC* dc, const RECT& area);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnFaceChanged();

    CColorDlg* m_pColorPage = nullptr;
    CString m_autoText;
    CComboBox m_multiByteFaceBox;
    CStatic m_sampleArea;
    CComboBox m_effectBox;
    CComboBox m_styleBox;
    CComboBox m_sizeBox;
    CComboBox m_faceBox;
    CString m_styleText;
    CString m_baseFaceText;
    CString m_sizeText;
    int m_underline = 0;
    int m_strikeout = 0;
    CString m_multiByteFaceText;
    int m_effect = 0;
    CLineComboBox m_underlineBox;
    CLineComboBox m_strikeoutBox;
    BOOL m_sizeEnabled = TRUE;
    BOOL m_effectEnabled = TRUE;
    BOOL m_underlineEnabled = TRUE;
    BOOL m_strikeoutEnabled = TRUE;
    BOOL m_changed = FALSE;
    // TRUE while the face box shows the single-byte face.
    BOOL m_singleByteChoice = TRUE;
    // Cleared by the font object when it fills the page; nothing else reads it.
    BOOL m_secondFlag = FALSE;
    BOOL m_importMode = FALSE;
    COLORREF m_textColor = 0;
    std::vector<CVxFontInfo> m_firstStyleList;
    std::vector<CVxFontInfo> m_secondStyleList;
    // The panel of the automatic choices, the fallback font and the sample's background; the
    // shared one (made when first needed) unless the owner names another.
    CFontPanel* m_pFontPanel = nullptr;
    CColorSelectButton m_colorButton;
    CVxFontInfo m_initialFont;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CFontPanel* Panel() const;
    BOOL SheetIsMonochrome();
    int SelectedEffect() const;
    CComboBox* ActiveFaceBox();
};
