// The side bar's favourites and history: layout-parts files (.lbp) of two folders, one list
// item per file named after its title. The favourites keep the order of "favorite.ini" in
// their folder, new files coming last; the history is newest first and shows 16 at most.
#pragma once
#include "vx/base/cstring.h"

#include <vector>

// "A következő karakterek nem használhatóak %1 enevezésében.\n%2"
constexpr UINT VX_IDP_BAD_NAME_CHARS = 14614;
// "Objektum"
constexpr UINT VX_IDS_OBJECT_KIND = 2451;
constexpr int VX_HISTORY_SHOWN_MAX = 16;
// Folder + name + ".lbp" stays within this many characters.
constexpr int VX_FAVORITE_PATH_MAX = 258;
// The characters a favourite's name may not hold, in the order message 14614 lists them.
inline constexpr char16_t VX_FAVORITE_BAD_CHARS[] = u":<>\\/*?|\"";

// Whether a name may be a favourite's: FALSE for one of the nine characters.
BOOL VxIsFavoriteNameValid(const CString& name);
// Message 14614 naming the nine characters.
void VxShowBadNameMessage();

class CFavoriteList {
public:
    enum Kind { Favorites, History };
    explicit CFavoriteList(Kind kind) : m_kind(kind) {}

    Kind GetKind() const { return m_kind; }
    // The folder of the list's files; a new folder is read afresh on the next Synchronize.
    void SetFolder(const CString& folder);
    const CString& GetFolder() const { return m_folder; }

    // The first time reads the folder (and, for the favourites, the stored order); every later
    // time adds the files that came (favourites at the end, history at the front, newest
    // first) and drops those that went.
    void Synchronize();
    BOOL IsRead() const { return !m_firstUse; }
    // The titles in list order.
    const std::vector<CString>& GetNames() const { return m_names; }
    // What the list shows: every favourite whose file can be read; the newest 16 history files.
    std::vector<CString> GetShownNames() const;
    CString GetPath(const CString& name) const;

    // Writes "favorite.ini" in the order of the list; nothing without a folder.
    BOOL SaveOrder() const;
    // Renames the favourite at index: 0 when renamed; VX_IDP_BAD_NAME_CHARS after showing it
    // for a name with one of the nine characters; -1 (silently) for an empty name or the name
    // of another favourite in any case; -2 when the file could not be moved.
    int Rename(int index, const CString& newName);
    // Moves a name within the list (before the target when moving up, after it when down).
    void Move(int from, int to);
    // Deletes the file of the name at index and synchronises; FALSE when it was gone already.
    BOOL Delete(int index);

private:
    std::vector<CString> ListFolder() const;
    std::vector<CString> SortedNewestFirst(std::vector<CString> names) const;
    void ApplyStoredOrder(const std::vector<CString>& found);

    Kind m_kind;
    CString m_folder;
    std::vector<CString> m_names;
    bool m_firstUse = true;
};
