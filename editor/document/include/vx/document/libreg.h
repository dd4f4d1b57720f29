// Filing labels and groups of objects into the label library, and what the editor asks of the
// library's contents database and program. The contents database is built elsewhere: it is
// reached through an IVxLabelLibrary installed with vx::SetLabelLibrary; without one nothing
// is registered and nothing is handed over.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CBitmap;
class CVxDoc;
class CVxObjList;

// Registration after a save (2) and for a modified label closed without saving (4).
constexpr DWORD VX_REGSTACKER_AFTER_SAVE = 2;
constexpr DWORD VX_REGSTACKER_ON_CLOSE = 4;
constexpr UINT VX_IDP_ASK_AUTO_REGISTER = 29500;

class IVxLabelLibrary {
public:
    virtual ~IVxLabelLibrary() = default;
    virtual bool IsAvailable() = 0;
    // The folder for new contents.
    virtual CString GetNewContentsFolder() = 0;
    virtual bool FindRecordByPath(LPCTSTR path) = 0;
    virtual BOOL AddLabelToLibrary(LPCTSTR path, int kind, LPCTSTR fileName, LPCTSTR subject, LPCTSTR title,
                                   LPCTSTR keywords, double reserved, int printed, CBitmap* thumbnail) = 0;
    // Tells the library program to refresh.
    virtual void NotifyLibraryChanged() = 0;
    // The library program beside this program, empty when it is missing.
    virtual CString GetLibraryProgramPath() = 0;
    virtual CString GetKnownFolder(int kind) = 0;
    // A save-file dialog; FALSE when cancelled. Without a frame nothing can be chosen.
    virtual BOOL ChooseSaveFile(CString& /*path*/, LPCTSTR /*defaultExt*/, LPCTSTR /*filter*/, LPCTSTR /*title*/,
                                LPCTSTR /*folder*/)
    {
        return FALSE;
    }
    // The pause that gives the library program time before it is told to refresh.
    virtual void PauseBeforeNotify();
};

namespace vx {
// Null: no contents database.
void SetLabelLibrary(IVxLabelLibrary* library);
IVxLabelLibrary* LabelLibrary();

// True when the list is null, empty, or every object is empty (state query 16).
BOOL AreAllObjectsEmpty(CVxObjList* list);
// Whether to register now (mask: VX_REGSTACKER_AFTER_SAVE or VX_REGSTACKER_ON_CLOSE); may ask
// message 29500 once.
BOOL AskAutoRegister(CVxDoc* doc, DWORD mask);
// list null: the whole label (the active page).
void RegisterInLabelLibrary(CVxDoc* doc, CVxObjList* list, BOOL saved);
void RegisterFileInLibrary(LPCTSTR path);
// A bitmap the caller deletes, or null. resolution 0 or less: the printer's.
CBitmap* CreateLabelBitmap(CVxDoc* doc, CVxObjList* list, int resolution, UINT flags, RECT* outRect);
} // namespace vx
