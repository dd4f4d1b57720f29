/*
 * Works out which barcode kinds this installation can make, keeps the default settings in the
 * profile, and tells whether barcodes may be used with the printer in use. GetBcdPanel hands out
 * the registered panel or makes one, whose constructor tries the postal library before
 * LoadDefaults reads the profile. That order matters, because LoadDefaults asks
 * IsProtocolAvailable about the stored protocol and replaces one that cannot be made. SaveDefaults
 * writes back the keys marked for it.
 */
#include "vx/barcode/bcdpanel.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/profile.h"
#include "vx/bcenc/linearencoder.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/printer/vxprinter.h"
#include "vx/document/frameservices.h"

#include <dlfcn.h>

#include <filesystem>

IMPLEMENT_DYNCREATE(CBcdPanel, CVxPanel)

namespace {

constexpr const char16_t* kSection = u"Objects\\Barcode\\Barcode";
constexpr int kNoProtocol = 255;
constexpr int kQrProtocol = 783;

// Profile keys of the linear settings, by field.
struct Key {
    const char16_t* name;
    int BarcodeSettings::*field;
    int def;
    bool written;
};
// LoadDefaults reads each row, while SaveDefaults skips those whose last member is false, so
// ErrCorrect is taken from the profile but not stored back.
const Key kKeys[] = {
    {u"ExtBarcode", &BarcodeSettings::extprotocolNO, -1, true},
    {u"ErrCorrect", &BarcodeSettings::errCorrect, 0, false},
    {u"Margin", &BarcodeSettings::margin, 1, true},
    {u"StartStop", &BarcodeSettings::startstopCode, 0, true},
    {u"Protocol", &BarcodeSettings::protocol, kNoProtocol, true},
    {u"Length", &BarcodeSettings::lengths, 48, true},
    {u"Width", &BarcodeSettings::barWidth, 2, true},
    {u"Ratio", &BarcodeSettings::barRatio, 0, true},
    {u"Align", &BarcodeSettings::humanReadableAlignment, 1, true},
    {u"Char", &BarcodeSettings::humanReadable, 1, true},
    {u"CheckDigit", &BarcodeSettings::checkDigit, 0, true},
    {u"LengthAuto", &BarcodeSettings::autoLengths, 1, true},
    {u"Height", &BarcodeSettings::height, 720, true},
    {u"RemoveParenthesis", &BarcodeSettings::removeParentheses, 1, true},
    {u"SameLengthBar", &BarcodeSettings::sameLengthBar, 0, true},
    {u"BearerBar", &BarcodeSettings::bearerBar, 1, true},
    {u"ZeroFill", &BarcodeSettings::zeroFill, 0, true},
};

} // namespace

// errCorrect and height keep their values. Protocol becomes 0, not kNoProtocol, which gives
// LoadDefaults the start of its upward search.
void BarcodeSettings::Reset()
{
    extprotocolNO = -1;
    protocol = 0;
    lengths = 48;
    barWidth = 2;
    barRatio = 0;
    humanReadableAlignment = 1;
    humanReadable = 1;
    checkDigit = 0;
    autoLengths = 1;
    reserved = 0;
    startstopCode = 0;
    margin = 1;
    removeParentheses = 1;
    sameLengthBar = 0;
    bearerBar = 0;
    zeroFill = 0;
}

CBcdPanel::CBcdPanel()
{
    codePage932 = vx::GetAnsiCodePage() == 932 ? 1 : 0;
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. A null handle is
    // no error: it just leaves protocol 269 unavailable.
    postalLibrary = dlopen(PostalLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    postalAvailable = postalLibrary ? 1 : 0;
}

CBcdPanel::~CBcdPanel()
{
    if (postalLibrary)
        dlclose(postalLibrary);
}

std::string PostalLibraryPath() { return vx::ProgramFolder() + "/libZipvault32.so"; }

bool IsPostalCodeDbAvailable()
{
    // Checked once per process, so files added or removed later go unnoticed until a restart. The
    // error_code overloads turn a failed lookup into false instead of an exception.
    static const bool available = [] {
        std::error_code ec;
        return std::filesystem::exists(PostalLibraryPath(), ec) &&
               std::filesystem::exists(vx::ProgramFolder() + "/Zipvault.dic", ec);
    }();
    return available;
}

// The codes listed answer from their flags alone. Any other code, kNoProtocol included, needs the
// encoder bound and its own check passed.
bool CBcdPanel::IsProtocolAvailable(int protocol) const
{
    switch (protocol) {
    case 18: return rssAvailable != 0;
    case 269: return postalAvailable != 0;
    case 782: return pdf417Available != 0;
    case 783:
    case 784: return twoDAvailable != 0;
    case 787: return maxiCodeAvailable != 0;
    default: return encoderBound && vx::bcenc::LinearEncoder().CheckProtocol(protocol);
    }
}

void CBcdPanel::LoadDefaults()
{
    const auto& p = vx::CurrentProfile();
    for (const Key& k : kKeys)
        settings.*k.field = int(p.GetProfileIntW(kSection, k.name, k.def));
    settings.reserved = 0;
    if (pdf417Available)
        pdf417.LoadDefaults();
    if (twoDAvailable) {
        qr.LoadDefaults();
        dataMatrix.LoadDefaults();
    }
    rss.LoadDefaults();
    maxi.LoadDefaults();
    CVxPanel::LoadDefaults();
    // A protocol this installation cannot make: the reset values, then the first code that is.
    if (!IsProtocolAvailable(settings.protocol))
        settings.Reset();
    // Reached with an unavailable protocol only after Reset, so the count starts at 0 and stops at
    // the first code that can be made, or at 20. Without the encoder there is no counting, just QR
    // Code if it can be made.
    while (!IsProtocolAvailable(settings.protocol) && settings.protocol < 20) {
        if (!encoderBound) {
            if (twoDAvailable)
                settings.protocol = kQrProtocol;
            break;
        }
        ++settings.protocol;
    }
    // This also replaces a stored protocol that passed the check, such as 782, when the linear
    // encoder is not bound.
    if (!encoderBound && twoDAvailable)
        settings.protocol = kQrProtocol;
    // The search never ends on a code nothing makes: QR Code, else Code 39.
    if (!IsProtocolAvailable(settings.protocol))
        settings.protocol = twoDAvailable ? kQrProtocol : 0;
    removeCtlcodeUnderchar = int(p.GetProfileIntW(kSection, u"RemoveCtlcodeUnderchar", 1));
}

void CBcdPanel::SaveDefaults()
{
    const auto& p = vx::CurrentProfile();
    for (const Key& k : kKeys)
        if (k.written)
            p.WriteProfileInt(kSection, k.name, settings.*k.field);
    if (pdf417Available)
        pdf417.SaveDefaults();
    if (twoDAvailable) {
        qr.SaveDefaults();
        dataMatrix.SaveDefaults();
    }
    rss.SaveDefaults();
    maxi.SaveDefaults();
}

CBcdPanel* GetBcdPanel()
{
    if (auto* panel = static_cast<CBcdPanel*>(vx::FindPanelExact(RUNTIME_CLASS(CBcdPanel))))
        return panel;
    auto* panel = new CBcdPanel;
    // Loaded before it is registered, so whoever finds the panel later gets it with its settings
    // filled in.
    panel->LoadDefaults();
    vx::AddPanel(panel);
    return panel;
}

bool PrinterRefusesBarcodes(const CVXPrinter* printer)
{
    // Without a printer or a media record nothing is refused; refusal needs a record whose lowest
    // flag bit is clear.
    const _MEDIARECORD* media = printer ? printer->GetMediaRecord() : nullptr;
    return media && !(media->dwMediaFlags & 1);
}

bool CanUseBarcodes()
{
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (PrinterRefusesBarcodes(page ? page->m_sheet.GetPrinter() : GetPrinterList().GetCurrentPrinter()))
        return false;
    // The encoder is linked into the program: it is always usable.
    return true;
}
