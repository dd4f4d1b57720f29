// The montage's quick-format wizard (template 22551 of editor/resources/montage2.vxrc), which
// walks the parts and lists the variants that have the attributes asked for, and the staff
// credits that the montage page can play in its sample.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/montage.h"
#include "vx/ui/cellgrid.h"

#include <vector>

// The attributes of a part: how many (0 to 2) and the string of each (label, then pairs of
// item and value separated by bars).
int MontageAttributeCount(int part);
UINT MontageAttributeString(int part, int index);
// The attribute byte of a variant (attribute 1 in the low four bits, attribute 2 in the high
// four); 255 for variant 0 and variants outside the part.
BYTE MontageVariantAttributes(int part, int variant);
// The part the wizard goes to from part: the right eye and the right ear stand for their pairs.
int MontageWizardNext(int part);
int MontageWizardBack(int part);

class CMontageFormat : public CDialogHelp {
    DECLARE_DYNAMIC(CMontageFormat)
public:
    // With reset, the wizard starts from the lowest variants and no effects.
    CMontageFormat(const CMontageObj& montage, BOOL reset, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // Shows a part with its attribute lists and the variants that match them.
    void ShowPart(int part);
    int GetCurrentPart() const { return m_part; }
    // The variants listed in the grid, lowest first.
    const std::vector<int>& Matches() const { return m_matches; }

    CMontageObj m_montage;
    CMultiCell m_grid;

private:
    void FillList(int index);
    void Match();
    void TakeCell();
    void DrawCell(VXDRAWITEM* item);

    int m_part = 0;
    std::vector<int> m_matches;
};

// The credits: sixteen faces, each built part by part from the last part to the first, then
// its caption and a pause of seven ticks.
class CMontageCredits {
public:
    static constexpr int kSteps = 16;
    static constexpr UINT kTimer = 2;
    static constexpr UINT kInterval = 120;

    // One tick on the face; caption gets the step's text when a face is complete. FALSE once
    // every face has been shown.
    BOOL Tick(CMontageObj& montage, CString& caption);

    int m_step = 0;
    int m_subStep = 12;
};

// Whether a double-click on the sample caption starts the credits: Shift held and the
// eyeglasses dragged into the top left corner of the design square.
BOOL MontageCreditsWanted(const MontageFace& face, UINT keys);
