// The reader of the label database that older editor versions embedded in their own database
// files: its table of up to twenty columns, its rows and its joined-field templates, written out
// as a CSV file the merge binding then works on.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/file.h"
#include "vx/base/types.h"
#include "vx/object/object.h"

#include <string>
#include <vector>

class CDBMerge;

constexpr UINT IDS_DB_CANNOT_READ = 11756;

// One row of an embedded label database: the values of columns 0 to 19, each ended by a NUL.
class CLdbRecordInfo {
public:
    CLdbRecordInfo() = default;
    // Keeps a copy of the row's bytes and notes which of the first twenty values read as numbers.
    void Parse(const BYTE* bytes, WORD length);
    // The text after the first column NULs (empty beyond the row's last value).
    std::string GetValue(int column) const;
    BOOL IsNumber(int column) const { return column >= 0 && column < 20 && m_numeric[column]; }
    // A private copy of the record's bytes: the low 16 bits of length of them.
    void SetRecord(const BYTE* bytes, DWORD length) { Parse(bytes, WORD(length & 0xFFFF)); }
    // The field at the position (0 the first) from the ANSI code page; empty past the last.
    CString GetField(int index) const;

private:
    std::string m_bytes;
    bool m_numeric[20] = {};
};

class CDBLbdToCsv : public CObject {
    DECLARE_DYNCREATE(CDBLbdToCsv)
public:
    explicit CDBLbdToCsv(CDBMerge* owner = nullptr) : m_pOwner(owner) {}

    // Reads the embedded database at the file's position and writes it as the CSV file; FALSE,
    // after message 11756 with the source's path, when either fails.
    BOOL Convert(CFile* sourceFile, const CString& csvPath);
    // A link block of the older file: 82 bytes below version 32, 94 below 49, else 122, read at
    // the absolute position into a buffer of 122 bytes cleared first.
    static BOOL ReadLinkBlock(CFile* file, ULONGLONG position, int version, BYTE* buffer);
    static BOOL ReadAt(CFile* file, ULONGLONG position, BYTE* buffer, UINT count);
    // A stored column name as a database column name.
    static std::string SanitizeColumnName(const std::string& name);

    CString m_strCsvPath;
    CString m_strSourcePath;
    CStringArray m_templates;
    BYTE m_columns[480] = {};
    std::string m_columnNames[20];

private:
    BOOL ReadHeader();
    BOOL WriteCsv();
    void BuildTemplates();
    bool InUse(int column) const;

    CDBMerge* m_pOwner;
    std::vector<BYTE> m_templateBytes;
    WORD m_nTemplates = 0;
    std::vector<CLdbRecordInfo> m_rows;
    WORD m_nRows = 0;
    CFile* m_pFile = nullptr;
};
