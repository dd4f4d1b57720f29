// The two pages of an arranged text's property sheet: the input page (template 13100: the text,
// the guide switch, a preview) and the settings page (13101: category, orientation, alignments,
// direction, width, gap, range, offset and keeping the shape). They hold plain values and links
// to their neighbours in the sheet; the arranged-text object fills and takes them back.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/ui/commctl.h"

class CArrangeObj;
class CArrangeSetupDlg;
class CColorDlg;
class CDC;
class CFontDlg;
class CPropertySheet;

// Control ids of the arranged-text pages.
constexpr int IDC_ARRANGE_TEXT = 13150;
constexpr int IDC_ARRANGE_SHOWGUIDES = 13151;
constexpr int IDC_ARRANGE_PREVIEW = 13152;
constexpr int IDC_ARRANGE_CATEGORY = 13170;
constexpr int IDC_ARRANGE_ORIENT = 13176;
constexpr int IDC_ARRANGE_ALIGN = 13182;
constexpr int IDC_ARRANGE_JUSTIFY = 13185;
constexpr int IDC_ARRANGE_FORWARD = 13186;
constexpr int IDC_ARRANGE_BACKWARD = 13187;
constexpr int IDC_ARRANGE_OFFSET = 13188;
constexpr int IDC_ARRANGE_OFFSETSPIN = 13189;
constexpr int IDC_ARRANGE_WIDTH = 13190;
constexpr int IDC_ARRANGE_WIDTHSPIN = 13191;
constexpr int IDC_ARRANGE_GAP = 13192;
constexpr int IDC_ARRANGE_GAPSPIN = 13193;
constexpr int IDC_ARRANGE_BEGIN = 13194;
constexpr int IDC_ARRANGE_BEGINSPIN = 13195;
constexpr int IDC_ARRANGE_END = 13196;
constexpr int IDC_ARRANGE_ENDSPIN = 13197;
constexpr int IDC_ARRANGE_VALIGN = 13198;
constexpr int IDC_ARRANGE_SYMMETRIC = 13201;
constexpr int IDC_ARRANGE_KEEPSHAPE = 3715;

// The leading part of a number field's text made of "+-1234567890.dDEe", as a decimal integer.
int ArrangeFieldNumber(const CString& text);

class CArrangeInputDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CArrangeInputDlg)
public:
    CArrangeInputDlg();
    ~CArrangeInputDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    // The preview of the object as it will look, drawn into an area in device pixels.
    void DrawPreview(CDC* dc, const RECT& area);
    // OK is usable with a text, or always for a bound or locked object.
    void UpdateOkButton();
    // The edited object's reading direction, else the active document's, else the default of
    // texts of no document.
    BOOL ReadsRightToLeft() const;

    CString m_text;
    CArrangeObj* m_pArrangedObject = nullptr;
    int m_showGuides = 0;
    CArrangeSetupDlg* m_pSetupPage = nullptr;
    CFontDlg* m_pFontPage = nullptr;
    CPropertySheet* m_pSheet = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Bound to a database field or locked: the text is not the user's to change.
    bool TextFixed() const;
};

class CArrangeSetupDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CArrangeSetupDlg)
public:
    CArrangeSetupDlg();
    ~CArrangeSetupDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void OnPaint() override;
    // The schematic of the category with the used range filled, drawn into an area given in
    // device pixels.
    void DrawPreview(CDC* dc, const RECT& area);

    void OnCategoryChosen(int category);
    void OnSymmetric();
    // Every number field read, clamped into its bounds and shown again.
    void ClampAllFields();
    // An up-down step of the field whose up-down control that is.
    void StepField(int spinId, int delta);

    int m_rangeBegin = 270;
    int m_rangeEnd = 90;
    int m_charGap = 0;
    int m_charWidth = 100;
    int m_alignment = 1;
    int m_verticalAlignment = 2;
    int m_category = 0;
    int m_orient = 0;
    int m_reverse = 0;
    int m_baselineOffset = 0;
    BOOL m_symmetricEnabled = FALSE;
    int m_keepShape = 0;
    BOOL m_keepShapeEnabled = FALSE;
    BOOL m_categoryEditable = TRUE;
    CColorDlg* m_pColorPage = nullptr;
    // Receives whether the category's guide can be filled (query 33), or none.
    int* m_pFillable = nullptr;
    int m_rangeMax = 0;
    int m_rangeMin = 0;
    CString m_percentText;
    CString m_rangeUnitText;
    CSpinButtonCtrl m_spins[5];
    POINT m_previewCentre{};
    SIZE m_previewSize{};

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    struct Field {
        int* value;
        int spin;
        int edit;
        int low, high;
        const CString* unit;
    };
    Field FieldAt(int i);
    void ShowFields();
    void SetRangeBounds(bool circle);
    void EnableParts();
};
