// The settings and running position of one print run: filled from the document, by the print
// dialogs or by their defaults, read by the print job, which writes its position back.
#pragma once
#include "vx/base/types.h"
#include "vx/document/bandout.h"

class CDBMerge;
class CVxDoc;
class CLayoutPage;

// Record range choices of the print dialog.
constexpr int VX_RANGE_ALL = 0;
constexpr int VX_RANGE_ACTIVE = 1;
constexpr int VX_RANGE_MARKED = 2;
constexpr int VX_RANGE_SPAN = 3;

// Piece flags the job writes per printed piece.
constexpr DWORD VX_PIECE_SEVERAL = 0x80000000u;
constexpr DWORD VX_PIECE_FIRST = 0x1;
constexpr DWORD VX_PIECE_LAST = 0x2;

// The binding's range kind of a range choice (0 ticked, 1 from-to, 2 current, 3 all).
int VxRangeKindOfChoice(int choice);

// The page output's part of a run (preview, all pages, banding, direct print, the sheet and
// band counters) is its base.
class CPrintContext : public VxBandJob {
public:
    // Zeroed but one copy; the direct-print state and the records of the document's binding.
    explicit CPrintContext(CVxDoc* doc = nullptr);

    // What a run without a dialog takes: numbering once and kept advanced, the binding only
    // for a page with database objects, every piece of the page.
    void ApplyDialogDefaults(CVxDoc* doc);
    // Records, numbering steps and pieces of page (each at least 1); TRUE when the records
    // come from the binding.
    BOOL GetPrintCounts(CLayoutPage* page, int& records, int& steps, int& pieces) const;

    CDBMerge* m_pMerge = nullptr;
    int m_nRecordMin = 0;
    int m_nRecordMax = 0;
    int m_nCheckedCount = 0;
    int m_nRangeChoice = 0;
    int m_nFromRecord = 0;
    int m_nToRecord = 0;
    int m_nCopies = 1;
    int m_nNumberingCount = 0;
    BOOL m_bRestartPerRecord = FALSE;
    BOOL m_bRestoreNumbers = FALSE;
    int m_nFirstPiece = 0;
    int m_nLastPiece = 0;
    DWORD m_nPieceFlags = 0;
    BYTE m_bNoCutBetweenPages = 0;
    BYTE m_bPrepared = 0;
    RECT m_rcPiece{};
};
