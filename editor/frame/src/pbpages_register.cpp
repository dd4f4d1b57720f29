// The classes of the text, paper, layout, picture-insertion, favourites, frame, drawing,
// picture, table and print rows of both bars' page tables.
#include "vx/frame/pbcolor.h"
#include "vx/frame/pbfav.h"
#include "vx/frame/pbframe.h"
#include "vx/frame/pblayout.h"
#include "vx/frame/pbpaper.h"
#include "vx/frame/pbpicture.h"
#include "vx/frame/pbprint.h"
#include "vx/frame/pbtable.h"
#include "vx/frame/pbtext.h"
#include "vx/frame/proppage.h"

// Ties table rows to page classes, so that code holding a row can create its page without naming
// the class. It must run before a row's pageClass is read. The assignments are plain overwrites of
// pointers to static class records, so the tables own nothing and a second call changes nothing.
void vx::RegisterPropertyPages()
{
    PropPageRow* express = ExpressPageTable();
    express[VX_ROW_LAYOUT].pageClass = RUNTIME_CLASS(CNaviLayout);
    express[VX_ROW_TEXT].pageClass = RUNTIME_CLASS(CNaviText);
    express[VX_ROW_PAPER_TAPE].pageClass = RUNTIME_CLASS(CNaviSheetLabel);
    express[VX_ROW_PAPER_OTHER].pageClass = RUNTIME_CLASS(CNaviSheetStamp);
    express[VX_ROW_PRINT].pageClass = RUNTIME_CLASS(CNaviPrintLabel);
    express[VX_ROW_PRINT_KIND10].pageClass = RUNTIME_CLASS(CNaviPrintStamp);
    express[VX_ROW_IMAGE].pageClass = RUNTIME_CLASS(CNaviImage);
    express[VX_ROW_PROP_IMAGE].pageClass = RUNTIME_CLASS(CNaviPropImage);
    express[VX_ROW_PROP_DRAW].pageClass = RUNTIME_CLASS(CNaviPropDraw);
    express[VX_ROW_PROP_TABLE].pageClass = RUNTIME_CLASS(CNaviPropTable);
    express[VX_ROW_FAVORITES].pageClass = RUNTIME_CLASS(CNaviFavorite);
    express[VX_ROW_FRAME].pageClass = RUNTIME_CLASS(CNaviFrame);

    // The dock table is no mirror of the first one: the colour row is set only here, while the
    // picture-insertion, favourites and frame rows are set only above. A page meant for both bars
    // needs a line in each half.
    PropPageRow* dock = DockPageTable();
    dock[VX_ROW_LAYOUT].pageClass = RUNTIME_CLASS(CPropDockLayout);
    dock[VX_ROW_TEXT].pageClass = RUNTIME_CLASS(CPropDockText);
    dock[VX_ROW_PAPER_TAPE].pageClass = RUNTIME_CLASS(CPropDockSheetLabel);
    dock[VX_ROW_PAPER_OTHER].pageClass = RUNTIME_CLASS(CPropDockSheetStamp);
    dock[VX_ROW_PRINT].pageClass = RUNTIME_CLASS(CPropDockPrintLabel);
    dock[VX_ROW_PRINT_KIND10].pageClass = RUNTIME_CLASS(CPropDockPrintStamp);
    dock[VX_ROW_PROP_IMAGE].pageClass = RUNTIME_CLASS(CPropDockImage);
    dock[VX_ROW_PROP_DRAW].pageClass = RUNTIME_CLASS(CPropDockDraw);
    dock[VX_ROW_PROP_TABLE].pageClass = RUNTIME_CLASS(CPropDockTable);
    dock[VX_ROW_COLOR].pageClass = RUNTIME_CLASS(CPropDockColor);
}
