// Fetching what pasted HTML names by address, and the picture record of an IMG tag.
#include "vx/view/urlloader.h"

#include "vx/document/frameservices.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/imgimport.h"
#include "vx/ui/commctl.h"
#include "vx/ui/wnd.h"
#include "vx/view/printjob.h"
#include "vx/view/vxview.h"

#include <algorithm>

namespace {

constexpr int kProgressBar = 161;

std::u16string Upper(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return out;
}

bool IsWeb(const std::u16string& address)
{
    const std::string scheme = vx::net::AddressScheme(address);
    return scheme == "http" || scheme == "https";
}

// Between the checks of a running fetch. Only while the active view shows its import progress
// dialog is its bar nudged and its Cancel (the user-abort flag) heard: a flag left set by an
// earlier cancelled print must not end a paste that has no dialog.
bool WhileWaiting()
{
    CVxView* view = GetActiveVxView();
    CWnd* dialog = view ? view->m_pImportProgress : nullptr;
    const bool shown = dialog && dialog->GetSafeHwnd() && dialog->IsWindowVisible();
    if (shown)
        if (auto* bar = dynamic_cast<CProgressCtrl*>(dialog->GetDlgItem(kProgressBar))) {
            // The build advances the bar by work units; a fetch only shows that it is alive.
            bar->OffsetPos(0);
            bar->UpdateWindow();
        }
    // The paste itself is not re-entered meanwhile (CVxView::IsImportRunning).
    vx::PumpMessages();
    return !(shown && vx::PrintUserAbort());
}

} // namespace

// ---- CUrlFetcher --------------------------------------------------------------------------

CUrlFetcher::CUrlFetcher(int mode, size_t cap) : m_mode(mode), m_cap(cap) {}

CUrlFetcher::~CUrlFetcher() { Close(); }

void CUrlFetcher::Close()
{
    m_open = false;
    m_body.clear();
    m_address.clear();
    m_requested.clear();
}

int CUrlFetcher::GetAddressService(const std::u16string& address)
{
    const std::string scheme = vx::net::AddressScheme(address);
    if (scheme == "file")
        return VX_URL_SERVICE_FILE;
    // Secure addresses are read by the same transport, so they count as web addresses.
    if (scheme == "http" || scheme == "https")
        return VX_URL_SERVICE_HTTP;
    return VX_URL_SERVICE_NONE;
}

std::u16string CUrlFetcher::FileUrlToPath(const std::u16string& address)
{
    // The path keeps this system's "/" separators.
    return vx::net::FileUrlToPath(address);
}

void CUrlFetcher::Request(const std::u16string& address)
{
    if (!IsWeb(address))
        throw CTearException(vx::net::kFetchNotWeb);
    // No local internet cache exists here: the cache finds nothing.
    if (m_mode == 0)
        throw CTearException(vx::net::kFetchFailed);
    vx::net::FetchLimits limits;
    limits.maxBytes = m_cap;
    if (m_timeLimitMs >= 0) {
        limits.connectTimeoutMs = std::min(limits.connectTimeoutMs, std::max(m_timeLimitMs, 1));
        limits.totalTimeoutMs = std::min(limits.totalTimeoutMs, std::max(m_timeLimitMs, 1));
    }
    vx::net::FetchResult r = vx::net::Fetch(address, limits, WhileWaiting);
    if (r.code != vx::net::kFetchOk)
        throw CTearException(r.code);
    m_address = r.url.empty() ? address : r.url;
    m_body.assign(r.body.begin(), r.body.end());
    m_open = true;
}

int CUrlFetcher::Open(const std::u16string& address)
{
    if (m_open && (address == m_address || address == m_requested))
        return 0;
    Close();
    try {
        Request(address);
    } catch (const CTearException& e) {
        Close();
        return e.m_code;
    }
    m_requested = address;
    return 0;
}

std::vector<BYTE> CUrlFetcher::Fetch(const std::u16string& address)
{
    if (GetAddressService(address) == VX_URL_SERVICE_FILE) {
        std::vector<BYTE> bytes;
        if (!vx::net::ReadRegularFile(FileUrlToPath(address), m_cap, bytes))
            return {};
        return bytes;
    }
    if (Open(address) != 0)
        return {};
    std::vector<BYTE> out = std::move(m_body);
    Close();
    return out;
}

size_t CUrlFetcher::GetContentLength(const std::u16string& address)
{
    if (GetAddressService(address) == VX_URL_SERVICE_FILE) {
        std::vector<BYTE> bytes;
        return vx::net::ReadRegularFile(FileUrlToPath(address), m_cap, bytes) ? bytes.size() : 0;
    }
    return Open(address) == 0 ? m_body.size() : 0;
}

// ---- CUrlLoader ---------------------------------------------------------------------------

int ImgAlignCode(std::u16string_view word)
{
    static const char16_t* const words[] = {u"LEFT",     u"RIGHT",    u"TOP",      u"MIDDLE",   u"CENTER",
                                            u"BOTTOM",   u"TEXTTOP",  u"ABSMIDDLE", u"BASELINE", u"ABSBOTTOM"};
    const std::u16string w = Upper(word);
    for (int i = 0; i < 10; ++i)
        if (w == words[i])
            return i + 1;
    return 0;
}

void CUrlLoader::SetAddress(const std::u16string& address)
{
    m_address = address;
    m_localPath = CUrlFetcher::GetAddressService(address) == VX_URL_SERVICE_FILE ? CUrlFetcher::FileUrlToPath(address)
                                                                                 : address;
    std::replace(m_localPath.begin(), m_localPath.end(), u'\\', u'/');
}

void CUrlLoader::ReadImgTag(CHtmlImport& import)
{
    SetAddress(FixPictureUrl(import.Attribute(u"SRC"), import.GetSourceUrl()));
    // Context 7: a bare number counts as pixels.
    if (const std::u16string w = import.Attribute(u"WIDTH"); !w.empty())
        m_width = ParseCssLength(w, 7);
    if (const std::u16string h = import.Attribute(u"HEIGHT"); !h.empty())
        m_height = ParseCssLength(h, 7);
    auto number = [&](const char16_t* name) {
        const std::u16string v = import.Attribute(name);
        std::string narrow;
        for (char16_t c : v)
            narrow.push_back(c < 0x80 ? char(c) : '?');
        return int(std::strtol(narrow.c_str(), nullptr, 10));
    };
    if (const int border = number(u"BORDER"); border > 0)
        m_border = border;
    m_hspace = number(u"HSPACE");
    m_vspace = number(u"VSPACE");
    m_align = ImgAlignCode(import.Attribute(u"ALIGN"));
}

const BYTE* CUrlLoader::Load(size_t& size)
{
    if (m_data.empty() && !m_address.empty()) {
        m_data = CUrlFetcher(0).Fetch(m_address);
        // The cache is empty on this system; a web address then goes to the network. (A test
        // of the address as a picture file would never pass for one.)
        if (m_data.empty() && (IsWeb(m_address) || GetImageFileType(m_localPath.c_str()) != -1))
            m_data = CUrlFetcher(1).Fetch(m_address);
    }
    size = m_data.size();
    return m_data.empty() ? nullptr : m_data.data();
}

namespace vx {
void RegisterUrlLoader()
{
    SetPictureUrlLoader([](const CString& address, std::vector<BYTE>& out) {
        CUrlLoader loader(std::u16string(address.GetString()));
        size_t size = 0;
        const BYTE* data = loader.Load(size);
        out.assign(data, data + size);
        return !out.empty();
    });
}
} // namespace vx
