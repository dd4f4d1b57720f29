// Stand-in for the graphic object kinds the document model relies on that the graphics module
// does not hold yet: symbols. Replace this header and
// src/graphicservices.cpp when they land.
#pragma once
#include "vx/document/drawdlg.h"
#include "vx/document/fontobj.h"
#include "vx/document/pictobj.h"
#include "vx/document/vxobj.h"

#include <vector>

class CUndoBuf;
struct CTdxCounters;

// Stand-in for the symbol-font character object: its character code and symbol face.
class CSymbolObj : public CVxObj {
    DECLARE_DYNAMIC(CSymbolObj)
public:
    CSymbolObj() = default;
    WORD m_charCode = 0;
    CString m_faceName;
};
