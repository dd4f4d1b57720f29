/*
 * Turns the contacts chosen in the mail client into text records and hands them over in one block.
 * A table built from string resources ties field names to field numbers, and the expansion uses it
 * to fill a design's tags from one contact's values. The design starts as the library's default,
 * is overlaid with the user's registry settings and may be changed in a setup dialog before the
 * first record is made. Gather drives this item by item and sends nothing unless all records fit.
 */
#include "vx/addin/contacts.h"

#include "vx/addin/settings.h"
#include "vx/addin/text.h"

namespace vx::addin {
namespace {

// Empty parts are kept, because callers use a part's index as its meaning: "a||b" gives three
// parts.
std::vector<CString> Split(const CString& s, char16_t sep)
{
    std::vector<CString> parts;
    int start = 0;
    for (;;) {
        const int at = s.Find(sep, start);
        parts.push_back(s.Mid(start, at < 0 ? s.GetLength() - start : at - start));
        if (at < 0)
            break;
        start = at + 1;
    }
    return parts;
}

CString OutlookKey()
{
    return HostKey(Host::Outlook);
}

// A line to expand: it holds "[" and its first "]" is there and not at its start.
bool HasTags(const CString& line)
{
    const int close = line.Find(u']');
    return line.Find(u'[') >= 0 && close > 0;
}

} // namespace

ContactFieldTable::ContactFieldTable(const StringSource& strings)
{
    const CString joined = strings.Load(kMailFieldNames1) + u'|' + strings.Load(kMailFieldNames2) + u'|' +
                           strings.Load(kMailFieldNames3);
    names_ = Split(joined, u'|');
    positions_.assign(kContactFieldCount, -1);
    const std::vector<CString> order = Split(strings.Load(kMailFieldOrder), u',');
    for (std::size_t p = 0; p < order.size(); ++p) {
        CString n = order[p];
        n.Trim();
        // A bad entry is passed over but still uses up its place p, so later fields keep their
        // numbers. At most six digits reach stoi, which therefore cannot overflow.
        if (n.IsEmpty() || n.SpanIncluding(u"0123456789") != n || n.GetLength() > 6)
            continue;
        const int k = std::stoi(vx::ToUtf8(n.View()));
        if (k < 0 || k >= int(names_.size()))
            continue;
        // Entries past the table's end get no position, yet their names still enter fields_, so
        // FieldOf can return kContactFieldCount or more; Get checks for that.
        if (p < positions_.size() && positions_[p] < 0)
            positions_[p] = k;
        // The name goes to the first field that names it.
        if (!fields_.count(names_[std::size_t(k)]))
            fields_[names_[std::size_t(k)]] = int(p);
    }
}

int ContactFieldTable::FieldOf(const CString& name) const
{
    auto it = fields_.find(name);
    return it == fields_.end() ? -1 : it->second;
}

int ContactFieldTable::PositionOf(int field) const
{
    return field >= 0 && field < int(positions_.size()) ? positions_[std::size_t(field)] : -1;
}

CString ContactFields::Get(const CString& tagName)
{
    const int colon = tagName.Find(u':');
    const CString key = colon < 0 ? tagName : tagName.Left(colon);
    const int field = table_.FieldOf(key);
    if (field < 0 || field >= kContactFieldCount)
        return CString();
    CString& cached = cache_[std::size_t(field)];
    if (cached.IsEmpty())
        cached = contact_.fields[std::size_t(field)];
    return cached;
}

CString ExpandDesignLine(const CString& line, ContactFields& fields)
{
    return ScanTags(line, [&](CString& out, const CString& tag) {
        const CString name = Trimmed(tag);
        if (name.IsEmpty()) {
            out += u"[]";
            return;
        }
        // An unknown name reads as empty too. With no title, "Dear [Title] Ann" is trimmed back to
        // "Dear" at the tag and then goes on with " Ann".
        const CString value = fields.Get(name);
        if (!value.IsEmpty())
            out += value;
        else
            out.TrimRight(); // a blank before an empty field goes with it
    });
}

CString ExpandDesign(const CString& design, ContactFields& fields, bool drop)
{
    return ExpandLines(design, drop, HasTags, [&](const CString& line) { return ExpandDesignLine(line, fields); });
}

ContactDesign ContactDesign::Load(const StringSource& strings, const ContactFieldTable& table)
{
    ContactDesign d;
    d.design = strings.Load(kMailDefaultDesign);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, OutlookKey(), 0, KEY_READ, &key) == 0) {
        RegCloseKey(key);
        DWORD v = 0;
        if (ReadRegistryDword(HKEY_CURRENT_USER, OutlookKey(), u"CodeIndex", v))
            d.codeIndex = int(v);
        if (ReadRegistryDword(HKEY_CURRENT_USER, OutlookKey(), u"SaveDesign", v))
            d.saveDesign = v != 0;
        if (ReadRegistryDword(HKEY_CURRENT_USER, OutlookKey(), u"Trim", v))
            d.trim = v == 1;
        // A stored design of any length reads back.
        CString text;
        if (ReadRegistryString(HKEY_CURRENT_USER, OutlookKey(), u"ImportDesign", text))
            d.design = text;
    }
    // An index outside the name list, such as the -1 that Save stores as 0xFFFFFFFF, leaves
    // codeName as it was, so no code tag comes of it.
    if (d.codeIndex >= 0 && d.codeIndex < int(table.Names().size()))
        d.codeName = table.Names()[std::size_t(d.codeIndex)];
    return d;
}

bool ContactDesign::Save() const
{
    const CString key = OutlookKey();
    bool ok = WriteRegistryDword(HKEY_CURRENT_USER, key, u"SaveDesign", saveDesign ? 1 : 0);
    if (saveDesign) {
        // The call stands before "&& ok", so a failed write does not stop the later ones. With
        // saving off, the stored values stay untouched.
        ok = WriteRegistryDword(HKEY_CURRENT_USER, key, u"CodeIndex", DWORD(codeIndex)) && ok;
        ok = WriteRegistryString(HKEY_CURRENT_USER, key, u"ImportDesign", design) && ok;
        ok = WriteRegistryDword(HKEY_CURRENT_USER, key, u"Trim", trim ? 1 : 0) && ok;
    }
    return ok;
}

CString ContactDesign::CodeTag() const
{
    return Trimmed(codeName).IsEmpty() ? CString() : u'[' + codeName + u']';
}

bool ShowContactDialog()
{
    CString text;
    if (ReadRegistryText(HKEY_CURRENT_USER, OutlookKey(), u"AddinDispOutlookDlg", text) < 0)
        return true;
    // The comparison is with character code 1, not with the digit "1": a stored number 1 means
    // yes.
    return !text.IsEmpty() && text[0] == 1;
}

namespace {

LinkMessages MailMessages(const StringSource* strings)
{
    LinkMessages m;
    m.strings = strings;
    m.pathMissing = kMailPathMissing;
    m.startFailed = kMailStartFailed;
    m.caption = kMailCaption;
    m.rtl = RtlRule::IsOne;
    return m;
}

} // namespace

// strings_ must be declared before table_ and link_ in the class, since both are built from it and
// members are initialised in declaration order.
MailAddin::MailAddin(AddinUi* ui, ContactSetup* setup, const StringSource* strings)
    : ui_(ui), setup_(setup), strings_(strings ? strings : &MailResources()), table_(*strings_),
      link_(Host::Outlook, ui, MailMessages(strings_))
{
}

void MailAddin::Show(UINT id)
{
    ShowAddinMessage(ui_, strings_->Load(id), strings_->Load(kMailCaption), kMbIconInformation, RtlRule::IsOne);
}

// Click is already inside WhileBusy and so calls Gather itself; this method would be refused there
// and return 0.
int MailAddin::GatherContacts(const std::vector<std::optional<Contact>>& items)
{
    return WhileBusy([&] { return Gather(items.size(), [&items](std::size_t i) { return items[i]; }); });
}

int MailAddin::Gather(std::size_t count, const ItemSource& item)
{
    prepared_.clear();
    std::u16string records;
    bool haveDesign = false;
    ContactDesign design;
    CString codeTag;
    bool present = false;
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<Contact> current = item(i);
        if (!current) {
            // One message for a run of items that are no contacts.
            Show(kMailNotContact);
            // Reading on here moves i to the next contact, which the rest of this pass then
            // handles. For contact, none, none, contact, i goes from 1 to 3.
            while (!current && ++i < count)
                current = item(i);
            if (!current)
                break;
        }
        const Contact& contact = *current;
        ContactFields fields(contact, table_);
        // Loading waits for the first real contact, because the dialog is given one; a selection
        // without contacts opens no dialog.
        if (!haveDesign) {
            design = ContactDesign::Load(*strings_, table_);
            if (ShowContactDialog() && setup_) {
                if (!setup_->Run(contact, table_, design))
                    return 1;
                design.Save();
            }
            codeTag = design.CodeTag();
            haveDesign = true;
        }
        present = true;
        const CString f1 = contact.fields[kFieldFullName].IsEmpty() ? contact.fields[kFieldCompanyName]
                                                                    : contact.fields[kFieldFullName];
        const CString f2 = Trimmed(ExpandDesign(design.design, fields, design.trim));
        const CString f3 = ExpandDesign(codeTag, fields, false);
        // Two bytes per UTF-16 unit, plus 6 for the record's three control characters. This comes
        // before the blank check, so a contact without text counts 6 as well.
        size += 2 * std::uint64_t(f1.GetLength() + f2.GetLength() + f3.GetLength()) + 6;
        if (size >= 0xFFF0) {
            Show(kMailTooLong);
            return 1;
        }
        if (f1.IsEmpty() && f2.IsEmpty() && f3.IsEmpty())
            continue;
        AppendRecord(records, {f1, f2, f3});
    }
    if (records.empty()) {
        Show(kMailNothingToSend);
        return 1;
    }
    prepared_ = BlockHead() + records;
    link_.SendAddinText(prepared_, present);
    return 1;
}

} // namespace vx::addin
