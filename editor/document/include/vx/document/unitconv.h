// Lengths as the user sees them: the model keeps tenths of a point (720 per inch); dialogs
// show millimetres, inches or points with the user locale's separators.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/locale.h"
#include "vx/base/types.h"

class CWnd;

// Display unit codes, in the order of the options page's list.
constexpr int VX_UNIT_MM = 0;
constexpr int VX_UNIT_INCH = 1;
constexpr int VX_UNIT_POINT = 2;

// The process-wide display unit. Without the raw flag, points are replaced by the locale's
// system (1 for U.S., else 0) for callers that can show only millimetres or inches.
int GetDisplayUnit(BOOL raw = TRUE);
// Set by the profile loader and the options page.
void SetDisplayUnit(int unit);
// The user locale measures in U.S. units.
bool IsLocaleMeasureUS();

// A locale value read as an integer; limit > 0 keeps only that many leading characters.
int GetLocaleInt(LCTYPE type, int limit);
// A locale value, or the default when the locale has none.
CString GetLocaleString(LCTYPE type, LPCTSTR defaultValue);

class CUnitConv {
public:
    int m_unit = VX_UNIT_MM;
    int m_unitsPerInch = 720;

    void Set(int unit, int unitsPerInch)
    {
        m_unit = unit;
        m_unitsPerInch = unitsPerInch;
    }
    void InitDisplayUnit() { Set(GetDisplayUnit(TRUE), 720); }

    double ToUnitValue(int length) const;
    int FromUnitValue(double value) const;
    // Whole millimetres, tenths of an inch or whole points.
    int ScaleByUnit(int length) const;
    // Up-down controls count display steps.
    int ScaleSpinToModel(int position, int delta) const;

    CString Format(int length, BOOL withSymbol, BOOL fine) const;
    void SetWindowValue(CWnd* wnd, int length, BOOL fine) const;
    // Text typed by the user; the default when nothing numeric is left. A value that equals
    // the default as shown returns the default itself, keeping its full precision.
    int Parse(LPCTSTR text, int defaultLength) const;
    int GetWindowValue(CWnd* wnd, int defaultLength) const;
    double ParseDouble(LPCTSTR text, double defaultValue) const;
    // One up-down step snapped to the display grid and kept in [rangeMin, rangeMax] (the
    // control's range); delta (in/out) becomes the move actually made. Returns the position.
    int StepSpinValue(int position, int& delta, int rangeMin, int rangeMax) const;

    // Model units of one display step: 28 (about 1 mm), 72 (0.1 inch), 10 (1 point).
    int StepSize() const;
};
