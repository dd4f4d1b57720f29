// The document's summary record: an OLE property set of the summary-information format, held
// in memory and written to and read from the "\x05SummaryInformation" stream of lbl files.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/base/types.h"
#include "vx/object/object.h"
#include "vx/storage/compound.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using VxFormatId = std::array<uint8_t, 16>;

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9} in its stored byte order.
extern const VxFormatId FMTID_SummaryInformation;

// One value: its id, its variant type (0x1000 marks a vector) and its data in the internal
// form (counted forms keep their count in front).
class CProperty : public CObject {
public:
    CProperty() = default;
    CProperty(DWORD id, const void* value, DWORD type);
    // FALSE for a type whose form is not known (nothing stored then).
    BOOL Set(DWORD id, const void* value, DWORD type);
    DWORD GetId() const { return m_id; }
    DWORD GetType() const { return m_type; }
    // The internal form and its size.
    const BYTE* GetRawValue(size_t* size) const;
    // Appends type, data and padding to out.
    BOOL WriteToStream(std::vector<BYTE>& out) const;
    // Reads type and data at pos within [0, end); FALSE on a short or inconsistent value.
    BOOL ReadFromStream(const std::vector<BYTE>& in, size_t pos, size_t end);

private:
    DWORD m_id = 0;
    DWORD m_type = 0;
    std::vector<BYTE> m_value;
};

class CPropertySection : public CObject {
public:
    CPropertySection() = default;
    explicit CPropertySection(const VxFormatId& id) : m_formatId(id) {}
    const VxFormatId& GetFormatId() const { return m_formatId; }
    BOOL Set(DWORD id, const void* value, DWORD type);
    // The data (past the count for counted forms) and its size; null when absent.
    const BYTE* Get(DWORD id, size_t* size) const;
    const CProperty* Find(DWORD id) const;
    BOOL SetName(DWORD id, const CString& name);
    void RemoveAll();
    DWORD GetCount() const { return DWORD(m_properties.size()); }
    const CString& GetSectionName() const { return m_name; }
    BOOL WriteToStream(std::vector<BYTE>& out) const;
    // The section starts at base; end bounds what it may read.
    BOOL ReadFromStream(const std::vector<BYTE>& in, size_t base, size_t end);

private:
    VxFormatId m_formatId{};
    std::vector<std::unique_ptr<CProperty>> m_properties;
    std::map<std::u16string, DWORD> m_names; // lower-cased name to id
    std::vector<std::u16string> m_nameOrder;
    CString m_name;
};

class CPropertySet : public CObject {
public:
    CPropertySet();
    ~CPropertySet() override;
    CPropertySection* AddSection(const VxFormatId& id);
    CPropertySection* GetSection(const VxFormatId& id) const;
    void RemoveAll();
    void SetFormatVersion(WORD v) { m_formatVersion = v; }
    void SetOSVersion(DWORD v) { m_osVersion = v; }
    void SetClassID(const VxFormatId& id) { m_classId = id; }
    BOOL WriteToStream(std::vector<BYTE>& out) const;
    BOOL ReadFromStream(const std::vector<BYTE>& in);
    int GetSectionCount() const { return int(m_sections.size()); }

protected:
    WORD m_byteOrder = 0xFFFE;
    WORD m_formatVersion = 0;
    DWORD m_osVersion;
    VxFormatId m_classId{};
    std::vector<std::unique_ptr<CPropertySection>> m_sections;
};

// 100-nanosecond units since 1601, UTC.
using VxFileTime = uint64_t;
VxFileTime VxFileTimeNow();

class CSummaryInfo : public CPropertySet {
public:
    CSummaryInfo();
    // Tests replace the clock.
    static void SetClockForTesting(VxFileTime (*clock)());

    void SetTitle(const CString& s) { SetText(2, m_title, s); }
    void SetSubject(const CString& s) { SetText(3, m_subject, s); }
    void SetAuthor(const CString& s) { SetText(4, m_author, s); }
    void SetKeywords(const CString& s) { SetText(5, m_keywords, s); }
    void SetComments(const CString& s) { SetText(6, m_comments, s); }
    void SetTemplate(const CString& s) { SetText(7, m_template, s); }
    void SetLastAuthor(const CString& s) { SetText(8, m_lastAuthor, s); }
    void SetAppName(const CString& s) { SetText(18, m_appName, s); }
    const CString& GetTitle() const { return m_title; }
    const CString& GetSubject() const { return m_subject; }
    const CString& GetAuthor() const { return m_author; }
    const CString& GetKeywords() const { return m_keywords; }
    const CString& GetComments() const { return m_comments; }
    const CString& GetTemplate() const { return m_template; }
    const CString& GetLastAuthor() const { return m_lastAuthor; }
    const CString& GetAppName() const { return m_appName; }

    void SetRevisionText(const CString& text);
    CString GetRevision() const;
    void IncrementRevision();
    void StartEditTimer();
    VxFileTime GetTimerStart() const { return m_timerStart; }
    void SetTimerStart(VxFileTime t) { m_timerStart = t; }
    void AccumulateEditTime();
    void SetEditTimeMinutes(const CString& text);
    // Whole minutes, stored plus running, as "%lu min" (string 1350).
    CString GetEditTimeText() const;
    VxFileTime GetEditTime() const { return GetFileTime(10); }
    void RecordPrintDate() { SetFileTime(11, Now()); }
    void RecordCreateDate() { SetFileTime(12, Now()); }
    void RecordSaveDate() { SetFileTime(13, Now()); }
    // Date values are taken and given in UTC. A set that cannot convert the date returns
    // FALSE and leaves the property; a get of an absent or zero time returns FALSE.
    BOOL SetPrintDate(const COleDateTime& date) { return SetDate(11, date); }
    BOOL SetCreateDate(const COleDateTime& date) { return SetDate(12, date); }
    BOOL SetSaveDate(const COleDateTime& date) { return SetDate(13, date); }
    BOOL GetPrintDate(COleDateTime& date) const { return GetDate(11, date); }
    BOOL GetCreateDate(COleDateTime& date) const { return GetDate(12, date); }
    BOOL GetSaveDate(COleDateTime& date) const { return GetDate(13, date); }
    // Local date and time in the user's locale; empty when absent or zero.
    CString GetPrintDateText() const { return DateText(11); }
    CString GetCreateDateText() const { return DateText(12); }
    CString GetSaveDateText() const { return DateText(13); }
    void SetFileTime(DWORD id, VxFileTime t);
    // 0 when absent.
    VxFileTime GetFileTime(DWORD id) const;
    void SetPageCount(DWORD n) { SetNumber(14, n); }
    void SetWordCount(DWORD n) { SetNumber(15, n); }
    void SetCharCount(DWORD n) { SetNumber(16, n); }
    void SetSecurity(DWORD n) { SetNumber(0x80000002u, n); }
    CString GetPageCountText() const { return NumberText(14); }
    CString GetWordCountText() const { return NumberText(15); }
    CString GetCharCountText() const { return NumberText(16); }
    CString GetSecurityText() const { return NumberText(0x80000002u); }

    // The whole stream's bytes.
    BOOL WriteBytes(std::vector<BYTE>& out) const { return WriteToStream(out); }
    // Replaces the set; FALSE (the record unchanged) when the bytes hold no summary section.
    BOOL ReadBytes(const std::vector<BYTE>& in);
    BOOL WriteToStorage(vx::CompoundStorage* root) const;
    BOOL ReadFromStorage(const vx::CompoundStorage* root);
    CPropertySection* GetSummarySection() const { return m_section; }

private:
    static VxFileTime Now();
    void SetText(DWORD id, CString& mirror, const CString& s);
    CString PropertyText(DWORD id) const;
    void SetNumber(DWORD id, DWORD n);
    BOOL SetDate(DWORD id, const COleDateTime& date);
    BOOL GetDate(DWORD id, COleDateTime& date) const;
    CString DateText(DWORD id) const;
    CString NumberText(DWORD id) const;
    void RefreshMirrors();

    CPropertySection* m_section = nullptr;
    CString m_title, m_subject, m_author, m_keywords, m_comments, m_template, m_lastAuthor, m_appName;
    VxFileTime m_timerStart = 0;
};

// The stream's name: the character 5, then "SummaryInformation".
extern const char16_t* const kSummaryStreamName;
