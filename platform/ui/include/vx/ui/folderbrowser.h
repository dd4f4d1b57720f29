// The folder picker both programs show: file-system folders only, starting in a given folder.
// Tests answer it as they answer the common dialogs (vx::ScriptCommonDialogs), or install a
// picker of their own.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <functional>
#include <optional>

class CWnd;

class CFolderBrowser {
public:
    // The title starts as string 317 of the resource library ("Ma&ppa:" without it).
    explicit CFolderBrowser(CWnd* parent = nullptr);
    void SetTitle(LPCTSTR title) { m_title = title ? title : u""; }
    // The title from a string of the resource library; the title stays when there is none.
    void SetTitle(UINT titleId);
    void SetPath(LPCTSTR path) { m_path = path ? path : u""; }
    CString& GetPathRef() { return m_path; }
    const CString& GetTitle() const { return m_title; }
    CWnd* GetOwner() const { return m_owner; }
    // IDOK (1) with the chosen folder as path, or IDCANCEL (2) with the path emptied. An empty
    // path starts in the current folder.
    int DoModal();

    // What shows the picker: (owner, title, start folder) -> the chosen folder, or none when
    // cancelled. Null goes back to the framework's folder dialog.
    using Picker = std::function<std::optional<CString>(CWnd*, const CString&, const CString&)>;
    static void SetPicker(Picker picker);

private:
    CWnd* m_owner = nullptr;
    CString m_title;
    CString m_path;
};
