// The editor's document manager: what opening a file means by its kind, the filter lists of
// the label open and save dialogs, and the registration of the label file types with the
// desktop (XDG MIME and desktop entries in the user's data folder).
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/doc.h"

// The file-kind table: a kind is an index of it (mbl, lbl, lbx, lbi, ldb, lbp, html, htm, txt).
constexpr int VX_FILE_KIND_COUNT = 9;
// Kinds from this one on are inserted into the active label.
constexpr int VX_FILE_KIND_FIRST_INSERTED = 5;

// The kind of the path's extension (after the last dot of the file name), -1 when none.
int GetFileKindByExt(LPCTSTR path);
// The extension of the kind (modulo the table's length), without the dot; empty for a
// negative kind.
CString GetFileExtByKind(int kind);
// True when the extension is one of the database open dialog's (Access, spreadsheets, text).
bool IsDatabaseFileExt(LPCTSTR path);
// The address book is never installed on this system.
inline bool IsAddressBookInstalled() { return false; }

// A "|"-separated filter as the file dialog takes it, with the count of its filters, the
// 1-based filter to preselect and the default extension.
struct VxFileFilter {
    CString text;
    int count = 0;
    int selected = 1;
    CString defExt;
};
void AppendFilter(VxFileFilter& filter, LPCTSTR name, LPCTSTR pattern);
// The template's filter (name and "*" + extension); with wantDefExt its extension becomes the
// default and that filter the preselected one.
void AppendTemplateFilter(VxFileFilter& filter, CDocTemplate* docTemplate, bool wantDefExt);
// The texts of the string resources that load, each followed by "|".
CString BuildFileFilter(const UINT* ids, int count);
// In "name|patterns|name|patterns...", the index (from first, below 20) of the first filter
// with a pattern of the file name's extension; -1 when none or the name is empty.
int FindFilterIndexByExt(LPCTSTR filter, LPCTSTR fileName, int first);

class CVxDocManager : public CDocManager {
public:
    // Inserts text, HTML, layout parts and pictures into the active label (a new one when none
    // is open); refuses a database file while no label is open; opens the rest as documents.
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    // A new untitled label through the template, shown.
    void OnFileNew();
    // The label file dialog; TRUE on OK with the chosen path in fileName.
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate) override;
    // The filter of the open (or save) dialog, as DoPromptFileName builds it.
    static VxFileFilter BuildDialogFilter(BOOL bOpenFileDialog, LPCTSTR proposedName, CDocTemplate* pTemplate);

    // Registers the document type of the string with the desktop; nothing when it does not load.
    void RegisterDocType(UINT nIDDocString, int iconIndex);
    // The type's MIME entry and its desktop entry (the program opens files of the type) in the
    // user's data folder; false when nothing could be written.
    static bool RegisterShellDocType(const CString& docString, int iconIndex);
};
