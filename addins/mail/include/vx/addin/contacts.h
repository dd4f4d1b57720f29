// The mail add-in without its host: contacts as vCards, the 52 contact fields and their names,
// the design text expanded per contact, the settings, and the gathering that hands the
// address records over.
#pragma once
#include "vx/addin/handover.h"
#include "vx/addin/mailhost.h"
#include "vx/addin/strings.h"
#include "vx/addin/ui.h"
#include "vx/base/cstring.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vx::addin {

constexpr int kContactFieldCount = 52;
// Field numbers the gathering uses by name.
constexpr int kFieldTitle = 0;
constexpr int kFieldFullName = 1;
constexpr int kFieldCompanyName = 9;
constexpr int kFieldMailingPostalCode = 17;

// Strings of VxMailHookRes.
constexpr UINT kMailCaption = 2000;
constexpr UINT kMailNothingToSend = 3000;
constexpr UINT kMailNoText = 3001;
constexpr UINT kMailPathMissing = 3003;
constexpr UINT kMailStartFailed = 3004;
constexpr UINT kMailTextTooLong = 3005;
constexpr UINT kMailTooLong = 3006;
constexpr UINT kMailNotContact = 3007;
constexpr UINT kMailMenuCaption = 4003;
constexpr UINT kMailDefaultDesign = 4010;
constexpr UINT kMailFieldNames1 = 5000;
constexpr UINT kMailFieldNames2 = 5001;
constexpr UINT kMailFieldNames3 = 5002;
constexpr UINT kMailFieldOrder = 5010;
constexpr UINT kMailFaceBitmap = 1003;
// The action button's caption.
inline constexpr char16_t kMailButtonCaption[] = u"Quillon Vellix";

// One contact: the 52 fields of the mail client's contact item, as read from a vCard.
struct Contact {
    std::array<CString, kContactFieldCount> fields;
};

// The vCards of a text (BEGIN:VCARD ... END:VCARD, versions 2.1 to 4.0). A card without an
// end, or over maxBytes of text, is not read. An item that is no vCard is no contact.
std::vector<Contact> ParseVCards(const CString& text, std::size_t maxUnits = std::size_t(1) << 20);
std::optional<Contact> ParseVCard(const CString& card);

// ContactFieldTable: display name -> field number, from strings 5000-5002 (names joined by
// '|') and 5010 (the name position of each field).
class ContactFieldTable {
public:
    explicit ContactFieldTable(const StringSource& strings);
    // The names in list order (the setup dialog's).
    const std::vector<CString>& Names() const { return names_; }
    // -1 when the name is not in the table.
    int FieldOf(const CString& name) const;
    // The list position of a field; -1 when it has none.
    int PositionOf(int field) const;

private:
    std::vector<CString> names_;
    std::map<CString, int> fields_;
    std::vector<int> positions_;
};

// The field values of one contact, as GetContactField reads them through the cache.
class ContactFields {
public:
    ContactFields(const Contact& contact, const ContactFieldTable& table) : contact_(contact), table_(table) {}
    // GetContactField: the value of the field the tag names (its key up to ":"), empty for a
    // name not in the table.
    CString Get(const CString& tagName);

private:
    const Contact& contact_;
    const ContactFieldTable& table_;
    std::array<CString, kContactFieldCount> cache_;
};

// ExpandDesignLine and ExpandDesign (blank lines dropped when drop is set).
CString ExpandDesignLine(const CString& line, ContactFields& fields);
CString ExpandDesign(const CString& design, ContactFields& fields, bool drop);

// The settings under "...\VxDesigner\Outlook" that the setup dialog keeps.
struct ContactDesign {
    int codeIndex = -1;
    bool saveDesign = true;
    bool trim = true;
    CString design;
    CString codeName;

    // CSetupDlg::LoadSettings; the stored design of any length.
    static ContactDesign Load(const StringSource& strings, const ContactFieldTable& table);
    // CSetupDlg::SaveSettings: "SaveDesign" always, the rest only while it is set.
    bool Save() const;
    // "[" code-field name "]", or empty when the name is blank.
    CString CodeTag() const;
};

// "AddinDispOutlookDlg": the setup dialog opens for the first contact (missing counts as 1).
bool ShowContactDialog();

// The setup dialog (the host issue runs it): given the first contact, changes the design;
// false on cancel.
class ContactSetup {
public:
    virtual ~ContactSetup() = default;
    virtual bool Run(const Contact& first, const ContactFieldTable& table, ContactDesign& design) = 0;
};

// The button face from a BMP file of 1, 4 or 8 bits per pixel with a colour table; nullopt
// for any other or a damaged one.
std::optional<MailFace> MakeMailFace(const std::vector<std::uint8_t>& bmp);
// Bitmap 1003 of the resource library; nullopt when it is missing.
std::optional<MailFace> LoadMailFace(const LibraryStrings& resources);

// The mail add-in's click state: the busy flag and the hand-over.
class MailAddin {
public:
    MailAddin(AddinUi* ui, ContactSetup* setup, const StringSource* strings = nullptr);
    // OnMailButtonClick: ignored while a click is being handled; else the entry's selection
    // decides: contacts are gathered, a text is sent as one record. 1 unless nothing ran.
    int OnMailButtonClick(MailHost* host, int windowKind);
    // GatherContacts over the selected items (nullopt: an item that is no contact): one
    // record per contact; 1 unless a step failed. Shows 3007 for a run of items that are no
    // contacts, 3006 when the records would not fit, 3000 when nothing was gathered.
    int GatherContacts(const std::vector<std::optional<Contact>>& items);
    // The selected text as one record (its first line, the whole text): 3001 when there is
    // none, 3005 when it does not fit one hand-over. 1 when it was handed on.
    int SendSelectedText(const CString& text);
    // The prepared text of the last gathering (head and records; empty when nothing).
    const std::u16string& Prepared() const { return prepared_; }
    bool Busy() const { return busy_; }
    EditorLink& Link() { return link_; }
    const ContactFieldTable& Table() const { return table_; }

private:
    // Runs work unless a click is being handled (0 then); the flag is set meanwhile.
    int WhileBusy(const std::function<int()>& work);
    int Click(MailHost* host, int windowKind);
    // Each item is made when its turn comes (item(i), i < count), so a selection of many items
    // never holds a contact per item at once.
    using ItemSource = std::function<std::optional<Contact>(std::size_t)>;
    int Gather(std::size_t count, const ItemSource& item);
    int SendText(const CString& text);
    void Show(UINT id);
    AddinUi* ui_;
    ContactSetup* setup_;
    const StringSource* strings_;
    ContactFieldTable table_;
    bool busy_ = false;
    std::u16string prepared_;
    EditorLink link_;
};

} // namespace vx::addin
