// The pages every label object shares in its property sheet: colour, position and extras.
// Each page is also the record that the object fills and takes back (CVxObj::InitColorPage,
// ExchangePositionData, InitExtraPage), so an object works on the page directly.
#pragma once
#include "vx/document/colorbtn.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdlg.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/mergetarget.h"
#include "vx/document/pagerecords.h"
#include "vx/ui/commctl.h"

#include <memory>
#include <vector>

class CVxDoc;
class CDBMerge;
class CDBMergeField;

namespace vx {
// The joined-field dialog of the merge module: names of the joined entries, the starting
// text, the document and whether a new entry is made; IDOK with the text. Without one
// installed the dialog is cancelled.
using JointDialogHandler = int (*)(const CStringArray& names, CString& text, CVxDoc* doc, BOOL newEntry);
void SetJointDialogHandler(JointDialogHandler handler);
bool HasJointDialogHandler();
} // namespace vx

// The colour page (template 3600). m_foreColor, m_lineColor and m_backColor are the record's
// brush, pen and back; m_bChanged its changed flag.
class CColorDlg : public CPropertyPageHelp, public CColorPage {
    DECLARE_DYNCREATE(CColorDlg)
public:
    CColorDlg();
    ~CColorDlg() override;

    COLORREF& m_foreColor = brush;
    COLORREF& m_backColor = back;
    COLORREF& m_lineColor = pen;
    BOOL& m_bChanged = changed;
    // Label rule of each pair: a string id for the label, 0 disables the pair, -1 leaves it.
    int m_foreLabel = -1;
    int m_lineLabel = -1;
    int m_backLabel = -1;
    CColorSelectButton m_lineButton;
    CColorSelectButton m_foreButton;
    CColorSelectButton m_backButton;

    BOOL OnInitDialog() override;
    void OnColorChanged() { m_bChanged = TRUE; }
    void OnLineClicked() { m_lineButton.ChooseColor(); }
    void OnForeClicked() { m_foreButton.ChooseColor(); }
    void OnBackClicked() { m_backButton.ChooseColor(); }
    void OnCreateColor();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    void ApplyLabelRule(int label, int colour, int rule, BOOL on);
};

// Lengths beyond this are clamped (about 30 metres in tenths of a point).
constexpr int VX_POS_LIMIT = 850393;

// The position page (template 3400). The record's rect, angleIndex, anchor, flip,
// mirrorAvailability and changeMask are m_rect, m_angleIndex, m_anchor, m_flip, m_flipAvail
// and m_changed; rotationAllowed is m_bRotate.
class CPosDlg : public CPropertyPageHelp, public CPositionRecord {
    DECLARE_DYNCREATE(CPosDlg)
public:
    CPosDlg();
    ~CPosDlg() override;

    CSpinButtonCtrl m_widthSpin;
    CSpinButtonCtrl m_topSpin;
    CSpinButtonCtrl m_leftSpin;
    CSpinButtonCtrl m_heightSpin;
    RECT& m_rect = rect;
    int& m_angleIndex = angleIndex;
    int& m_flip = flip;
    BOOL& m_bRotate = rotationAllowed;
    BOOL m_bSize = TRUE;
    int& m_anchor = anchor;
    int& m_flipAvail = mirrorAvailability;
    RECT m_savedRect{};
    int m_savedAngleIndex = -1;
    int m_savedAnchor = 0;
    UINT& m_changed = changeMask;
    CUnitConv m_unit;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnOK() override;

    void OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    void OnEditKillFocus(UINT nID);
    void OnFlipClicked();
    void OnAngleClicked(UINT nID);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    void ShowRect(BOOL spins);
    // The value of one edit (3411, 3413, 3416 or 3418) into m_rect.
    void ApplyValue(int editId, int value, BOOL updateSpins);
    int CurrentValue(int editId) const;
    void EnableRange(int firstId, int stopId, BOOL enable, bool toEnd);
};

// The extras page (template 3500): name, locks, attribute id, layout-style template target
// and database field.
class CVxObjExDlg : public CPropertyPageHelp, public CExtraPage {
    DECLARE_DYNCREATE(CVxObjExDlg)
public:
    CVxObjExDlg();
    ~CVxObjExDlg() override;

    BOOL& m_bNotEditable = noEdit;
    BOOL& m_bNoMove = noMove;
    BOOL& m_bUseInLayoutStyles = modifyDataInStyles;
    CString& m_name = name;
    CComboBox m_entryCombo;
    CComboBox m_targetCombo;
    CComboBox m_fieldCombo;
    CVxObj*& m_pObject = object;
    CDBMergeField*& m_pField = field;
    int m_fieldKinds = 0;
    WORD& m_attributeId = attributeId;
    DWORD& m_templateMerge = templateMerge;
    BOOL& m_bInSheet = inSheet;
    CString m_databasePath;
    BOOL& m_bChanged = changed;
    CMergeTarget m_targets;
    // The fields offered: those of the bound table the object accepts. One the label already
    // uses is the binding's own descriptor; the others belong to m_builtFields.
    std::vector<CDBMergeField*> m_fields;
    CDBMergeList m_builtFields;

    BOOL OnInitDialog() override;
    // The chosen field becomes the binding's before the sheet hands the page to the object.
    void OnOK() override;

    void OnNotEditable();
    void OnNoMove();
    void OnUseInLayoutStyles();
    void OnNameChanged() { MarkChanged(); }
    void OnAttributeChanged();
    void OnFieldChanged();
    void OnTargetChanged();
    void OnEntryChanged();
    void OnEditEntry() { EditEntry(); }
    void OnRemoveEntry();

    void MarkChanged();
    void UpdateTemplateControls();
    BOOL CanEditTarget();
    BOOL IsUserEntry();
    void FillTargetCombo();
    void RefillEntries();
    void SelectEntry(int index);
    int FindEntry();
    void EditEntry();
    void FillFieldList();
    void CollectFields();
    void RefreshFieldList();
    // The chosen field as the binding's shared descriptor (one the page built becomes the
    // binding's, one reference more), so that the object never holds the page's copy. Only
    // when the choice would bind the object anew.
    void ShareChosenField();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    CVxDoc* Document() const;
    bool IsLinkedChild() const;
    int SelectedTarget() const;
    DWORD SelectedEntryData() const;
    void EnableFieldControls(BOOL enable);
};

// The attribute ids the extras page offers: the built-in ones and the user ids ("UserID1" to
// "UserID10" of "Settings\AutoFormat", data 100 to 109).
void FillAttributeIdCombo(CComboBox* combo);
