// Layout styles: a label file whose objects rebuild the active page of another label (fixed
// objects copied in, placeholders matched with the label's own objects), the choice of a
// style per paper, and the arrangement of a list of objects as a block in a rectangle.
#pragma once
#include "vx/base/cstring.h"
#include "vx/document/vxobj.h"

#include <functional>
#include <map>

class CLayoutSheet;
class COleDataObject;
class CVeDoc;
class CVxDoc;

// Commands and the undo step of applying a style.
constexpr UINT VX_ID_APPLY_LAYOUT_STYLE = 2362;
constexpr UINT VX_ID_APPLY_DEFAULT_LAYOUT_STYLE = 991;
constexpr UINT VX_ID_CHANGE_MERGED_FIELD = 706;
constexpr UINT VX_ID_SELECT_TOOL = 821;
constexpr int VX_UNDO_STEP_LAYOUT_STYLE = 2362;

// Kinds a placeholder is matched by (state query 22).
constexpr int VX_STYLE_KIND_TABLE = 65;
constexpr int VX_STYLE_KIND_FRAME = 71;
constexpr int VX_STYLE_KIND_PICTURE = 85;
constexpr int VX_STYLE_KIND_ARRANGED = 197;
constexpr int VX_STYLE_KIND_TEXT = 229;

// The folders, the add-in state and the style dialog, filled by the higher subsystems. The
// folders are those of the active printer (vx::launcher::RefreshLayoutStyleFolders).
struct VxLayoutStyleEnv {
    CString userFolder;   // layout-style folder of kind 4
    CString sharedFolder; // layout-style folder of kind 8 (LayoutStyle.ini lies beside it)
    int addInMode = 0;
    // The style dialog: TRUE after OK with the chosen path.
    std::function<BOOL(CVxDoc*, CString&)> chooseStyle;
    // The database binding: the kind of the merge source (0 a user database, 1 and 2 label
    // lists) and binding the page's objects to the fields named like them.
    std::function<int(CVxDoc*)> mergeSourceKind;
    std::function<void(CVxDoc*)> autoBindFieldsByName;
};
VxLayoutStyleEnv& LayoutStyleEnv();

// Style choice per paper.
BOOL IsBkgrThemeShown(const CLayoutSheet& paper);
CString GetMediaFamilyName(const CLayoutSheet& paper);
void GetLayoutStyleFileForKey(CString& out, LPCTSTR key, const CLayoutSheet& paper);
void SelectLayoutStyleFile(CString& out, const CLayoutSheet& paper);
void GetLayoutStyleFileForSheet(CString& out, const CLayoutSheet& paper);
void SaveLayoutStyleChoice(const CLayoutSheet& paper, LPCTSTR path);
// The first label file (lbx, lbl, mbl) of a folder by name, empty when there is none.
CString FindFirstLabelFile(LPCTSTR folder);

// Arrangement.
int CollectObjectsSortedByPosition(CVxObjList* source, CVxObjList& out, BOOL rowsFirst, CVxObj* reference,
                                   BOOL includeAll);
void FitObjectsToRect(CVxObjList* list, const RECT& target, std::map<CVxObj*, RECT>& out, BOOL keepAspect,
                      CVxObj* anchor);

// Which text objects receive pasted text: the candidates (text objects by state query 23)
// whose character cells hold it, else the smallest that holds it, else the largest. FALSE
// when the data offers no text.
BOOL SelectPasteTextTargets(const COleDataObject* data, CVxObjList* candidates, CVxObjList& out);
// The same choice for a text already taken from the data.
BOOL SelectPasteTextTargetsForText(LPCTSTR text, CVxObjList* candidates, CVxObjList& out);
// Makes a loaded style fit for thumbnails and previews: OLE objects go, placeholders show
// what they stand for (their merge text, else their name, else their kind). Returns 1.
int PrepareStyleForDisplay(CVxDoc* style);

class CLayoutStyle {
public:
    CLayoutStyle();
    virtual ~CLayoutStyle();
    CLayoutStyle(const CLayoutStyle&) = delete;
    CLayoutStyle& operator=(const CLayoutStyle&) = delete;

    BOOL LoadStyleDocument(LPCTSTR path);
    // Takes a style document that is already loaded (owned from here on).
    void SetStyleDocument(CVxDoc* style);
    int Apply(CVxDoc* doc, BOOL copyPaper);

    int m_applyOrientation = 1;
    CVxDoc* m_document = nullptr;
    CVxDoc* m_style = nullptr;
    RECT m_labelArea{};
    RECT m_styleArea{};
    CVxObjList m_used;

private:
    enum ZPos { Bottom, Top, Keep };
    int MatchLabelObjects(CVxObj* s, bool last, CVxObjList& candidates, CVxObjList& out);
    CVxObj* CopyStyleObject(CVxObj* s, CVxObj* before, ZPos z, BOOL marked);
    RECT FrameTargetRect(CVxObj* s, CVxObjList* objects);
    void ArrangeIntoFrame(CVxObj* s, CVxObjList& objects, ZPos z);
    void ReplaceWithStyleCopy(CVxObj* s, CVxObj* l);
    void TakeOverText(CVxObj* s, CVxObj* l);
    void MergeTextInto(CVxObj* s, CVxObjList& objects);
    void RenumberUserFields();
    int m_pending = 0;
};

// The entries of the layout-style commands for the document's message map.
#define VX_LAYOUT_STYLE_COMMANDS                                                                    \
    ON_COMMAND(VX_ID_APPLY_LAYOUT_STYLE, OnApplyLayoutStyle)                                         \
    ON_UPDATE_COMMAND_UI(VX_ID_APPLY_LAYOUT_STYLE, OnUpdateApplyLayoutStyle)                         \
    ON_COMMAND(VX_ID_APPLY_DEFAULT_LAYOUT_STYLE, OnApplyDefaultLayoutStyle)
