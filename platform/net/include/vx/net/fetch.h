// One HTTP GET (or a file: address read from disk) for content that pasted data names: pictures
// and style sheets. The request runs on a worker thread of its own; the caller polls or waits
// while it pumps its own messages, and the result is handed back whole.
//
// Pasted data is not trusted: only http, https and file addresses are read, one redirect is
// followed (to http or https only), no credentials are ever asked for or sent, answers are cut
// off at a size cap and at a connect and a total time limit, and file addresses are read only
// when they name a regular file.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::net {

// Failure codes of a fetch.
constexpr int kFetchOk = 0;
// Not an address we read, or the server asked for credentials.
constexpr int kFetchNotWeb = 1;
// A redirect without a usable target, a second redirect, a network failure, an answer over the
// cap or the time limit.
constexpr int kFetchFailed = 2;
// No connection could be made (refused, unknown host, connect time limit).
constexpr int kFetchNoConnection = 3;

// The request headers of every request, as one block.
inline constexpr char kRequestHeaders[] = "Accept: text/*\r\nUser-Agent: ZRN\r\n";

constexpr size_t kPictureCap = size_t(16) << 20;
constexpr size_t kStyleSheetCap = size_t(1) << 20;

struct FetchLimits {
    size_t maxBytes = kPictureCap;
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
};

struct FetchResult {
    int code = kFetchNotWeb;
    // The HTTP status of the answer taken (0 for a file).
    int status = 0;
    std::vector<unsigned char> body;
    // The address the body came from (the redirect target after a redirect).
    std::u16string url;
};

// The scheme of an address, lower case ("http", "file"); empty when it does not parse.
std::string AddressScheme(const std::u16string& url);

// The local path of a file: address: its path with every "%20" turned into a blank; empty
// when the address is not a file: address.
std::u16string FileUrlToPath(const std::u16string& url);

// Reads a regular file whole, at most maxBytes; false for anything else (missing, a folder,
// a device or pipe, too large).
bool ReadRegularFile(const std::u16string& path, size_t maxBytes, std::vector<unsigned char>& out);

class HttpFetch {
public:
    HttpFetch();
    // Cancels a fetch still running and waits for its thread.
    ~HttpFetch();
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    // Starts the fetch; a file: address is read at once. onDone, when given, runs on the
    // worker thread when the result is ready (to post a message to the UI thread); it must not
    // touch widgets. Only one Start per object.
    void Start(const std::u16string& url, const FetchLimits& limits, std::function<void()> onDone = {});
    bool IsDone() const;
    // Asks the worker to stop; the result becomes kFetchFailed.
    void Cancel();
    // Waits until done; between checks calls pump, which returns false to cancel.
    FetchResult Wait(const std::function<bool()>& pump = {});

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

// Start and Wait in one call.
FetchResult Fetch(const std::u16string& url, const FetchLimits& limits, const std::function<bool()>& pump = {});

} // namespace vx::net
