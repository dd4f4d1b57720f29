/*
 * Works out what a print job covers: which records, numbering steps and label pieces. The
 * constructor takes the record binding from the document, ApplyDialogDefaults narrows it to what
 * the active page uses, and GetPrintCounts turns the choices into loop counts.
 */
#include "vx/document/printcontext.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"

#include <algorithm>
#include <cstdlib>

int VxRangeKindOfChoice(int choice)
{
    // Choice 3 gives kind 1, the one kind for which GetPrintCounts passes record bounds. A choice
    // outside 0 to 3 falls back to kind 3.
    static constexpr int kinds[4] = {3, 2, 0, 1};
    return choice >= 0 && choice < 4 ? kinds[choice] : 3;
}

CPrintContext::CPrintContext(CVxDoc* doc)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    m_nDirectPrint = page ? page->m_sheet.GetDirectPrintState() : -1;
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    if (!merge || merge->GetRecordCount() <= 0)
        return;
    m_pMerge = merge;
    m_nRecordMax = merge->GetRecordCount();
    m_nRecordMin = 1;
    if (page && page->m_sheet.IsMediaKind10())
        return;
    m_nCheckedCount = merge->GetCheckedCount();
    m_nRangeChoice = m_nCheckedCount > 0 ? VX_RANGE_MARKED : VX_RANGE_ACTIVE;
}

void CPrintContext::ApplyDialogDefaults(CVxDoc* doc)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return;
    if (page->CountObjectsInState(VxQuery::HasNumbering) > 0) {
        m_bRestoreNumbers = FALSE;
        m_nNumberingCount = 1;
    }
    // With no bound object the page would repeat unchanged for every record, so the binding is
    // dropped.
    if (page->CountObjectsInState(VxQuery::BoundToField) == 0)
        m_pMerge = nullptr;
    m_nFirstPiece = 0;
    page->m_cutlines.CollectCuts();
    // Pieces count from 0, so two cuts give a last piece of 2 and three labels.
    m_nLastPiece = page->m_cutlines.GetCutCount(TRUE);
}

BOOL CPrintContext::GetPrintCounts(CLayoutPage* page, int& records, int& steps, int& pieces) const
{
    records = steps = pieces = 1;
    if (!page)
        return FALSE;
    int bound = 0, numbered = 0, labels = 1;
    page->GetPrintCounts(bound, numbered, labels);
    labels = std::max(1, labels);
    BOOL fromBinding = FALSE;
    if (bound > 0 && m_pMerge) {
        const int kind = VxRangeKindOfChoice(m_nRangeChoice);
        records = kind == 1 ? m_pMerge->GetRangeCount(kind, m_nFromRecord - 1, m_nToRecord - 1)
                            : m_pMerge->GetRangeCount(kind, 0, 0);
        fromBinding = TRUE;
    }
    if (numbered > 0)
        steps = std::max(1, m_nNumberingCount);
    if (m_bAllPages)
        pieces = labels;
    else
        pieces = std::clamp(std::abs(m_nLastPiece - m_nFirstPiece) + 1, 1, labels);
    return fromBinding;
}
