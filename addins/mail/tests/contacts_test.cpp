// Contacts from vCards, designs, the mail add-in's settings and its gathering.
#include "vx/addin/contacts.h"
#include "vx/addintest/stubenv.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace vx::addin;
using vx::addintest::RecordingUi;
using vx::addintest::StubEnv;

namespace {

// The lines cover an escaped comma, a fold inside the work address (the blank before the break
// stays and the one after it goes, giving "2 Work Ave"), a preferred e-mail that is not the first,
// and four e-mails for three fields. VERSION and NOTE fill no field.
const char16_t* const kCard =
    u"BEGIN:VCARD\r\n"
    u"VERSION:4.0\r\n"
    u"FN:Ann Smith\r\n"
    u"N:Smith;Ann;Mary;Dr.;PhD\r\n"
    u"ORG:Acme\\, Ltd.;Sales\r\n"
    u"TITLE:Buyer\r\n"
    u"ADR;TYPE=home:;;1 Home St;Springfield;IL;62704;USA\r\n"
    u"ADR;TYPE=work;PREF=1:;Suite 5;2 Work \r\n Ave;Chicago;IL;60601;USA\r\n"
    u"TEL;TYPE=home:111\r\n"
    u"TEL;TYPE=work,fax:222\r\n"
    u"TEL;TYPE=cell:tel:333\r\n"
    u"TEL:444\r\n"
    u"EMAIL:first@example.com\r\n"
    u"EMAIL;PREF=1:pref@example.com\r\n"
    u"EMAIL:third@example.com\r\n"
    u"EMAIL:fourth@example.com\r\n"
    u"URL:https://example.com\r\n"
    u"NOTE:line one\\nline two\r\n"
    u"END:VCARD\r\n";

Contact Person(const char16_t* fullName, const char16_t* company, const char16_t* city)
{
    // Field 15 is the mailing city. The other fields stay empty, which the cases with blank lines
    // and missing names rely on.
    Contact c;
    c.fields[kFieldFullName] = fullName;
    c.fields[kFieldCompanyName] = company;
    c.fields[15] = city;
    return c;
}

std::u16string Rec(const char16_t* f1, const char16_t* f2, const char16_t* f3)
{
    // One record as the add-in sends it: character 2 opens it and character 1 stands between its
    // three parts.
    return std::u16string(u"\x0002") + f1 + u"\x0001" + f2 + u"\x0001" + f3;
}

// Names of the shipped field table.
CString NameOf(int field)
{
    // at() throws when the field has no position (-1 becomes a huge index), so the test fails
    // instead of reading outside the list.
    const ContactFieldTable table(MailResources());
    return table.Names().at(std::size_t(table.PositionOf(field)));
}

} // namespace

TEST(VCards, ACardFillsTheContactFieldsByTheirKinds)
{
    const auto cards = ParseVCards(kCard);
    ASSERT_EQ(cards.size(), 1u);
    const Contact& c = cards[0];
    // Fields that must stay empty are listed too: the work fax goes to 34 and not to 33, and 35
    // stays blank because both addresses have a type. The e-mails come out with the preferred one
    // first.
    const std::pair<int, const char16_t*> expected[] = {
        {0, u"Dr."}, {1, u"Ann Smith"}, {2, u"Ann"}, {3, u""}, {4, u"Mary"}, {5, u"Smith"}, {6, u""},
        {7, u"PhD"}, {8, u"Buyer"}, {9, u"Acme, Ltd."}, {11, u"Sales"}, {12, u""},
        // The preferred address is the mailing address.
        {13, u"Suite 5\r\n2 Work Ave\r\n60601 Chicago IL\r\nUSA"}, {14, u"Suite 5\r\n2 Work Ave"}, {15, u"Chicago"},
        {16, u"IL"}, {17, u"60601"}, {18, u"USA"},
        {19, u"1 Home St\r\n62704 Springfield IL\r\nUSA"}, {20, u"1 Home St"}, {21, u"Springfield"},
        {23, u"62704"}, {25, u"111"}, {26, u""}, {28, u"Suite 5\r\n2 Work Ave"}, {31, u"60601"}, {33, u""},
        {34, u"222"}, {35, u""}, {41, u"444"}, {43, u"pref@example.com"}, {44, u"first@example.com"},
        {45, u"third@example.com"}, {46, u"https://example.com"}, {47, u"333"}, {48, u""}, {51, u""},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(c.fields[std::size_t(field)], CString(value)) << field;
}

TEST(VCards, BrokenOrHugeCardsGiveNoContact)
{
    EXPECT_TRUE(ParseVCards(u"BEGIN:VCARD\r\nFN:Ann\r\n").empty());
    EXPECT_TRUE(ParseVCards(u"FN:Ann\r\nEND:VCARD\r\n").empty());
    EXPECT_TRUE(ParseVCards(u"").empty());
    EXPECT_FALSE(ParseVCard(u"not a card").has_value());
    // Lines without a colon, stray parameters and controls are taken in stride.
    const auto odd = ParseVCards(u"BEGIN:VCARD\r\ngarbage\r\n;;;\r\nFN;X=\"a:b\":A\x0001n\x0002n\r\nEND:VCARD");
    // The two lines without a colon are dropped, the colon inside quotes does not end the
    // parameters, and the controls 1 and 2 vanish from "Ann". No line break follows END, so the
    // end of the text closes that line.
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].fields[kFieldFullName], CString(u"Ann"));
    // Over 2000 characters against a limit of 1000: the text is refused before a card is looked
    // for, though the card itself is well formed.
    const CString huge = u"BEGIN:VCARD\r\nFN:" + CString(std::u16string(2000, u'x')) + u"\r\nEND:VCARD";
    EXPECT_TRUE(ParseVCards(huge, 1000).empty());
    // Two cards, one of version 2.1 with quoted-printable text.
    const auto two = ParseVCards(CString(kCard) + u"BEGIN:VCARD\r\nVERSION:2.1\r\nFN;ENCODING=QUOTED-PRINTABLE:B=C3=A9la=\r\n Kov=C3=A1cs\r\n"
                                                  u"TEL;HOME;FAX:555\r\nEND:VCARD\r\n");
    ASSERT_EQ(two.size(), 2u);
    // The soft break joins "B=C3=A9la" and " Kov=C3=A1cs" with the blank kept, unlike a fold.
    EXPECT_EQ(two[1].fields[kFieldFullName], CString(u"Béla Kovács"));
    EXPECT_EQ(two[1].fields[26], CString(u"555"));
}

TEST(VCards, ACardOfAQuarterMillionFoldedLinesReadsInLinearTime)
{
    // A folded name and a quoted-printable one of soft breaks: each line joins the one before.
    // A reader that searches the whole logical line at every join needs minutes for these.
    constexpr int kLines = 250000;
    struct Case {
        const char* what;
        const char16_t* head;
        const char16_t* piece;
        const char16_t* name;
    };
    // Each piece ends so that the next one continues the same logical line: the first with a break
    // and a blank, the second with "=" before the break. The final "z" joins as well, so the
    // folded name is 2 x 250000 + 1 characters long.
    const Case cases[] = {
        {"folded", u"FN:", u"ab\r\n ", u"ab"},
        {"soft breaks", u"FN;ENCODING=QUOTED-PRINTABLE:", u"=C3=A9=\r\n", u"\u00e9"},
    };
    for (const Case& c : cases) {
        std::u16string card = u"BEGIN:VCARD\r\nVERSION:2.1\r\n";
        card += c.head;
        std::u16string expected;
        for (int i = 0; i < kLines; ++i) {
            card += c.piece;
            expected += c.name;
        }
        card += u"z\r\nEND:VCARD\r\n";
        expected += u"z";
        const auto start = std::chrono::steady_clock::now();
        const auto cards = ParseVCards(CString(card), card.size());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(cards.size(), 1u) << c.what;
        EXPECT_EQ(cards[0].fields[kFieldFullName], CString(expected)) << c.what;
        // A coarse bound that tells linear from quadratic growth; the time covers ParseVCards
        // alone.
        EXPECT_LT(seconds, 10.0) << c.what;
    }
}

TEST(ContactFields, TheShippedTableNamesEveryFieldOnce)
{
    StubEnv env;
    const ContactFieldTable table(MailResources());
    ASSERT_EQ(table.Names().size(), std::size_t(kContactFieldCount));
    for (int f = 0; f < kContactFieldCount; ++f) {
        // From field to position to name and back: a name used twice would lead back to the lower
        // field.
        const CString name = table.Names().at(std::size_t(table.PositionOf(f)));
        EXPECT_EQ(table.FieldOf(name), f) << f;
        // These characters would break a tag or the list: brackets delimit tags, Get cuts at a
        // colon and the table splits at "|".
        EXPECT_LT(name.FindOneOf(u"[]:|"), 0) << f;
    }
    // The order list maps positions to fields, and a name the list never names is no field.
    const OverrideStrings shuffled(nullptr, {{5000, u"Zip|City|Unused"}, {5001, u""}, {5002, u"Name"},
                                             {5010, u"4,1,0,1"}});
    // The joined names are "Zip|City|Unused||Name", so the empty second string takes index 3 and
    // "Name" has index 4. The order "4,1,0,1" makes field 0 Name, field 1 City, field 2 Zip and
    // field 3 City again.
    const ContactFieldTable other(shuffled);
    EXPECT_EQ(other.FieldOf(u"Name"), 0);
    EXPECT_EQ(other.FieldOf(u"City"), 1);
    EXPECT_EQ(other.FieldOf(u"Zip"), 2);
    EXPECT_EQ(other.FieldOf(u"Unused"), -1);
    EXPECT_EQ(other.PositionOf(3), 1);
}

TEST(ContactDesigns, DesignsExpandByTheirRules)
{
    StubEnv env;
    const ContactFieldTable table(MailResources());
    const CString company = u"[" + NameOf(kFieldCompanyName) + u"]";
    const CString city = u"[" + NameOf(15) + u"]";
    const CString title = u"[" + NameOf(kFieldTitle) + u"]";
    // Company and title are empty here and the city is Rome, so the cases can show what a filled
    // or a blank tag does to its line.
    const Contact noCompany = Person(u"Ann", u"", u"Rome");
    struct Case {
        CString design;
        bool drop;
        CString expected;
    };
    // With drop on, a line whose tag comes out empty disappears; in the third case the break
    // before it stays. A bracket that is never closed, or a "]" at the start of the line, leaves
    // the line as it is.
    const Case cases[] = {
        {company + u"\r\n" + city, true, u"Rome"},
        {company + u"\r\n" + city, false, u"\r\nRome"},
        {city + u"\r\n" + company, true, u"Rome\r\n"},
        {u"Dear " + title + u" Ann", false, u"Dear Ann"},
        {u"[] stays", false, u"[] stays"},
        {u"[ ]", false, u"[]"},
        {u"open [" + NameOf(15), false, u"open [Postázási cím – város"},
        {u"a ] b", false, u"a ] b"},
        {u"x " + city.Left(city.GetLength() - 1) + u": any text]", false, u"x Rome"},
        {u"[  " + NameOf(15) + u"  ]", false, u"Rome"},
        {u"[No such field]!", false, u"!"},
        {u"]" + city, false, u"]" + city},
        {u"", true, u""},
    };
    for (const Case& c : cases) {
        ContactFields fields(noCompany, table);
        EXPECT_EQ(ExpandDesign(c.design, fields, c.drop), c.expected) << vx::ToUtf8(c.design.View());
    }
}

TEST(ContactDesigns, SettingsKeepADesignOfAnyLengthAndOnlyWhileSavingIsOn)
{
    StubEnv env;
    const ContactFieldTable table(MailResources());
    // Nothing stored: the defaults and the library's design.
    ContactDesign d = ContactDesign::Load(MailResources(), table);
    EXPECT_EQ(d.codeIndex, -1);
    EXPECT_TRUE(d.saveDesign);
    EXPECT_TRUE(d.trim);
    EXPECT_EQ(d.design, MailResources().Load(kMailDefaultDesign));
    EXPECT_TRUE(d.CodeTag().IsEmpty());
    EXPECT_TRUE(ShowContactDialog());

    d.design = CString(std::u16string(3000, u'd'));
    // codeIndex counts positions in the name list, not field numbers.
    d.codeIndex = table.PositionOf(kFieldMailingPostalCode);
    d.codeName = table.Names().at(std::size_t(d.codeIndex));
    d.trim = false;
    ASSERT_TRUE(d.Save());
    ContactDesign back = ContactDesign::Load(MailResources(), table);
    EXPECT_EQ(back.design.GetLength(), 3000);
    EXPECT_FALSE(back.trim);
    // Save writes the index but not the name, so Load must have found the name again through the
    // table.
    EXPECT_EQ(back.CodeTag(), u"[" + NameOf(kFieldMailingPostalCode) + u"]");

    // Saving off: the flag is stored, the design stays as it was.
    back.saveDesign = false;
    // This text must not reach the registry: with saveDesign off, Save writes just the flag and
    // still succeeds.
    back.design = u"new";
    ASSERT_TRUE(back.Save());
    const ContactDesign again = ContactDesign::Load(MailResources(), table);
    EXPECT_FALSE(again.saveDesign);
    EXPECT_EQ(again.design.GetLength(), 3000);

    WriteRegistryDword(HKEY_CURRENT_USER, HostKey(Host::Outlook), u"AddinDispOutlookDlg", 0);
    EXPECT_FALSE(ShowContactDialog());
    WriteRegistryDword(HKEY_CURRENT_USER, HostKey(Host::Outlook), u"AddinDispOutlookDlg", 1);
    EXPECT_TRUE(ShowContactDialog());
}

TEST(MailGathering, ContactsBecomeRecordsAndOtherItemsAreSkippedWithOneMessage)
{
    StubEnv env;
    const ContactFieldTable table(MailResources());
    WriteRegistryDword(HKEY_CURRENT_USER, HostKey(Host::Outlook), u"AddinDispOutlookDlg", 0);
    ContactDesign design = ContactDesign::Load(MailResources(), table);
    design.design = u"[" + NameOf(kFieldCompanyName) + u"]\r\n[" + NameOf(15) + u"]";
    design.trim = true;
    ASSERT_TRUE(design.Save());
    RecordingUi ui;
    MailAddin mail(&ui, nullptr);
    const Contact a = Person(u"Ann", u"", u"Rome");
    const Contact b = Person(u"", u"Acme", u"Oslo");
    mail.GatherContacts({a, std::nullopt, std::nullopt, b});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, MailResources().Load(kMailNotContact));
    EXPECT_EQ(ui.shown[0].caption, MailResources().Load(kMailCaption));
    // Ann has no company, so that line is dropped and "Rome" is left. The second contact has no
    // full name, so the company stands in as the first part and comes again from the design. No
    // code is chosen, hence the empty third part.
    const std::u16string expected = BlockHead() + Rec(u"Ann", u"Rome", u"") + Rec(u"Acme", u"Acme\r\nOslo", u"");
    EXPECT_EQ(mail.Prepared(), expected);
    const auto lines = env.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].hex, vx::addintest::Utf16Hex(expected));
    EXPECT_TRUE(mail.Link().LastHandedOver());
}

TEST(MailGathering, NothingIsSentWhenNoContactGivesTextOrTheRecordsDoNotFit)
{
    StubEnv env;
    WriteRegistryDword(HKEY_CURRENT_USER, HostKey(Host::Outlook), u"AddinDispOutlookDlg", 0);
    struct Case {
        const char* what;
        std::vector<std::optional<Contact>> items;
        std::vector<UINT> messages;
    };
    std::vector<std::optional<Contact>> many;
    // Each contact adds 2 x (4094 + 4094 + 0) + 6 bytes with a design of the full name's tag;
    // the fourth reaches 0xFFF0, and the ones before it are not sent either.
    const Contact big = Person(std::u16string(4094, u'n').c_str(), u"", u"");
    // The running size is 16382, 32764, 49146 and then 65528, which is past the limit of 65520, so
    // the last four contacts are never read.
    for (int i = 0; i < 8; ++i)
        many.emplace_back(big);
    // A contact without text is still a contact, so it brings no kMailNotContact message but ends
    // in kMailNothingToSend all the same.
    const Case cases[] = {
        {"only lists", {std::nullopt, std::nullopt}, {kMailNotContact, kMailNothingToSend}},
        {"no items", {}, {kMailNothingToSend}},
        {"empty contacts", {Person(u"", u"", u"")}, {kMailNothingToSend}},
        {"too long", many, {kMailTooLong}},
    };
    for (const Case& c : cases) {
        const ContactFieldTable table(MailResources());
        ContactDesign design = ContactDesign::Load(MailResources(), table);
        design.design = u"[" + NameOf(kFieldFullName) + u"]";
        ASSERT_TRUE(design.Save());
        RecordingUi ui;
        MailAddin mail(&ui, nullptr);
        mail.GatherContacts(c.items);
        std::vector<UINT> shown;
        for (const auto& s : ui.shown)
            for (UINT id : {kMailNotContact, kMailNothingToSend, kMailTooLong})
                if (s.text == MailResources().Load(id))
                    shown.push_back(id);
        EXPECT_EQ(shown, c.messages) << c.what;
        EXPECT_TRUE(env.Lines().empty()) << c.what;
        // The busy flag must be released on the early returns too, or later clicks would be
        // ignored.
        EXPECT_FALSE(mail.Busy());
    }
}

namespace {

class CancellingSetup : public ContactSetup {
public:
    bool Run(const Contact& first, const ContactFieldTable&, ContactDesign& design) override
    {
        ++runs;
        seen = first.fields[kFieldFullName];
        // The design is changed before the answer, so a cancel has something to lose: Gather
        // returns before Save and the change is dropped.
        design.design = u"chosen";
        return answer;
    }
    bool answer = false;
    int runs = 0;
    CString seen;
};

} // namespace

TEST(MailGathering, TheSetupDialogRunsForTheFirstContactAndCancelSendsNothing)
{
    StubEnv env;
    CancellingSetup setup;
    RecordingUi ui;
    MailAddin mail(&ui, &setup);
    // No "AddinDispOutlookDlg": the dialog opens.
    mail.GatherContacts({std::nullopt, Person(u"Ann", u"", u""), Person(u"Bob", u"", u"")});
    // The dialog skips the item that is no contact and opens for Ann. Bob is never reached, since
    // the cancel ends the gathering.
    EXPECT_EQ(setup.runs, 1);
    EXPECT_EQ(setup.seen, CString(u"Ann"));
    EXPECT_TRUE(env.Lines().empty());
    // OK stores the design and the records use it.
    setup.answer = true;
    mail.GatherContacts({Person(u"Ann", u"", u"")});
    EXPECT_EQ(mail.Prepared(), BlockHead() + Rec(u"Ann", u"chosen", u""));
    const ContactFieldTable table(MailResources());
    EXPECT_EQ(ContactDesign::Load(MailResources(), table).design, CString(u"chosen"));
}

namespace {

// A mail client whose entry shows what the test gives.
class FakeMailHost : public MailHost {
public:
    bool ReadName(CString& name) override
    {
        name = u"Thunderbird";
        return true;
    }
    AddinUi* Ui() override { return &ui; }
    ContactSetup* Setup() override { return setup; }
    bool AddEntries(const CString&, const CString&, const MailFace&, MailClickSink*) override { return true; }
    bool CurrentSelection(MailSelection& out) override
    {
        if (!selection)
            return false;
        out = *selection;
        return true;
    }
    RecordingUi ui;
    ContactSetup* setup = nullptr;
    std::optional<MailSelection> selection;
};

// A dialog during which the user clicks again.
class ClickingSetup : public ContactSetup {
public:
    bool Run(const Contact&, const ContactFieldTable&, ContactDesign&) override
    {
        // Run is called while the outer click still holds the busy flag, so this second one must
        // come back with 0.
        inner = mail->OnMailButtonClick(host, 1);
        return true;
    }
    MailAddin* mail = nullptr;
    MailHost* host = nullptr;
    // Starts at -1 so that a 0 proves the inner click was really made.
    int inner = -1;
};

} // namespace

TEST(MailClick, TheEntrysSelectionPicksTheModeAndASecondClickWaits)
{
    StubEnv env;
    FakeMailHost host;
    ClickingSetup setup;
    host.setup = &setup;
    MailAddin mail(host.Ui(), &setup);
    setup.mail = &mail;
    setup.host = &host;
    // One card and one item that is no contact, so a single click both sends a record and shows a
    // message.
    host.selection = MailSelection{true, {}, true, {CString(u"BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD"), std::nullopt}};
    EXPECT_EQ(mail.OnMailButtonClick(&host, 1), 1);
    // The click made during the dialog was ignored without a message.
    EXPECT_EQ(setup.inner, 0);
    ASSERT_EQ(host.ui.shown.size(), 1u);
    EXPECT_EQ(host.ui.shown[0].text, MailResources().Load(kMailNotContact));
    EXPECT_FALSE(mail.Busy());
    ASSERT_EQ(env.Lines().size(), 1u);

    // Text mode: the text goes as it is read, a part of it never.
    host.ui.shown.clear();
    // The text would fit, yet complete is false, so it is refused as too long.
    host.selection = MailSelection{false, u"Ann\rRome", false, {}};
    EXPECT_EQ(mail.OnMailButtonClick(&host, 1), 0);
    host.selection->complete = true;
    EXPECT_EQ(mail.OnMailButtonClick(&host, 1), 1);
    // The lone CR becomes CR LF, and the first line is sent ahead of the whole text. The literal
    // is cut after \x0002 because the "A" of "Ann" is a hex digit and would join the escape.
    EXPECT_EQ(mail.Prepared(), BlockHead() + u"\x0002" u"Ann" u"\x0001" u"Ann\r\nRome");
    host.selection.reset();
    EXPECT_EQ(mail.OnMailButtonClick(&host, 1), 0);
    std::vector<CString> texts;
    for (const auto& s : host.ui.shown)
        texts.push_back(s.text);
    // Three clicks give two messages: the one that sent the text shows none.
    EXPECT_EQ(texts, (std::vector<CString>{MailResources().Load(kMailTextTooLong), MailResources().Load(kMailNoText)}));
    EXPECT_EQ(env.Lines().size(), 2u);
}

TEST(MailFaces, TheFaceIsTheBitmapWithItsLightGreyTransparent)
{
    StubEnv env;
    const std::optional<MailFace> face = LoadMailFace(MailResources());
    ASSERT_TRUE(face);
    ASSERT_EQ(face->width, 16);
    ASSERT_EQ(face->height, 16);
    // Top left is background; the label's top edge (row 3, column 2) is black and opaque.
    EXPECT_EQ(face->rgba[3], 0);
    const std::size_t edge = (3 * 16 + 2) * 4;
    EXPECT_EQ(std::vector<std::uint8_t>(face->rgba.begin() + edge, face->rgba.begin() + edge + 4),
              (std::vector<std::uint8_t>{0, 0, 0, 0xFF}));

    // A 2 x 2 picture of 1 bit per pixel, from the top, and damaged ones.
    auto bmp = [](std::int32_t height, unsigned bits, std::uint32_t colours, std::size_t cut) {
        // 14 bytes of file header, 40 of bitmap header, two palette entries of 4 and two rows of
        // 4, as rows are padded to 32 bits: 70 bytes in all, with the pixels from 62.
        std::vector<std::uint8_t> b(14 + 40 + 8 + 8, 0);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
        };
        b[0] = 'B';
        b[1] = 'M';
        put32(10, 14 + 40 + 8);
        put32(14, 40);
        put32(18, 2);
        put32(22, std::uint32_t(height));
        b[26] = 1;
        b[28] = std::uint8_t(bits);
        put32(46, colours);
        put32(54, 0x00C0C0C0); // light grey
        put32(58, 0x000000FF); // blue (B G R order: 0xFF first)
        b[62] = 0x40;          // row 0: pixel 0 grey, pixel 1 blue
        b[66] = 0x80;          // row 1: pixel 0 blue, pixel 1 grey
        b.resize(b.size() - cut);
        return b;
    };
    const auto two = MakeMailFace(bmp(-2, 1, 2, 0));
    ASSERT_TRUE(two);
    // The grey pixels keep their colour and lose only their alpha.
    EXPECT_EQ(two->rgba, (std::vector<std::uint8_t>{0xC0, 0xC0, 0xC0, 0, 0, 0, 0xFF, 0xFF,
                                                     0, 0, 0xFF, 0xFF, 0xC0, 0xC0, 0xC0, 0}));
    // Refused in turn: pixel data one byte short, 24 bits per pixel (no palette), three colours
    // where one bit allows two, a height over 256, and a file shorter than its headers.
    EXPECT_FALSE(MakeMailFace(bmp(-2, 1, 2, 1)));
    EXPECT_FALSE(MakeMailFace(bmp(-2, 24, 0, 0)));
    EXPECT_FALSE(MakeMailFace(bmp(-2, 1, 3, 0)));
    EXPECT_FALSE(MakeMailFace(bmp(-100000, 1, 2, 0)));
    EXPECT_FALSE(MakeMailFace({}));
}
