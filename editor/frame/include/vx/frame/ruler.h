// The rulers beside the label: marks and numbers in the current unit at the view's zoom, the
// paper's extent, two guide lines and the unit box in the corner.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/wnd.h"

#include <vector>

class QImage;
class CVxView;
class CWnd;

namespace vx {

// One mark of a ruler: its client position, how long it is and the number beside it.
struct RulerTick {
    int index = 0;
    int position = 0;
    int end = 0;      // where the mark ends (the other end is at corner size - 2)
    int kind = 0;     // 0 short, 1 middle, 2 full
    bool numbered = false;
    int number = 0;
    bool operator==(const RulerTick&) const = default;
};

// What a ruler draws along one side: unit 0 millimetres, 1 inches, 2 points; scale in
// thousandths; the ruler's zero at client offset origin; corner the size of the corner box
// (width on the horizontal ruler, height on the vertical one); from..to the client span
// drawn. Only marks at or after the corner and the zero are listed.
struct RulerScale {
    int unitRow = 0;     // 0 to 2, or 3 for decimal inches
    int multiplier = 1;
};
RulerScale RulerScaleFor(int unit, int dpi, int scale);
std::vector<RulerTick> RulerTicks(bool horizontal, int unit, int dpi, int scale, int origin, int cornerWidth,
                                  int cornerHeight, int from, int to);
// The unit's name shown in the corner box.
const char16_t* RulerUnitName(int unit);

// What the label view calls after a scroll or zoom (vx/view/viewrulers.h): the ruler takes the
// zoom and follows the view's page. Installed by the layout splitter that makes the rulers.
void UpdateViewRuler(CVxView* view, CWnd* ruler, int zoom);
void InstallViewRulers();
// The main frame's rulers once it exists: the label views' hook, the print preview's maker,
// the shared unit from the display unit and whether the preview keeps room for rulers.
void InstallRulers();

// "ShowRuler" of the user profile ("Layout Settings"), shown unless set to 0.
BOOL ProfileShowsRulers();
// Stores it in the profile and the settings record (saved over it at exit) and tells the
// print preview.
void StoreRulersShown(BOOL shown);

} // namespace vx

class CRulerWnd : public CWnd {
public:
    CRulerWnd();
    ~CRulerWnd() override;

    // The unit of every ruler (0 millimetres, 1 inches, 2 points); the rulers repaint.
    static void SetUnit(int unit);
    static int GetUnit();

    void SetCornerSize(int width, int height);
    // With a view the origin follows its page; without one it is the offset.
    void UpdateOrigin(int offset);
    // Moves guide 0 or 1 to a client position (-1 hides it); drawn over the ruler.
    void DrawGuide(int position, int guide);
    int GetGuide(int guide) const { return m_guide[guide & 1]; }
    // The ruler as painted; the guides are not part of it.
    void Render(QImage& image, int dpi = 96) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;

    CVxView* m_pView = nullptr;
    CWnd* m_pNotify = nullptr;
    int m_nOrientation = 1;
    int m_nScale = 1000;
    int m_nOrigin = 0;
    int m_nCornerWidth = 17;
    int m_nCornerHeight = 17;
    // The paper's extent in client coordinates along the ruler; empty when none.
    int m_nPaperStart = 0;
    int m_nPaperLength = 0;

private:
    int m_guide[2] = {-1, -1};
    bool m_bCornerCapture = false;
};
