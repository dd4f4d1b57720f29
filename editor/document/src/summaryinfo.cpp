/*
 * Keeps a document's summary data, such as title, author, revision, editing time and dates, and
 * stores it as an OLE property set stream in compound storage. A property set holds sections, a
 * section holds typed properties and a name dictionary, and each level appends its part to one
 * byte buffer, patching offsets in afterwards. Values stay in memory in an internal form that
 * differs from the stream only for certain strings, which are wide in memory and ANSI in the
 * stream. CSummaryInfo works on one section of such a set and mirrors its texts in members.
 * Reading replaces the sections, so pointers to them must be fetched again.
 */
#include "vx/document/summaryinfo.h"

#include "vx/base/codepage.h"
#include "vx/document/vxhelpers.h"
#include "vx/ui/res.h"

#include "vx/base/locale.h"

#include <cstring>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

const VxFormatId FMTID_SummaryInformation = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                              0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const char16_t* const kSummaryStreamName = u"\x0005SummaryInformation";

namespace {

// Marks a vector type: the value then starts with a four-byte element count, followed by the
// elements one after another.
constexpr DWORD kVector = 0x1000;
// Longest dictionary name, in bytes with the terminating zero.
constexpr DWORD kMaxDictionaryName = 256;

// Numbers go out lowest byte first on any host; Get32 reads them the same way.
void Put32(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}
// Fills in a number whose four bytes were reserved earlier, for sizes and offsets known only after
// the data is written.
void Patch32(std::vector<BYTE>& out, size_t pos, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out[pos + size_t(i)] = BYTE(v >> (8 * i));
}
DWORD Get32(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
// Padding counts from start, not from the buffer's beginning: with start 10 and size 17, seven
// bytes are used and one zero is added.
void Pad4(std::vector<BYTE>& out, size_t start)
{
    while ((out.size() - start) % 4)
        out.push_back(0);
}

// How a value is laid out. Fixed is plain bytes; Counted is a four-byte count and that many bytes;
// Wide is a count of 16-bit characters and the characters. WideAsAnsi looks like Wide in memory
// but is written as Counted ANSI text.
enum class Form { None, Fixed, Counted, Wide, WideAsAnsi, Unknown };

// Expects the type without the vector bit. The size is nonzero only for Fixed, and an Unknown type
// is refused by the callers.
Form FormOf(DWORD base, size_t& fixed)
{
    fixed = 0;
    switch (base) {
    case 0: return Form::None;
    case 2: case 11: fixed = 2; return Form::Fixed;
    case 3: case 4: fixed = 4; return Form::Fixed;
    case 5: case 6: case 7: case 20: case 64: fixed = 8; return Form::Fixed;
    case 72: fixed = 16; return Form::Fixed;
    case 30: case 65: case 70: case 71: case 75: return Form::Counted;
    case 31: return Form::Wide;
    case 8: case 66: case 67: case 68: case 69: case 73: case 74: return Form::WideAsAnsi;
    default: return Form::Unknown;
    }
}

// Size of one element of the internal form at p, at most avail bytes; 0 when it does not fit.
size_t InternalElementSize(Form form, size_t fixed, const BYTE* p, size_t avail)
{
    if (form == Form::Fixed)
        return fixed <= avail ? fixed : 0;
    if (avail < 4)
        return 0;
    const uint64_t count = Get32(p);
    // A count of 3 gives 4 + 3 = 7 bytes when counted and 4 + 6 = 10 when wide. The 64-bit
    // arithmetic keeps a large count from wrapping before the comparison.
    const uint64_t bytes = 4 + (form == Form::Counted ? count : 2 * count);
    return bytes <= avail ? size_t(bytes) : 0;
}

// The internal value is trusted (it comes from our own Set or reader), but never more than
// this is taken from a caller's pointer.
constexpr size_t kMaxCallerValue = size_t(1) << 24;

} // namespace

// ---- CProperty --------------------------------------------------------------------------

CProperty::CProperty(DWORD id, const void* value, DWORD type) { Set(id, value, type); }

// The value must be in the internal form, since its own counts tell how much is copied. The copy
// is built first and the members change only at the end, so a failed call keeps the old value. A
// null value stores the type without data.
BOOL CProperty::Set(DWORD id, const void* value, DWORD type)
{
    size_t fixed = 0;
    const Form form = FormOf(type & ~kVector, fixed);
    if (form == Form::Unknown)
        return FALSE;
    std::vector<BYTE> data;
    if (form != Form::None && value) {
        const BYTE* p = static_cast<const BYTE*>(value);
        size_t elements = 1;
        size_t at = 0;
        if (type & kVector) {
            elements = Get32(p);
            at = 4;
        }
        for (size_t i = 0; i < elements; ++i) {
            const size_t n = InternalElementSize(form, fixed, p + at, kMaxCallerValue);
            if (n == 0)
                return FALSE;
            at += n;
            if (at > kMaxCallerValue)
                return FALSE;
        }
        data.assign(p, p + at);
    }
    m_id = id;
    m_type = type;
    m_value = std::move(data);
    return TRUE;
}

const BYTE* CProperty::GetRawValue(size_t* size) const
{
    if (size)
        *size = m_value.size();
    return m_value.empty() ? nullptr : m_value.data();
}

// Appends the type, the value and padding to a multiple of four. On FALSE some bytes may already
// have been appended, so the caller must discard the buffer.
BOOL CProperty::WriteToStream(std::vector<BYTE>& out) const
{
    const size_t start = out.size();
    Put32(out, m_type);
    size_t fixed = 0;
    const Form form = FormOf(m_type & ~kVector, fixed);
    if (form == Form::Unknown)
        return FALSE;
    if (form != Form::WideAsAnsi) {
        // For these forms the internal bytes are already the stream bytes.
        out.insert(out.end(), m_value.begin(), m_value.end());
    } else {
        size_t at = 0;
        size_t elements = 1;
        if (m_type & kVector) {
            if (m_value.size() < 4)
                return FALSE;
            elements = Get32(m_value.data());
            Put32(out, DWORD(elements));
            at = 4;
        }
        for (size_t i = 0; i < elements; ++i) {
            const size_t n = InternalElementSize(form, 0, m_value.data() + at, m_value.size() - at);
            if (n == 0)
                return FALSE;
            std::u16string text;
            const size_t chars = (n - 4) / 2;
            for (size_t c = 0; c < chars && c < 1024; ++c)
                text.push_back(char16_t(m_value[at + 4 + 2 * c] | (m_value[at + 5 + 2 * c] << 8)));
            // Trailing zeros are dropped and exactly one is put back, which the count includes.
            // The text "ab" is written as count 3 and three bytes; with the type that makes 11
            // bytes, padded to 12.
            while (!text.empty() && text.back() == 0)
                text.pop_back();
            std::string bytes = vx::ToAnsi(text);
            bytes.push_back('\0');
            Put32(out, DWORD(bytes.size()));
            out.insert(out.end(), bytes.begin(), bytes.end());
            at += n;
        }
    }
    Pad4(out, start);
    return TRUE;
}

// Reads one property between pos and end and turns it into the internal form. The id is not in
// these bytes, so m_id stays as it was. A failure can leave the type changed and the value empty,
// so the object should then be dropped.
BOOL CProperty::ReadFromStream(const std::vector<BYTE>& in, size_t pos, size_t end)
{
    if (end > in.size() || pos > end || end - pos < 4)
        return FALSE;
    m_type = Get32(&in[pos]);
    pos += 4;
    size_t fixed = 0;
    const Form form = FormOf(m_type & ~kVector, fixed);
    m_value.clear();
    if (form == Form::None)
        return (m_type & kVector) ? FALSE : TRUE;
    if (form == Form::Unknown)
        return FALSE;
    size_t elements = 1;
    std::vector<BYTE> value;
    if (m_type & kVector) {
        if (end - pos < 4)
            return FALSE;
        // The count is limited before the loop, so a huge number in a damaged stream cannot drive
        // it.
        elements = Get32(&in[pos]);
        // Every element takes at least one byte of what is left.
        if (elements > end - pos)
            return FALSE;
        value.insert(value.end(), in.begin() + std::ptrdiff_t(pos), in.begin() + std::ptrdiff_t(pos + 4));
        pos += 4;
    }
    for (size_t i = 0; i < elements; ++i) {
        if (form == Form::Fixed) {
            if (end - pos < fixed)
                return FALSE;
            value.insert(value.end(), in.begin() + std::ptrdiff_t(pos), in.begin() + std::ptrdiff_t(pos + fixed));
            pos += fixed;
            continue;
        }
        if (end - pos < 4)
            return FALSE;
        const uint64_t count = Get32(&in[pos]);
        const uint64_t bytes = form == Form::Wide ? 2 * count : count;
        // The test above guarantees at least four bytes, so this subtraction cannot wrap below
        // zero.
        if (bytes > end - pos - 4)
            return FALSE;
        const BYTE* data = &in[pos + 4];
        if (form == Form::WideAsAnsi) {
            std::string_view ansi(reinterpret_cast<const char*>(data), size_t(bytes));
            while (!ansi.empty() && ansi.back() == '\0')
                ansi.remove_suffix(1);
            // The reverse of WriteToStream: the stream's count 3 with "ab" and a zero becomes
            // count 3 with three 16-bit characters, 10 bytes in all.
            std::u16string wide = vx::FromAnsi(ansi);
            wide.push_back(0);
            Put32(value, DWORD(wide.size()));
            for (char16_t c : wide) {
                value.push_back(BYTE(c));
                value.push_back(BYTE(c >> 8));
            }
        } else {
            value.insert(value.end(), in.begin() + std::ptrdiff_t(pos), in.begin() + std::ptrdiff_t(pos + 4 + bytes));
        }
        pos += size_t(4 + bytes);
    }
    m_value = std::move(value);
    return TRUE;
}

// ---- CPropertySection -------------------------------------------------------------------

BOOL CPropertySection::Set(DWORD id, const void* value, DWORD type)
{
    // An id occurs once among the properties set here: a known one is changed in place and keeps
    // its position, a new one goes to the end.
    for (auto& p : m_properties)
        if (p->GetId() == id)
            return p->Set(id, value, type);
    auto p = std::make_unique<CProperty>();
    // The property joins the section only after its value was accepted, so a refused value leaves
    // no empty entry behind.
    if (!p->Set(id, value, type))
        return FALSE;
    m_properties.push_back(std::move(p));
    return TRUE;
}

const CProperty* CPropertySection::Find(DWORD id) const
{
    for (const auto& p : m_properties)
        if (p->GetId() == id)
            return p.get();
    return nullptr;
}

// Returns the data without the leading count for single strings and blobs; vectors keep theirs.
// The pointer leads into the property's own storage and is good only until that property changes
// or is removed.
const BYTE* CPropertySection::Get(DWORD id, size_t* size) const
{
    const CProperty* p = Find(id);
    if (!p)
        return nullptr;
    size_t n = 0;
    const BYTE* data = p->GetRawValue(&n);
    size_t fixed = 0;
    const Form form = FormOf(p->GetType() & ~kVector, fixed);
    if (!(p->GetType() & kVector) && (form == Form::Counted || form == Form::Wide || form == Form::WideAsAnsi) &&
        n >= 4) {
        data += 4;
        n -= 4;
    }
    if (size)
        *size = n;
    // An existing property without data returns this byte with size 0, so null means only that the
    // id is absent.
    static const BYTE none = 0;
    return data ? data : &none;
}

// Names are compared and kept in lower case, for the letters A to Z only. A name already present
// is refused and keeps its first id. m_nameOrder remembers the order of adding, which the map does
// not, for writing.
BOOL CPropertySection::SetName(DWORD id, const CString& name)
{
    std::u16string key(name.GetString(), size_t(name.GetLength()));
    for (auto& c : key)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    if (m_names.count(key))
        return FALSE;
    m_names[key] = id;
    m_nameOrder.push_back(key);
    return TRUE;
}

// Only the properties go; the section's name and its dictionary names stay.
void CPropertySection::RemoveAll() { m_properties.clear(); }

// Writes the size, the count, a table of id and offset pairs and then the values. The dictionary
// is property 0 and is built from the names each time; if the section has no such property, one is
// added at the end and counted. With two properties and the added dictionary, the table takes 24
// bytes and the first value starts at offset 32.
BOOL CPropertySection::WriteToStream(std::vector<BYTE>& out) const
{
    const bool hasDictionary = Find(0) != nullptr;
    const DWORD count = DWORD(m_properties.size() + (hasDictionary ? 0 : 1));
    const size_t start = out.size();
    Put32(out, 0);
    Put32(out, count);
    const size_t table = out.size();
    out.resize(out.size() + 8 * size_t(count), 0);
    auto writeDictionary = [&]() {
        const size_t dstart = out.size();
        // The first entry, with id 0, carries the section's own name, which is why the count is
        // one more than the names; ReadFromStream looks for it there.
        Put32(out, DWORD(1 + m_nameOrder.size()));
        auto entry = [&](DWORD id, const std::u16string& name) {
            std::string bytes = vx::ToAnsi(name);
            // Cut to 254 bytes, the name fits with its zero within the limit the reader accepts.
            if (bytes.size() > 254)
                bytes.resize(254);
            bytes.push_back('\0');
            Put32(out, id);
            Put32(out, DWORD(bytes.size()));
            out.insert(out.end(), bytes.begin(), bytes.end());
        };
        entry(0, std::u16string(m_name.GetString(), size_t(m_name.GetLength())));
        for (const auto& n : m_nameOrder)
            entry(m_names.at(n), n);
        Pad4(out, dstart);
    };
    size_t slot = 0;
    auto note = [&](DWORD id, size_t pos) {
        Patch32(out, table + 8 * slot, id);
        // Offsets are relative to the section's start, not to the start of the stream.
        Patch32(out, table + 8 * slot + 4, DWORD(pos - start));
        ++slot;
    };
    for (const auto& p : m_properties) {
        const size_t pos = out.size();
        if (p->GetId() == 0)
            writeDictionary();
        else if (!p->WriteToStream(out))
            return FALSE;
        note(p->GetId(), pos);
    }
    if (!hasDictionary) {
        const size_t pos = out.size();
        writeDictionary();
        note(0, pos);
    }
    Patch32(out, start, DWORD(out.size() - start));
    return TRUE;
}

// Empties the section before reading, so a failure leaves it empty or partly filled and the caller
// should discard it.
BOOL CPropertySection::ReadFromStream(const std::vector<BYTE>& in, size_t base, size_t end)
{
    m_properties.clear();
    m_names.clear();
    m_nameOrder.clear();
    m_name.Empty();
    if (end > in.size() || base > end || end - base < 8)
        return FALSE;
    const size_t size = Get32(&in[base]);
    const size_t count = Get32(&in[base + 4]);
    // The section may not reach past the stream; its table must fit in it.
    const size_t sectionEnd = size <= end - base && size >= 8 ? base + size : end;
    // Each table entry takes 8 bytes after the 8-byte header, so a section of 32 bytes can have at
    // most three.
    if (count > (sectionEnd - base - 8) / 8)
        return FALSE;
    for (size_t i = 0; i < count; ++i) {
        const DWORD id = Get32(&in[base + 8 + 8 * i]);
        const size_t offset = Get32(&in[base + 12 + 8 * i]);
        if (offset >= sectionEnd - base)
            return FALSE;
        size_t pos = base + offset;
        if (id == 0) {
            if (sectionEnd - pos < 4)
                return FALSE;
            const size_t entries = Get32(&in[pos]);
            pos += 4;
            // An entry needs at least 8 bytes for its id and length, which limits the count before
            // the loop starts.
            if (entries > (sectionEnd - pos) / 8)
                return FALSE;
            for (size_t e = 0; e < entries; ++e) {
                if (sectionEnd - pos < 8)
                    return FALSE;
                const DWORD nid = Get32(&in[pos]);
                const size_t len = Get32(&in[pos + 4]);
                pos += 8;
                if (len > kMaxDictionaryName || len > sectionEnd - pos)
                    return FALSE;
                std::string_view bytes(reinterpret_cast<const char*>(&in[pos]), len);
                while (!bytes.empty() && bytes.back() == '\0')
                    bytes.remove_suffix(1);
                const CString name(vx::FromAnsi(bytes).c_str());
                if (e == 0 && nid == 0)
                    m_name = name;
                else
                    SetName(nid, name);
                pos += len;
            }
            // An empty property 0 stands in for the dictionary and keeps its place in the order;
            // WriteToStream rebuilds the contents from the names.
            auto p = std::make_unique<CProperty>();
            p->Set(0, nullptr, 0);
            m_properties.push_back(std::move(p));
            continue;
        }
        auto p = std::make_unique<CProperty>();
        if (!p->ReadFromStream(in, pos, sectionEnd))
            return FALSE;
        size_t n = 0;
        const BYTE* raw = p->GetRawValue(&n);
        const DWORD type = p->GetType();
        // Reading does not set the id, so the value is copied into a new property together with
        // the id from the table.
        auto q = std::make_unique<CProperty>();
        q->Set(id, raw, type);
        m_properties.push_back(std::move(q));
    }
    return TRUE;
}

// ---- CPropertySet -----------------------------------------------------------------------

CPropertySet::CPropertySet()
    // Reported as version 10.0 of the 32-bit system, the form the shell expects.
    : m_osVersion(0x0002000A)
{
}

CPropertySet::~CPropertySet() = default;

// Returns the existing section when the id is already there. Sections are held by pointer, so the
// result stays valid as more are added, until RemoveAll or ReadFromStream destroys them.
CPropertySection* CPropertySet::AddSection(const VxFormatId& id)
{
    if (CPropertySection* s = GetSection(id))
        return s;
    m_sections.push_back(std::make_unique<CPropertySection>(id));
    return m_sections.back().get();
}

CPropertySection* CPropertySet::GetSection(const VxFormatId& id) const
{
    for (const auto& s : m_sections)
        if (s->GetFormatId() == id)
            return s.get();
    return nullptr;
}

void CPropertySet::RemoveAll() { m_sections.clear(); }

// The header takes 2 + 2 + 4 + 16 + 4 = 28 bytes and each section's table entry 20, so a single
// section starts at offset 48.
BOOL CPropertySet::WriteToStream(std::vector<BYTE>& out) const
{
    out.clear();
    out.push_back(BYTE(m_byteOrder));
    out.push_back(BYTE(m_byteOrder >> 8));
    out.push_back(BYTE(m_formatVersion));
    out.push_back(BYTE(m_formatVersion >> 8));
    Put32(out, m_osVersion);
    out.insert(out.end(), m_classId.begin(), m_classId.end());
    Put32(out, DWORD(m_sections.size()));
    const size_t table = out.size();
    out.resize(out.size() + 20 * m_sections.size(), 0);
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const size_t pos = out.size();
        if (!m_sections[i]->WriteToStream(out))
            return FALSE;
        std::memcpy(&out[table + 20 * i], m_sections[i]->GetFormatId().data(), 16);
        // Section offsets count from the start of the stream, which is why out is cleared at the
        // beginning.
        Patch32(out, table + 20 * i + 16, DWORD(pos));
    }
    return TRUE;
}

// Clears the sections first, so a failed read loses the old ones; a caller that must keep them has
// to try the bytes on another object, as ReadBytes does.
BOOL CPropertySet::ReadFromStream(const std::vector<BYTE>& in)
{
    m_sections.clear();
    if (in.size() < 28)
        return FALSE;
    m_byteOrder = WORD(in[0] | (in[1] << 8));
    m_formatVersion = WORD(in[2] | (in[3] << 8));
    m_osVersion = Get32(&in[4]);
    std::memcpy(m_classId.data(), &in[8], 16);
    const size_t count = Get32(&in[24]);
    // Room for 20 bytes per entry after the header limits the count: 48 bytes allow one section.
    if (count > (in.size() - 28) / 20)
        return FALSE;
    for (size_t i = 0; i < count; ++i) {
        VxFormatId id{};
        std::memcpy(id.data(), &in[28 + 20 * i], 16);
        const size_t offset = Get32(&in[28 + 20 * i + 16]);
        if (offset >= in.size())
            return FALSE;
        auto s = std::make_unique<CPropertySection>(id);
        if (!s->ReadFromStream(in, offset, in.size()))
            return FALSE;
        m_sections.push_back(std::move(s));
    }
    return TRUE;
}

// ---- CSummaryInfo -----------------------------------------------------------------------

VxFileTime VxFileTimeNow()
{
    // The platform clock, so that a fixed clock in tests reaches the record too.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return VxFileTime(vx::FileTimeTicks(ft));
}

namespace {
// While this is null, Now uses the platform clock.
VxFileTime (*g_clock)() = nullptr;

// Builds the internal form of a counted string, with the zero included in the count: "0" becomes
// count 2, the digit and a zero.
std::vector<BYTE> CountedAnsi(const std::string& bytes)
{
    std::vector<BYTE> v;
    Put32(v, DWORD(bytes.size() + 1));
    v.insert(v.end(), bytes.begin(), bytes.end());
    v.push_back(0);
    return v;
}
} // namespace

void CSummaryInfo::SetClockForTesting(VxFileTime (*clock)()) { g_clock = clock; }
VxFileTime CSummaryInfo::Now() { return g_clock ? g_clock() : VxFileTimeNow(); }

// Creates the section and gives each property a starting value. A section appends new ids, so the
// order of the calls here is also the order in which the properties are written.
CSummaryInfo::CSummaryInfo()
{
    m_classId = FMTID_SummaryInformation;
    m_section = AddSection(FMTID_SummaryInformation);
    const WORD codePage = WORD(vx::GetAnsiCodePage());
    m_section->Set(1, &codePage, 2);
    const auto empty = CountedAnsi("");
    for (DWORD id : {2u, 3u, 4u, 5u, 6u, 7u, 8u})
        m_section->Set(id, empty.data(), 30);
    const auto zero = CountedAnsi("0");
    m_section->Set(9, zero.data(), 30);
    const uint64_t t0 = 0;
    for (DWORD id : {10u, 11u, 13u, 12u})
        m_section->Set(id, &t0, 64);
    const DWORD n0 = 0;
    for (DWORD id : {14u, 15u, 16u})
        m_section->Set(id, &n0, 3);
    m_section->Set(18, empty.data(), 30);
    m_section->Set(0x80000002u, &n0, 3);
    CString author;
    GetProfileStringDefault(author, u"Settings", u"UserName", u"");
    SetAuthor(author);
}

// The mirror keeps the full text, but the property becomes empty when the text does not survive
// the conversion to ANSI or takes more than 1023 bytes. Such a text is not in the stream and reads
// back as empty.
void CSummaryInfo::SetText(DWORD id, CString& mirror, const CString& s)
{
    mirror = s;
    bool lossy = false;
    std::string bytes = vx::ToAnsi(std::u16string_view(s.GetString(), size_t(s.GetLength())), &lossy);
    if (lossy || bytes.size() > 1023)
        bytes.clear();
    const auto v = CountedAnsi(bytes);
    m_section->Set(id, v.data(), 30);
}

CString CSummaryInfo::PropertyText(DWORD id) const
{
    size_t n = 0;
    const BYTE* p = m_section->Get(id, &n);
    if (!p)
        return CString();
    std::string_view bytes(reinterpret_cast<const char*>(p), n);
    const size_t z = bytes.find('\0');
    // The size from Get includes the terminating zero, so the text ends at the first zero found.
    if (z != std::string_view::npos)
        bytes = bytes.substr(0, z);
    return CString(vx::FromAnsi(bytes).c_str());
}

namespace {
// Reads digits up to the first other character: "12 min" gives 12, and a text without leading
// digits gives 0.
uint64_t LeadingNumber(const CString& text)
{
    uint64_t v = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetString()[i];
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + uint64_t(c - u'0');
    }
    return v;
}
CString Decimal(uint64_t v)
{
    std::string s = std::to_string(v);
    return CString(std::u16string(s.begin(), s.end()).c_str());
}
} // namespace

// Stores only the number at the start of the text, so "007x" becomes "7".
void CSummaryInfo::SetRevisionText(const CString& text)
{
    const auto v = CountedAnsi(std::to_string(DWORD(LeadingNumber(text))));
    m_section->Set(9, v.data(), 30);
}

CString CSummaryInfo::GetRevision() const { return PropertyText(9); }

// The revision is kept as text, so it is parsed, raised and written back: "41" becomes "42", and
// an empty text becomes "1".
void CSummaryInfo::IncrementRevision()
{
    const auto v = CountedAnsi(std::to_string(DWORD(LeadingNumber(GetRevision()) + 1)));
    m_section->Set(9, v.data(), 30);
}

void CSummaryInfo::StartEditTimer() { m_timerStart = Now(); }

// Adds the time since StartEditTimer to the stored total. The start time is not moved, so
// StartEditTimer must be called before the next stretch is added, or this one counts twice. A
// clock set back adds 0.
void CSummaryInfo::AccumulateEditTime()
{
    const VxFileTime now = Now();
    SetFileTime(10, GetFileTime(10) + (now >= m_timerStart ? now - m_timerStart : 0));
}

// Times count in units of 100 nanoseconds, 600,000,000 to the minute, so "5" is stored as
// 3,000,000,000.
void CSummaryInfo::SetEditTimeMinutes(const CString& text) { SetFileTime(10, LeadingNumber(text) * 600000000ULL); }

CString CSummaryInfo::GetEditTimeText() const
{
    const VxFileTime now = Now();
    // The running stretch is included for display without being stored. Only whole minutes are
    // shown: 90 seconds give 1.
    const uint64_t total = GetFileTime(10) + (now >= m_timerStart ? now - m_timerStart : 0);
    CString pattern;
    if (!vx::LoadString(pattern, 1350))
        pattern = u"%lu min";
    CString out;
    out.Format(pattern.GetString(), static_cast<unsigned long>(total / 600000000ULL));
    return out;
}

void CSummaryInfo::SetFileTime(DWORD id, VxFileTime t) { m_section->Set(id, &t, 64); }

// Puts the eight bytes together from the last to the first, as the lowest comes first in storage.
// A missing or short value gives 0, which the date functions treat as not set.
VxFileTime CSummaryInfo::GetFileTime(DWORD id) const
{
    size_t n = 0;
    const BYTE* p = m_section->Get(id, &n);
    if (!p || n < 8)
        return 0;
    VxFileTime t = 0;
    for (int i = 7; i >= 0; --i)
        t = (t << 8) | p[i];
    return t;
}

void CSummaryInfo::SetNumber(DWORD id, DWORD n) { m_section->Set(id, &n, 3); }

CString CSummaryInfo::NumberText(DWORD id) const
{
    size_t n = 0;
    const BYTE* p = m_section->Get(id, &n);
    // A missing or short number gives an empty text, which differs from the "0" of a stored zero.
    if (!p || n < 4)
        return CString();
    return Decimal(Get32(p));
}

BOOL CSummaryInfo::SetDate(DWORD id, const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return FALSE;
    FILETIME ft;
    // A time with the top bit set would turn negative in the signed conversion GetDate uses, so it
    // is refused and the property keeps its old value.
    if (!vx::OleDateToFileTime(date.m_dt, &ft) || (ft.dwHighDateTime & 0x80000000u))
        return FALSE;
    SetFileTime(id, VxFileTime(vx::FileTimeTicks(ft)));
    return TRUE;
}

BOOL CSummaryInfo::GetDate(DWORD id, COleDateTime& date) const
{
    const VxFileTime t = GetFileTime(id);
    DATE d = 0;
    if (t == 0 || !vx::FileTimeToOleDate(vx::FileTimeFromTicks(std::int64_t(t)), &d))
        return FALSE;
    date = COleDateTime(d);
    return TRUE;
}

CString CSummaryInfo::DateText(DWORD id) const
{
    const VxFileTime t = GetFileTime(id);
    if (t == 0 || (t >> 63))
        return CString();
    // The local wall time is worked out by the platform's time zone, then shown as it stands.
    const FILETIME utc = vx::FileTimeFromTicks(std::int64_t(t));
    FILETIME local;
    if (!FileTimeToLocalFileTime(&utc, &local))
        return CString();
    // The formatter wants milliseconds since the Unix epoch, and 10,000 units of 100 nanoseconds
    // make one.
    const double ms = double(vx::FileTimeTicks(local) - vx::kUnixEpochTicks) / 10000.0;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(vx::TimeLocaleId().c_str());
    std::unique_ptr<icu::DateFormat> fmt(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kMedium, locale));
    if (!fmt)
        return CString();
    // The time is already local, so the formatter runs on GMT; any other zone would shift it a
    // second time.
    fmt->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"Etc/GMT")));
    icu::UnicodeString out;
    fmt->format(ms, out);
    if (U_FAILURE(status))
        return CString();
    return CString(std::u16string(out.getBuffer(), size_t(out.length())).c_str());
}

// Must follow each replacement of the section's contents, or the members would still show the
// previous texts.
void CSummaryInfo::RefreshMirrors()
{
    m_title = PropertyText(2);
    m_subject = PropertyText(3);
    m_author = PropertyText(4);
    m_keywords = PropertyText(5);
    m_comments = PropertyText(6);
    m_template = PropertyText(7);
    m_lastAuthor = PropertyText(8);
    m_appName = PropertyText(18);
}

BOOL CSummaryInfo::ReadBytes(const std::vector<BYTE>& in)
{
    // The bytes are parsed into a temporary set first, because ReadFromStream would empty this
    // record even when it then fails.
    CPropertySet read;
    if (!read.ReadFromStream(in) || !read.GetSection(FMTID_SummaryInformation))
        return FALSE;
    // A stream without the summary section leaves the record as it was: every later
    // operation needs the section.
    ReadFromStream(in);
    // Reading has destroyed the section m_section pointed to, so it is fetched again before
    // RefreshMirrors uses it.
    m_section = GetSection(FMTID_SummaryInformation);
    RefreshMirrors();
    return TRUE;
}

BOOL CSummaryInfo::WriteToStorage(vx::CompoundStorage* root) const
{
    if (!root)
        return FALSE;
    std::vector<BYTE> bytes;
    // The bytes are complete before the stream is created, so a failure here leaves the storage
    // untouched.
    if (!WriteToStream(bytes))
        return FALSE;
    std::vector<uint8_t>* stream = root->CreateStream(kSummaryStreamName);
    if (!stream)
        return FALSE;
    *stream = std::move(bytes);
    return TRUE;
}

BOOL CSummaryInfo::ReadFromStorage(const vx::CompoundStorage* root)
{
    if (!root)
        return FALSE;
    const std::vector<uint8_t>* stream = root->OpenStream(kSummaryStreamName);
    // Without the stream the result is FALSE and the record stays as it was.
    return stream ? ReadBytes(*stream) : FALSE;
}
