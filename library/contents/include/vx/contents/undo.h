// The library's undo: at most ten steps, each a list of entries (action code and two paths),
// taken back newest first. There is no redo.
#pragma once

#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <memory>
#include <vector>

namespace vx::contents {

class CShelverDoc;

// Entry codes.
constexpr BYTE kUndoFileAdded = 1;
constexpr BYTE kUndoFileRenamed = 3;
constexpr BYTE kUndoFileMoved = 4;
constexpr BYTE kUndoFolderRenamed = 6;
constexpr BYTE kUndoFolderMoved = 8;
constexpr int kMaxUndoSteps = 10;

class CUndoBuf {
public:
    int SetTexts(const CString& current, const CString& former, BYTE code, const CString& extra);
    const CString& GetName() const { return m_current; }
    const CString& GetPath() const { return m_former; }
    const CString& GetExtra() const { return m_extra; }
    BYTE GetType() const { return m_code; }

private:
    CString m_former;
    CString m_current;
    CString m_extra;
    BYTE m_code = 0;
};

class CUndoList {
public:
    explicit CUndoList(int code) : m_code(code) {}
    bool AddEntry(const CString& current, const CString& former, BYTE code, const CString& extra);
    // Takes the entries back, last first, and updates the document's views.
    void Undo(CShelverDoc& doc);
    std::vector<std::unique_ptr<CUndoBuf>>& Entries() { return m_entries; }
    int GetCode() const { return m_code; }

private:
    std::vector<std::unique_ptr<CUndoBuf>> m_entries;
    int m_code = 0;
};

class CUndoManager {
public:
    explicit CUndoManager(CShelverDoc* doc = nullptr) : m_doc(doc) {}
    virtual ~CUndoManager() = default;
    void SetDocument(CShelverDoc* doc) { m_doc = doc; }
    // The index of the new step.
    int BeginStep(int code);
    void AddEntry(const CString& current, const CString& former, BYTE code, const CString& extra);
    void UndoLast();
    void RemoveAll() { m_steps.clear(); }
    void RemoveByName(const CString& path);
    void RemoveEmpty();
    int GetCount() const { return int(m_steps.size()); }
    std::vector<std::unique_ptr<CUndoList>>& Steps() { return m_steps; }

private:
    CShelverDoc* m_doc = nullptr;
    std::vector<std::unique_ptr<CUndoList>> m_steps;
};

} // namespace vx::contents
