// The import page's type check of file columns.
#include "vx/dbwindow/dbimport.h"

#include "vx/base/locale.h"
#include "vx/data/adodefs.h"
#include "vx/data/variant.h"

namespace vx::dbwindow {

// Decides which columns of a text file may feed a database field. An ADO type code is mapped to a
// variant type, and a value fits when it converts to that type under the user's locale. The second
// function runs this test down each column and joins the passing names with "|" behind the
// no-choice entry.
bool ImportValueFits(const CString& value, long type)
{
    VARTYPE target = VT_EMPTY;
    switch (type) {
    case 2: target = VT_I2; break;
    case 3: target = VT_I4; break;
    case 4: target = VT_R4; break;
    case 5: target = VT_R8; break;
    case 6: target = VT_CY; break;
    case 7: case 133: case 134: case 135: target = VT_DATE; break;
    case 11: target = VT_BOOL; break;
    case 14: case 20: case 131: target = VT_DECIMAL; break;
    case 16: target = VT_I1; break;
    case 17: target = VT_UI1; break;
    case 18: target = VT_UI2; break;
    case 19: target = VT_UI4; break;
    // Text of any width takes any value.
    case 8: case 129: case 130: case 200: case 201: case 202: case 203:
        return true;
    default:
        return false;
    }
    vx::data::Variant out;
    return vx::data::ChangeType(vx::data::Variant(std::u16string(value.View())), target, &out, LOCALE_USER_DEFAULT) >= 0;
}

CString ImportChoiceList(long adoType, const std::vector<CString>& columnNames,
                         const std::vector<std::vector<CString>>& lines, bool firstLineHoldsNames,
                         const CString& noChoice)
{
    CString list = noChoice;
    for (std::size_t j = 0; j < columnNames.size(); ++j) {
        bool fits = true;
        // The first misfit ends the column. With no data lines, nothing is tested and the column
        // is offered.
        for (std::size_t i = firstLineHoldsNames ? 1 : 0; fits && i < lines.size(); ++i) {
            // A line too short to reach the column counts as holding an empty value there.
            const CString value = j < lines[i].size() ? lines[i][j] : CString();
            fits = ImportValueFits(value, adoType);
        }
        if (fits)
            list += u"|" + columnNames[j];
    }
    return list;
}

} // namespace vx::dbwindow
