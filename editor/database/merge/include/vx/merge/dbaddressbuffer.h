// The label-list record buffer the extended merge binding collects before it writes the records
// into the label list, and the kana- and width-folding text tests of the record search.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <vector>

// Records of the ten label-list fields: column 0 the date (an OLE date), 1 to 9 texts (title,
// body text, code, six memo fields). A cursor holds the current record; the index is kept
// beside it, so reading records on does not change it.
class CDBAddressBufferW {
public:
    CDBAddressBufferW();

    // Appends one record: the first six entries of moreTexts go to columns 4 to 9, missing
    // ones as empty texts. The cursor stays.
    void AddRecord(double date, const CString& text1, const CString& text2, const CString& text3,
                   const CStringArray& moreTexts);
    // Copies the current record and moves the cursor on by one record; only called while
    // there is a current record.
    void ReadRecord(double& date, CString& text1, CString& text2, CString& text3, CStringArray& moreTexts);
    // Column 1 to 9 of the current record; empty for other columns or without a current record.
    CString GetText(int column) const;
    int GetIndex() const { return m_index; }
    int GetCount() const { return int(m_texts[0].size()); }

    BOOL MoveFirst();
    BOOL MoveNext();
    BOOL MovePrev();
    BOOL MoveLast();
    BOOL MoveTo(int index);
    void RemoveAll();

private:
    bool HasCurrent() const { return m_cursor >= 0 && m_cursor < GetCount(); }
    std::vector<double> m_dates;
    std::vector<CString> m_texts[9];
    int m_cursor = 0;
    int m_index = 0;
};

// pattern occurs in text after both are mapped (user locale) to katakana and half-width forms.
BOOL ContainsIgnoringWidth(const CString& text, const CString& pattern);
// The same with katakana and lower case.
BOOL ContainsIgnoringCase(const CString& text, const CString& pattern);
// text is exactly the one character ch.
BOOL IsSingleCharString(const CString& text, TCHAR ch);
