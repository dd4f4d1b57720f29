// The common dialogs on Qt's own dialogs, scriptable for tests.
#include "vx/ui/commdlg.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QColor>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QWidget>

#include <deque>

namespace {

// Shows the folder, file and colour dialogs with Qt's own non-native dialogs or, while scripting
// is on, answers them from a queue and records what was asked. ScriptCommonDialogs fills the one
// shared Script before a dialog runs; each dialog then describes itself in a CommonDialogCall and
// takes either a scripted answer or the user's choice. File choices from both sources pass through
// Accept, and a refused choice leads to another round. The result goes back into the path
// argument, m_results and m_ofn, or m_cc, so the getters of CFileDialog return empty strings until
// DoModal has succeeded.
QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }
CString FromQ(const QString& s) { return CString(s.toStdU16String()); }

// One state for all the dialogs: answers are used up from the front, while record grows by one
// call for each scripted dialog.
struct Script {
    bool enabled = false;
    std::deque<vx::CommonDialogAnswer> answers;
    std::vector<vx::CommonDialogCall> record;
};

// A local static is built on first use, so the script works even when it is reached during static
// initialisation.
Script& TheScript()
{
    static Script s;
    return s;
}

// The next scripted answer; false when the dialogs are not scripted. No answer left: cancel.
bool NextAnswer(vx::CommonDialogAnswer& out)
{
    Script& s = TheScript();
    if (!s.enabled)
        return false;
    // Returning true here matters: false would send BrowseForFolder on to a real dialog, and a
    // scripted run would wait for a user. The cancel also ends the retry loop in
    // CFileDialog::DoModal.
    if (s.answers.empty()) {
        out = vx::CommonDialogAnswer{};
        out.result = IDCANCEL;
        return true;
    }
    out = s.answers.front();
    s.answers.pop_front();
    return true;
}

QWidget* OwnerWidget(CWnd* parent)
{
    // The dialog is owned by the top-level window around the parent's widget, not by the child
    // itself. No parent, or a parent without a widget, gives a dialog with no owner.
    QWidget* w = parent ? parent->GetWidget() : nullptr;
    return w ? w->window() : nullptr;
}

// Takes the text by value, so the stored message keeps its %1 for the next path.
CString WithPath(CString text, const CString& path)
{
    text.Replace(u"%1", path.GetString());
    return text;
}

} // namespace

namespace vx {

void ScriptCommonDialogs(std::vector<CommonDialogAnswer> answers, bool enabled)
{
    Script& s = TheScript();
    s.enabled = enabled;
    // Replaces answers left over from an earlier script. The record survives a new script and is
    // cleared only when scripting is turned off, so read it before that.
    s.answers.assign(answers.begin(), answers.end());
    if (!enabled)
        s.record.clear();
}

std::vector<CommonDialogCall> CommonDialogRecord() { return TheScript().record; }

// Gives out a reference to the texts themselves: a caller can replace them, and Accept uses the
// new ones from its next message on.
CommonDialogTexts& CommonDialogMessages()
{
    static CommonDialogTexts texts;
    return texts;
}

// The path is both input and output: the folder to start in, then the chosen folder, or empty
// after a cancel. An empty start means the current directory, and that is also what the record
// shows.
int BrowseForFolder(CWnd* pParent, const CString& title, CString& path)
{
    if (path.IsEmpty())
        path = FromQ(QDir::currentPath());
    CommonDialogCall call;
    call.kind = u"folder";
    call.title = title;
    call.initialDir = path;
    CommonDialogAnswer a;
    if (NextAnswer(a)) {
        TheScript().record.push_back(call);
        // An OK without any path counts as a cancel, which keeps front() below from reading an
        // empty list.
        if (a.result != IDOK || a.paths.empty()) {
            path.Empty();
            return IDCANCEL;
        }
        path = a.paths.front();
        return IDOK;
    }
    QString chosen = QFileDialog::getExistingDirectory(OwnerWidget(pParent), ToQ(title), ToQ(path),
                                                       QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Qt reports a cancelled folder dialog as an empty string.
    if (chosen.isEmpty()) {
        path.Empty();
        return IDCANCEL;
    }
    path = FromQ(QDir::toNativeSeparators(chosen));
    return IDOK;
}

} // namespace vx

// ---- CFileDialog ------------------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpen(bOpenFileDialog), m_pParent(pParentWnd)
{
    m_ofn.Flags = dwFlags;
    // "*.msq" or ".msq" mean the extension "msq".
    m_strDefExt = lpszDefExt ? lpszDefExt : u"";
    // "*.msq" loses the star and then the dot, leaving "msq". "*.*" is stripped to nothing, and
    // Accept then adds no extension.
    while (!m_strDefExt.IsEmpty() && (m_strDefExt[0] == u'*' || m_strDefExt[0] == u'.'))
        m_strDefExt.Delete(0, 1);
    m_strFileName = lpszFileName ? lpszFileName : u"";
    if (lpszFilter) {
        // Pairs of description and patterns; an empty description ends the list.
        CString f = lpszFilter;
        std::vector<CString> parts;
        int start = 0;
        // Runs one step past the last character so that the final part is stored without needing a
        // closing bar.
        for (int i = 0; i <= f.GetLength(); ++i)
            if (i == f.GetLength() || f[i] == u'|') {
                parts.push_back(f.Mid(start, i - start));
                start = i + 1;
            }
        // "Text|*.txt|All|*.*||" splits into six parts, the last two empty: the pairs at 0 and 2
        // are kept and the empty description at 4 stops the loop. A description with no pattern
        // after it is dropped.
        for (size_t i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].IsEmpty())
                break;
            m_filters.emplace_back(parts[i], parts[i + 1]);
        }
    }
}

// Completes the paths in place and checks them against the flags, stopping at the first one
// refused. False means that the caller should ask for another choice; the user has been told why,
// except for an empty list or a declined overwrite.
bool CFileDialog::Accept(std::vector<CString>& paths)
{
    if (paths.empty())
        return false;
    for (CString& p : paths) {
        QFileInfo info(ToQ(p));
        // With the default extension "msq", "plan" is saved as "plan.msq", while "plan.txt" stays.
        // "plan." stays too, since a final dot asks for no extension.
        if (!m_bOpen && !m_strDefExt.IsEmpty() && info.suffix().isEmpty() && !ToQ(p).endsWith(u'.'))
            p += CString(u".") + m_strDefExt;
        // Looked up again because the name may just have grown: the overwrite question must be
        // about the file that will really be written.
        info = QFileInfo(ToQ(p));
        if ((m_ofn.Flags & OFN_PATHMUSTEXIST) && !info.absoluteDir().exists()) {
            AfxMessageBox(WithPath(vx::CommonDialogMessages().fileNotFound, p).GetString(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // isFile is false for a folder as well, so a folder's name is refused like a missing file.
        if (m_bOpen && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !info.isFile()) {
            AfxMessageBox(WithPath(vx::CommonDialogMessages().fileNotFound, p).GetString(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (!m_bOpen && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && info.exists() &&
            AfxMessageBox(WithPath(vx::CommonDialogMessages().replace, p).GetString(),
                          MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    return true;
}

INT_PTR CFileDialog::DoModal()
{
    // Cleared first, so a cancelled run does not leave the choice of an earlier one in the
    // getters.
    m_results.clear();
    const bool multi = m_bOpen && (m_ofn.Flags & OFN_ALLOWMULTISELECT);
    vx::CommonDialogCall call;
    call.kind = m_bOpen ? u"open" : u"save";
    call.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : u"";
    call.fileName = m_strFileName;
    call.initialDir = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : u"";
    call.defExt = m_strDefExt;
    for (auto& [d, p] : m_filters)
        call.filter += d + CString(u"|") + p + CString(u"|");
    call.flags = m_ofn.Flags;
    std::vector<CString> chosen;
    vx::CommonDialogAnswer a;
    if (TheScript().enabled) {
        TheScript().record.push_back(call);
        // A refused answer makes the loop take the next one, so a script can give a bad choice
        // followed by a good one. The call is recorded once, however many answers it uses.
        for (;;) {
            NextAnswer(a);
            if (a.result != IDOK)
                return IDCANCEL;
            chosen = a.paths;
            if (!multi && chosen.size() > 1)
                chosen.resize(1);
            if (Accept(chosen))
                break;
        }
        if (a.filterIndex > 0)
            m_ofn.nFilterIndex = DWORD(a.filterIndex);
    } else {
        QFileDialog dlg(OwnerWidget(m_pParent), ToQ(call.title));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dlg.setFileMode(multi ? QFileDialog::ExistingFiles
                              : (m_bOpen && (m_ofn.Flags & OFN_FILEMUSTEXIST)) ? QFileDialog::ExistingFile
                                                                               : QFileDialog::AnyFile);
        // Our own question comes after the choice.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        QStringList filters;
        for (auto& [d, p] : m_filters) {
            // Qt wants the patterns in brackets with blanks between them: "Pictures" with
            // "*.jpg;*.png" becomes "Pictures (*.jpg *.png)".
            QString patterns = ToQ(p);
            patterns.replace(u';', u' ');
            filters << ToQ(d) + QStringLiteral(" (") + patterns + u')';
        }
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // nFilterIndex counts from one and zero means not set, so both 0 and 1 select the
            // first filter.
            int i = int(m_ofn.nFilterIndex ? m_ofn.nFilterIndex - 1 : 0);
            if (i >= 0 && i < filters.size())
                dlg.selectNameFilter(filters[i]);
        }
        if (!call.initialDir.IsEmpty())
            dlg.setDirectory(ToQ(call.initialDir));
        if (!m_strFileName.IsEmpty())
            dlg.selectFile(ToQ(m_strFileName));
        // After a refusal the same dialog object is shown again, so the user goes on from the
        // folder and filter already chosen.
        for (;;) {
            if (dlg.exec() != QDialog::Accepted)
                return IDCANCEL;
            chosen.clear();
            for (const QString& f : dlg.selectedFiles())
                chosen.push_back(FromQ(QDir::toNativeSeparators(f)));
            if (Accept(chosen))
                break;
        }
        // Back to counting from one: the second filter is found at 1 and stored as 2. When nothing
        // is found, -1 is raised to 0 and stored as 1.
        m_ofn.nFilterIndex = DWORD(std::max<qsizetype>(0, filters.indexOf(dlg.selectedNameFilter())) + 1);
    }
    // Must be set before the buffer is filled, because GetFolderPath reads it.
    m_results = chosen;
    // The caller's buffer gets the choice too, cut to its size.
    if (m_ofn.lpstrFile && m_ofn.nMaxFile > 0) {
        // One file is written as its full path and two nulls. Several are written as the folder, a
        // null, each bare name with a null, and one more null to end the list.
        std::u16string out;
        if (m_results.size() == 1) {
            out = m_results[0].GetString();
            out += u'\0';
        } else {
            out = GetFolderPath().GetString();
            out += u'\0';
            for (const CString& p : m_results) {
                out += FromQ(QFileInfo(ToQ(p)).fileName()).GetString();
                out += u'\0';
            }
        }
        out += u'\0';
        // A list that is too long is cut at nMaxFile, and its last two characters are then
        // overwritten with nulls so that a reader of the list still finds its end.
        size_t n = std::min<size_t>(out.size(), m_ofn.nMaxFile);
        std::copy(out.begin(), out.begin() + std::ptrdiff_t(n), m_ofn.lpstrFile);
        m_ofn.lpstrFile[m_ofn.nMaxFile - 1] = 0;
        if (m_ofn.nMaxFile >= 2 && n == m_ofn.nMaxFile)
            m_ofn.lpstrFile[m_ofn.nMaxFile - 2] = 0;
    }
    return IDOK;
}

CString CFileDialog::GetPathName() const { return m_results.empty() ? CString() : m_results.front(); }

CString CFileDialog::GetFileName() const { return FromQ(QFileInfo(ToQ(GetPathName())).fileName()); }

CString CFileDialog::GetFileExt() const
{
    QString name = QFileInfo(ToQ(GetPathName())).fileName();
    // The last dot decides: "a.tar.gz" has the extension "gz" and, in GetFileTitle, the title
    // "a.tar". A name without a dot has no extension and is all title.
    qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? CString() : FromQ(name.mid(dot + 1));
}

CString CFileDialog::GetFileTitle() const
{
    QString name = QFileInfo(ToQ(GetPathName())).fileName();
    qsizetype dot = name.lastIndexOf(u'.');
    return FromQ(dot < 0 ? name : name.left(dot));
}

CString CFileDialog::GetFolderPath() const
{
    return m_results.empty() ? CString() : FromQ(QDir::toNativeSeparators(QFileInfo(ToQ(m_results.front())).path()));
}

// Positions are the index plus one, so that null ends the walk.
POSITION CFileDialog::GetStartPosition() const
{
    return m_results.empty() ? nullptr : reinterpret_cast<POSITION>(INT_PTR(1));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    size_t i = size_t(reinterpret_cast<INT_PTR>(pos)) - 1;
    if (!pos || i >= m_results.size()) {
        pos = nullptr;
        return CString();
    }
    // The next index is i + 1, stored plus one, hence i + 2. Three results give the positions 1,
    // 2, 3 and then null.
    pos = i + 1 < m_results.size() ? reinterpret_cast<POSITION>(INT_PTR(i) + 2) : nullptr;
    return m_results[i];
}

// ---- CColorDialog -----------------------------------------------------------------------------------

COLORREF* CColorDialog::GetSavedCustomColors()
{
    // Shared by all colour dialogs that keep the default pointer, so custom colours carry over
    // from one to the next while the program runs.
    static COLORREF colors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    return colors;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : m_pParent(pParentWnd)
{
    m_cc.rgbResult = clrInit;
    // Black is zero and does not set the flag, but DoModal starts from black without it, so the
    // outcome is the same.
    m_cc.Flags = dwFlags | (clrInit ? CC_RGBINIT : 0);
    m_cc.lpCustColors = GetSavedCustomColors();
}

INT_PTR CColorDialog::DoModal()
{
    vx::CommonDialogCall call;
    call.kind = u"color";
    call.flags = m_cc.Flags;
    call.color = m_cc.rgbResult;
    vx::CommonDialogAnswer a;
    if (TheScript().enabled) {
        TheScript().record.push_back(call);
        NextAnswer(a);
        if (a.result != IDOK)
            return IDCANCEL;
        // Keeps the three colour bytes and drops the top byte of the COLORREF.
        m_cc.rgbResult = a.color & 0xFFFFFF;
        if (m_cc.lpCustColors)
            for (size_t i = 0; i < a.customColors.size() && i < 16; ++i)
                m_cc.lpCustColors[i] = a.customColors[i];
        return IDOK;
    }
    QColorDialog dlg(OwnerWidget(m_pParent));
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    auto toQ = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    // Qt keeps its custom colours for the whole application, so they are loaded before the dialog
    // and read back after it. A cancel returns before the reading, which leaves the caller's array
    // as it was.
    if (m_cc.lpCustColors)
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, toQ(m_cc.lpCustColors[i]));
    dlg.setCurrentColor(toQ((m_cc.Flags & CC_RGBINIT) ? m_cc.rgbResult : 0));
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    QColor c = dlg.selectedColor();
    m_cc.rgbResult = RGB(c.red(), c.green(), c.blue());
    if (m_cc.lpCustColors)
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
            QColor k = QColorDialog::customColor(i);
            m_cc.lpCustColors[i] = RGB(k.red(), k.green(), k.blue());
        }
    return IDOK;
}
