// Pictures and style sheets that pasted HTML names by address, fetched into memory: file:
// addresses from the disk, web addresses through vx/net. A fetch waits on the UI thread; while
// it waits the active view's import progress dialog is nudged and its Cancel ends the fetch.
#pragma once
#include "vx/base/exceptions.h"
#include "vx/base/types.h"
#include "vx/net/fetch.h"
#include "vx/view/htmlimport.h"

#include <cstddef>
#include <string>
#include <vector>

// Service codes of an address.
constexpr int VX_URL_SERVICE_NONE = 0;
constexpr int VX_URL_SERVICE_HTTP = 3;
constexpr int VX_URL_SERVICE_FILE = 0x1001;

// A failed fetch and its code: 1 not a web address or credentials asked for, 2 a redirect
// without a usable target or a transport failure, 3 no connection.
class CTearException : public CException {
public:
    CTearException() = default;
    explicit CTearException(int code) : m_code(code) {}
    int m_code = 0;
};

class CUrlFetcher {
public:
    // 0 the local internet cache only, 1 the network.
    explicit CUrlFetcher(int mode, size_t cap = vx::net::kPictureCap);
    ~CUrlFetcher();
    CUrlFetcher(const CUrlFetcher&) = delete;
    CUrlFetcher& operator=(const CUrlFetcher&) = delete;

    void Close();
    // The longest a request may wait to connect and in all (ms); < 0: the transport's own.
    void SetTimeLimit(int ms) { m_timeLimitMs = ms; }
    // 0, or the failure code. The address already open answers 0 at once.
    int Open(const std::u16string& address);
    // The whole content; empty on failure or when the user cancelled.
    std::vector<BYTE> Fetch(const std::u16string& address);
    // The size of a local file or of the opened answer; 0 on any failure.
    size_t GetContentLength(const std::u16string& address);
    // The address now open (the redirect target after a redirect).
    const std::u16string& Address() const { return m_address; }
    int Mode() const { return m_mode; }

    static int GetAddressService(const std::u16string& address);
    // The local path of a file: address ("%20" a blank); empty when it is none.
    static std::u16string FileUrlToPath(const std::u16string& address);

private:
    // Runs the request; throws CTearException.
    void Request(const std::u16string& address);

    int m_mode;
    size_t m_cap;
    int m_timeLimitMs = -1;
    std::u16string m_address;
    // What the caller asked for, when a redirect replaced it.
    std::u16string m_requested;
    bool m_open = false;
    std::vector<BYTE> m_body;
};

// One picture (or style sheet) by address, as an IMG tag names it.
class CUrlLoader {
public:
    CUrlLoader() = default;
    explicit CUrlLoader(const std::u16string& address) { SetAddress(address); }

    void SetAddress(const std::u16string& address);
    // The current IMG tag of an import.
    void ReadImgTag(CHtmlImport& import);
    // The data (owned by the record); null with size 0 when there is none.
    const BYTE* Load(size_t& size);

    std::u16string m_address;
    HtmlLength m_width, m_height;
    int m_border = 0;
    int m_hspace = 0;
    int m_vspace = 0;
    std::vector<BYTE> m_data;
    // A file: address's path, else the address itself.
    std::u16string m_localPath;
    int m_align = 0;
};

// The code of an IMG ALIGN word (LEFT 1 ... ABSBOTTOM 10, any case); 0 for others.
int ImgAlignCode(std::u16string_view word);

namespace vx {
// Lets the picture objects load pictures by address through CUrlLoader.
void RegisterUrlLoader();
} // namespace vx
