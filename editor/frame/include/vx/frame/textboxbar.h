// The text box bar: the text of the label's current text object in an edit box, its text ID
// from a list of built-in semantic tags and up to ten user-defined ones ("UserID1" to
// "UserID10" under "Settings\AutoFormat"), and buttons that step through the page's texts.
// Other dialogs fill their own ID lists with it.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/bars.h"

class CComboBox;
class CEdit;
class CVxDoc;
class CVxObj;

class CAutoText : public CDialogBar {
public:
    static constexpr UINT kBarId = 59505;
    static constexpr UINT kTemplate = 4400;
    static constexpr UINT kEdit = 4420;
    static constexpr UINT kIdList = 4421;
    // "<<" steps to the next text of the page's list, ">>" to the one before.
    static constexpr UINT kStepAfter = 4422;
    static constexpr UINT kStepBefore = 4423;
    // The main frame's refresh request.
    static constexpr UINT kRefreshMessage = 0x47C;

    // Empties the list; adds the built-in IDs whose strings load and the user IDs that are
    // set, each with its value as item data (user ID n has 99 + n).
    static void FillIdList(CComboBox* list);
    // Selects the last item whose data is the ID; item 0 when none (or without an object).
    static void SelectId(CComboBox* list, const int* textId);

    // Makes the bar from its template with its caption and ID list.
    BOOL Create(CWnd* pParentWnd);
    // Shows an object's text and ID (none: an empty, disabled bar).
    void ShowObject(CVxObj* obj);
    // While the bar is visible, shows the current text object.
    void Refresh();
    void SetRtlReading(BOOL on);
    // The active label's text object being edited, else the last text-bearing object of the
    // selection (of a table's selected cells when a table comes first); makes the active label
    // the current document.
    CVxObj* FindCurrentTextObj();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CEdit* GetEdit() const;
    CComboBox* GetIdList() const;

    CVxDoc* m_pDoc = nullptr;

private:
    void OnTextChanged();
    void OnIdChosen();
    void Step(bool before);
    // The text-bearing object next to the current one in the active page's list (cells of
    // tables included) in one direction, null when there is none.
    CVxObj* Neighbour(CVxObj* current, bool before) const;
    void UpdateStepButtons(CVxObj* current);

    // Set while the bar writes the edit itself: that change is nobody's typing.
    bool m_bShowing = false;
};
