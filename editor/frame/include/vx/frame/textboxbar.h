// The text box bar's list of text IDs: the built-in semantic tags and up to ten user-defined
// ones ("UserID1" to "UserID10" under "Settings\AutoFormat"). Other dialogs fill their own ID
// lists with it.
#pragma once
#include "vx/base/types.h"

class CComboBox;

class CAutoText {
public:
    // Empties the list; adds the built-in IDs whose strings load and the user IDs that are
    // set, each with its value as item data (user ID n has 99 + n).
    static void FillIdList(CComboBox* list);
    // Selects the last item whose data is the ID; item 0 when none (or without an object).
    static void SelectId(CComboBox* list, const int* textId);
};
