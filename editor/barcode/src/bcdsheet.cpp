/*
 * Runs the barcode property sheet: it links the pages to the sheet and the object, decides when OK
 * is enabled, and keeps the settings page in step with the protocol. BindPages has to come before
 * the dialog opens, since OnInitDialog already picks the settings page from the bound ones.
 * ToggleSettingsPage decides whether there is such a page and ReplaceSettingsPage which one it is;
 * both rely on ownPageCount, the number of leading pages that belong to the sheet. ComputeOkState
 * reads the pages' current entries before the object's stored values.
 */
#include "vx/barcode/bcdsheet.h"

#include "vx/barcode/bcd2dpages.h"
#include "vx/barcode/bcdinputdlg.h"
#include "vx/barcode/bcdmaxipages.h"
#include "vx/barcode/bcdobj.h"
#include "vx/barcode/bcdpages.h"
#include "vx/bcenc/linearencoder.h"

#include <iterator>

IMPLEMENT_DYNAMIC(CBcdSheet, CVxObjProperty)

BEGIN_MESSAGE_MAP(CBcdSheet, CVxObjProperty)
    ON_MESSAGE(WM_BCD_PLUGIN_CHANGED, OnPluginChanged)
    ON_MESSAGE(WM_BCD_PLUGIN_SYNC, OnPluginSync)
END_MESSAGE_MAP()

namespace {

// The order of the protocol list.
constexpr CBcdSheet::ProtocolRow kProtocolRows[] = {
    {0, 15702},  {7, 15709},  {8, 15710},    {1, 15703},   {6, 15708},   {2, 15704},  {3, 15705},
    {4, 15706},  {5, 15707},  {11, 15713},   {12, 15714},  {9, 15711},   {269, 15715}, {10, 15712},
    {18, 15720}, {782, 15716}, {783, 15717}, {785, 15718}, {784, 15719}, {787, 15721},
};

} // namespace

CBcdSheet::CBcdSheet(LPCTSTR caption, CWnd* parent, UINT firstPage) : CVxObjProperty(caption, parent, firstPage) {}

CBcdSheet::~CBcdSheet() = default;

const CBcdSheet::ProtocolRow* CBcdSheet::ProtocolRows(int& count)
{
    count = int(std::size(kProtocolRows));
    return kProtocolRows;
}

// Returns -1 for a code without a row, so the result must be tested before it is used as a string
// id.
int CBcdSheet::GetProtocolNameId(int protocol)
{
    for (const ProtocolRow& row : kProtocolRows)
        if (row.code == protocol)
            return row.nameId;
    return -1;
}

void CBcdSheet::BindPages(CBcdObj* obj, const CBcdPages& pages)
{
    barcode = obj;
    qrPage = pages.qr;
    dataMatrixPage = pages.dataMatrix;
    pdf417Page = pages.pdf417;
    protocolPage = pages.protocol;
    setupPage = pages.setup;
    inputPage = pages.input;
    rssPage = pages.rss;
    maxiCodePage = pages.maxiCode;
    if (protocolPage)
        protocolPage->sheet = this;
    if (setupPage)
        setupPage->sheet = this;
    if (inputPage)
        inputPage->sheet = this;
    // These pages are held by their base class, so the cast finds the real type; a null page or
    // one of another class simply gets no link.
    if (auto* qr = dynamic_cast<CBcdQrcodeDlg*>(qrPage))
        qr->sheet = this;
    if (auto* dm = dynamic_cast<CBcdDataMatrixDlg*>(dataMatrixPage))
        dm->sheet = this;
    if (auto* pdf = dynamic_cast<CBcdPdf417Dlg*>(pdf417Page))
        pdf->sheet = this;
    if (auto* rss = dynamic_cast<CBcdRssDlg*>(rssPage))
        rss->sheet = this;
    if (auto* maxi = dynamic_cast<CBcdMaxiDlg*>(maxiCodePage))
        maxi->sheet = this;
}

void CBcdSheet::UpdateDataLock()
{
    dataLocked = barcode && (barcode->m_mergeField || (barcode->m_linkStatus & VX_LINK_CHILD)) ? 1 : 0;
}

BOOL CBcdSheet::CheckDataLength(int protocol, int length, int extra) const
{
    // The extra value is the DataBar kind and is passed as 0 for other protocols, whatever the
    // caller gives.
    return CBcdObj::CheckDataLength(protocol, length, protocol == BCD_RSS ? extra : 0) ? TRUE : FALSE;
}

int CBcdSheet::CommittedProtocol() const
{
    if (protocolPage)
        return protocolPage->protocol;
    return barcode ? barcode->m_protocol : 0;
}

// The order of the tests matters: a plug-in entry refuses even linked data, and merged or linked
// data is accepted before the text is looked at, so an empty input does not block it. After that,
// length is counted as it will be encoded, not as typed.
int CBcdSheet::ComputeOkState(int check) const
{
    // The input plug-in never holds on this platform, so no plug-in entry can be committed.
    if (protocolPage && protocolPage->pluginIndex >= 0)
        return 0;
    if (barcode && (barcode->m_mergeField || (barcode->m_linkStatus & VX_LINK_CHILD)))
        return 1;
    if (check == 0)
        return 0;
    const int protocol = CommittedProtocol();
    CString text = inputPage ? inputPage->CurrentText() : CString();
    // Codes with this bit, such as 782 to 787, have no length check here; text that is not empty
    // is enough.
    if (protocol & 0x200)
        return text.IsEmpty() ? 0 : 1;
    if (protocol == BCD_EAN128 && setupPage && setupPage->removeParentheses) {
        text.Remove(u'(');
        text.Remove(u')');
    }
    int length = text.GetLength();
    // Each span has an opening and a closing marker, counted as equally long: 10 characters with
    // one span and a marker of 2 leave 10 - 2 * 1 * 2 = 6.
    if (inputPage)
        length -= 2 * inputPage->spanCount * inputPage->spanOpenMarker.GetLength();
    // The chosen start and stop characters are not part of the typed text but do take up length.
    if (protocol == BCD_CODABAR && inputPage && inputPage->startStop >= 1 && inputPage->startStop <= 4)
        length += 2;
    if (length <= 0)
        return 0;
    if (protocol == BCD_RSS) {
        // The DataBar page's choices as typed; the object's without the page.
        const RssSettings stored = barcode ? barcode->m_rss : RssSettings{};
        const auto* page = dynamic_cast<const CBcdRssDlg*>(rssPage);
        if (inputPage && inputPage->add01)
            length += 2;
        if (page ? page->CurrentLengthAuto() : stored.lengthAuto)
            return CheckDataLength(BCD_RSS, length, page ? page->CurrentKind() : stored.model) ? 1 : 0;
        return length == (page ? page->CurrentCount() : stored.length) ? 1 : 0;
    }
    if (!setupPage)
        return CheckDataLength(protocol, length, 0) ? 1 : 0;
    if (setupPage->autoLengths)
        return CheckDataLength(protocol, length, 0) ? 1 : 0;
    // Zero filling makes up a missing length, so any length above 0 is accepted.
    if (setupPage->zeroFill)
        return 1;
    return length == setupPage->CurrentCount() ? 1 : 0;
}

void CBcdSheet::UpdateOkButton(int check)
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(ComputeOkState(check) ? TRUE : FALSE);
}

CPropertyPage* CBcdSheet::SettingsPageFor(int protocol) const
{
    switch (protocol) {
    case BCD_RSS: return rssPage;
    case 782: return pdf417Page;
    case 783: return qrPage;
    case 784: return dataMatrixPage;
    case 787: return maxiCodePage;
    case BCD_POSTAL: return nullptr;
    default: return setupPage;
    }
}

// AddPage can only append, so pages behind the sheet's own are taken off before a change and must
// be put back with AddPages. The list keeps their order. ownPageCount must still hold the old
// count when this is called.
std::vector<CPropertyPage*> CBcdSheet::TakeTrailingPages()
{
    std::vector<CPropertyPage*> kept;
    for (int i = ownPageCount; i < GetPageCount(); ++i)
        kept.push_back(GetPage(i));
    // Runs from the back so that removing a page does not shift the indexes still to come.
    for (int i = GetPageCount() - 1; i >= ownPageCount; --i)
        RemovePage(i);
    return kept;
}

void CBcdSheet::AddPages(const std::vector<CPropertyPage*>& pages)
{
    for (CPropertyPage* p : pages)
        AddPage(p);
}

void CBcdSheet::ReplaceSettingsPage(int protocol)
{
    if (ownPageCount != 3)
        return;
    CPropertyPage* page = SettingsPageFor(protocol);
    if (!page || GetPageCount() < 3 || GetPage(2) == page)
        return;
    const std::vector<CPropertyPage*> kept = TakeTrailingPages();
    RemovePage(2);
    AddPage(page);
    AddPages(kept);
}

// Changes only whether a settings page exists. If one is already there, it may belong to another
// protocol, and ReplaceSettingsPage swaps it.
void CBcdSheet::ToggleSettingsPage(int protocol)
{
    // The postal code has no settings page; nor has a kind whose page is not there.
    CPropertyPage* page = SettingsPageFor(protocol);
    if (page && ownPageCount != 3) {
        const std::vector<CPropertyPage*> kept = TakeTrailingPages();
        AddPage(page);
        AddPages(kept);
        ++ownPageCount;
    } else if (!page && ownPageCount == 3 && GetPageCount() >= 3) {
        const std::vector<CPropertyPage*> kept = TakeTrailingPages();
        RemovePage(2);
        AddPages(kept);
        --ownPageCount;
    }
}

BOOL CBcdSheet::OnInitDialog()
{
    CVxObjProperty::OnInitDialog();
    if (barcode && barcode->m_showProtocolPageFirst) {
        SetActivePage(1);
        barcode->m_showProtocolPageFirst = FALSE;
    }
    // Must be set before the two calls below, which take index 2 for the settings page.
    ownPageCount = 3;
    const int protocol = CommittedProtocol();
    CPropertyPage* active = GetActivePage();
    ToggleSettingsPage(protocol);
    // Restored by pointer, because the page may have been removed; after the replacement it goes
    // by index, so a user on the old settings page lands on the new one.
    if (active && GetPageIndex(active) >= 0)
        SetActivePage(active);
    const int index = GetActiveIndex();
    ReplaceSettingsPage(protocol);
    if (index >= 0 && index < GetPageCount())
        SetActivePage(index);
    return TRUE;
}

LRESULT CBcdSheet::OnPluginChanged(WPARAM, LPARAM)
{
    // With a plug-in entry chosen ComputeOkState returns 0 at once, so this call disables OK
    // despite the argument 1.
    if (protocolPage && protocolPage->pluginIndex >= 0)
        UpdateOkButton(1);
    return 0;
}

LRESULT CBcdSheet::OnPluginSync(WPARAM, LPARAM)
{
    // The plug-in that would take the limits is never loaded.
    return 0;
}

int GetProtocolLimits(int protocol, int* minimum, int* maximum)
{
    *minimum = 0;
    *maximum = 0;
    if (protocol == BCD_POSTAL) {
        *minimum = 1;
        *maximum = 99;
        // The postal limits are filled in although 0 is returned; for other protocols 0 means the
        // encoder gave no limits.
        return 0;
    }
    return vx::bcenc::LinearEncoder().GetProtocolLimit(protocol, minimum, maximum) ? 1 : 0;
}
