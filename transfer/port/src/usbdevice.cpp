// USB printers through libusb: the printer-class interface named by a CUPS usb URI, matched
// by the IEEE 1284 device id the printer reports, written and read on its bulk endpoints.
#include "vx/transfer/portinternal.h"

#include <libusb.h>

#include <charconv>
#include <mutex>
#include <vector>

namespace vx::port {

namespace {

// Every caller shares one context. If libusb fails to start, the null is kept and later calls do
// not try again.
libusb_context* Context()
{
    static std::once_flag once;
    static libusb_context* ctx = nullptr;
    std::call_once(once, [] {
        if (libusb_init(&ctx) != 0)
            ctx = nullptr;
    });
    return ctx;
}

// Folds ASCII letters only, so the locale plays no part: "VX-700" equals "vx-700", while bytes
// above 127 must be identical. The length test comes first and keeps b[i] in range.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z')
            y = y - 'A' + 'a';
        if (x != y)
            return false;
    }
    return true;
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Owns an open handle with its interface already claimed; OpenUsbDevice gives up both on success.
// An in_ of 0 stands for a printer without a bulk input endpoint.
class UsbDevice final : public Device {
public:
    UsbDevice(libusb_device_handle* h, int iface, unsigned char out, unsigned char in, size_t packet)
        : h_(h), iface_(iface), out_(out), in_(in), packet_(packet)
    {
    }
    ~UsbDevice() override
    {
        // The release needs a handle that is still open. With auto-detach on, it also gives the
        // interface back to the kernel driver.
        libusb_release_interface(h_, iface_);
        libusb_close(h_);
    }

    long Write(const uint8_t* data, size_t size, int waitMs) override
    {
        int done = 0;
        // libusb reads a timeout of 0 as no limit, so the wait is at least 1 ms.
        const int r = libusb_bulk_transfer(h_, out_, const_cast<uint8_t*>(data), int(size), &done,
                                           unsigned(std::max(1, waitMs)));
        // A timeout is no failure: part of the data may have gone, and the caller must continue
        // after that count. 0 means nothing moved yet.
        if (r == 0 || r == LIBUSB_ERROR_TIMEOUT)
            return done;
        // Bytes moved before another error are still reported; -1 is left for a failure that moved
        // none.
        return done ? done : -1;
    }

    long Read(uint8_t* data, size_t size, int waitMs) override
    {
        if (!in_)
            return -1;
        int got = 0;
        const int r = libusb_bulk_transfer(h_, in_, data, int(size), &got, unsigned(std::max(1, waitMs)));
        if (r == 0 || r == LIBUSB_ERROR_TIMEOUT)
            return got;
        return got ? got : -1;
    }

    // The stalled input pipe is cleared; the maker's driver is asked the same on the other system.
    void Reset() override
    {
        if (in_)
            libusb_clear_halt(h_, in_);
    }

    // At least 64, or the input endpoint's packet size if larger. libusb reports an overflow when
    // a packet does not fit the read buffer.
    size_t MinFetch() const override { return packet_; }

private:
    libusb_device_handle* h_;
    int iface_;
    unsigned char out_, in_;
    size_t packet_;
};

std::string DescriptorText(libusb_device_handle* h, uint8_t index)
{
    // Index 0 in a descriptor means that the device has no such string.
    if (!index)
        return {};
    unsigned char buf[256];
    const int n = libusb_get_string_descriptor_ascii(h, index, buf, sizeof buf);
    return n > 0 ? std::string(reinterpret_cast<char*>(buf), size_t(n)) : std::string();
}

std::string DeviceIdOf(libusb_device_handle* h, int config, int iface, int alt)
{
    unsigned char buf[1024];
    // A class request to the interface, with interface and alternate setting packed into one word:
    // interface 1, setting 0 gives 0x0100. Errors come back negative and fall under the n < 2
    // test.
    const int n = libusb_control_transfer(h, 0xA1, 0, uint16_t(config), uint16_t((iface << 8) | alt), buf,
                                          sizeof buf, 5000);
    if (n < 2)
        return {};
    // The length leads, big-endian, and counts itself; a length past what arrived is cut.
    size_t len = (size_t(buf[0]) << 8) | buf[1];
    len = std::min(len, size_t(n));
    // With 00 0A in front and 10 bytes arrived, the text is the 8 characters after the prefix.
    return len > 2 ? std::string(reinterpret_cast<char*>(buf + 2), len - 2) : std::string();
}

} // namespace

std::string UriDecode(std::string_view text)
{
    std::string out;
    auto hexval = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text. "%20" gives 2 * 16 + 0 = 32, a space; a cut "%2"
        // or a "%zz" stays as written.
        if (text[i] == '%' && i + 2 < text.size() && hexval(text[i + 1]) >= 0 && hexval(text[i + 2]) >= 0) {
            out += char(hexval(text[i + 1]) * 16 + hexval(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<UsbUri> ParseUsbUri(std::string_view uri)
{
    if (uri.substr(0, 6) != "usb://")
        return std::nullopt;
    uri.remove_prefix(6);
    const size_t q = uri.find('?');
    std::string_view path = uri.substr(0, q), query = q == std::string_view::npos ? std::string_view() : uri.substr(q + 1);
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 >= path.size())
        return std::nullopt;
    UsbUri out;
    // Decoding follows the split, so an escaped slash or question mark in a name cannot act as a
    // separator.
    out.make = UriDecode(path.substr(0, slash));
    out.model = UriDecode(path.substr(slash + 1));
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (item.substr(0, 7) == "serial=") {
            out.serial = UriDecode(item.substr(7));
        } else if (item.substr(0, 10) == "interface=") {
            int n = -1;
            const std::string_view v = item.substr(10);
            // The range is that of the one-byte interface number in a USB descriptor. A bad value
            // refuses the whole URI instead of falling back to any interface.
            if (std::from_chars(v.data(), v.data() + v.size(), n).ec != std::errc() || n < 0 || n > 255)
                return std::nullopt;
            out.interfaceNumber = n;
        }
    }
    return out;
}

DeviceId ParseDeviceId(std::string_view id)
{
    DeviceId out;
    while (!id.empty()) {
        const size_t semi = id.find(';');
        const std::string_view item = id.substr(0, semi);
        id = semi == std::string_view::npos ? std::string_view() : id.substr(semi + 1);
        // The first colon ends the key, so a value may hold colons itself. Items without one are
        // skipped.
        const size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = Trim(item.substr(0, colon)), value = Trim(item.substr(colon + 1));
        // The empty() tests let the first non-empty value win when a key, or its long form, comes
        // twice.
        if ((EqualNoCase(key, "MFG") || EqualNoCase(key, "MANUFACTURER")) && out.make.empty())
            out.make = value;
        else if ((EqualNoCase(key, "MDL") || EqualNoCase(key, "MODEL")) && out.model.empty())
            out.model = value;
        else if ((EqualNoCase(key, "SN") || EqualNoCase(key, "SERN") || EqualNoCase(key, "SERIALNUMBER")) &&
                 out.serial.empty())
            out.serial = value;
    }
    return out;
}

bool UsbMatches(const UsbUri& uri, const DeviceId& id, std::string_view descriptorSerial)
{
    if (!EqualNoCase(uri.make, id.make) || !EqualNoCase(uri.model, id.model))
        return false;
    if (uri.serial.empty())
        return true;
    // Unlike make and model, the serial is compared with its case. Either source will do, as a
    // device id may leave the serial out.
    return uri.serial == id.serial || uri.serial == descriptorSerial;
}

// Returns the first interface that matches and can be claimed, or null. A device that fails at
// some step is passed over, so one unreadable device does not end the search.
std::unique_ptr<Device> OpenUsbDevice(const std::string& text)
{
    const auto uri = ParseUsbUri(text);
    libusb_context* ctx = uri ? Context() : nullptr;
    if (!ctx)
        return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(ctx, &list);
    std::unique_ptr<Device> result;
    // A failed listing gives a negative count, so the loop does not run.
    for (ssize_t i = 0; i < count && !result; ++i) {
        libusb_device* dev = list[i];
        libusb_device_descriptor dd{};
        if (libusb_get_device_descriptor(dev, &dd) != 0)
            continue;
        libusb_config_descriptor* cfg = nullptr;
        if (libusb_get_active_config_descriptor(dev, &cfg) != 0)
            continue;
        for (int k = 0; k < cfg->bNumInterfaces && !result; ++k) {
            const libusb_interface& itf = cfg->interface[k];
            for (int a = 0; a < itf.num_altsetting && !result; ++a) {
                const libusb_interface_descriptor& d = itf.altsetting[a];
                if (d.bInterfaceClass != LIBUSB_CLASS_PRINTER)
                    continue;
                if (uri->interfaceNumber >= 0 && d.bInterfaceNumber != uri->interfaceNumber)
                    continue;
                unsigned char out = 0, in = 0;
                size_t packet = 64;
                for (int e = 0; e < d.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& ep = d.endpoint[e];
                    // The low two bits of bmAttributes hold the transfer type. The first bulk
                    // endpoint of each direction is taken; 0 can mark "none" because endpoint 0 is
                    // the control endpoint.
                    if ((ep.bmAttributes & 3) != LIBUSB_TRANSFER_TYPE_BULK)
                        continue;
                    if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
                        if (!in) {
                            in = ep.bEndpointAddress;
                            packet = std::max<size_t>(packet, ep.wMaxPacketSize);
                        }
                    } else if (!out) {
                        out = ep.bEndpointAddress;
                    }
                }
                if (!out)
                    continue;
                libusb_device_handle* h = nullptr;
                if (libusb_open(dev, &h) != 0)
                    continue;
                // The id can be asked for only through an open handle, so each candidate is opened
                // first and closed again on a mismatch.
                const DeviceId id = ParseDeviceId(DeviceIdOf(h, 0, d.bInterfaceNumber, d.bAlternateSetting));
                if (!UsbMatches(*uri, id, DescriptorText(h, dd.iSerialNumber))) {
                    libusb_close(h);
                    continue;
                }
                // Must precede the claim, which would fail while a kernel printer driver holds the
                // interface.
                libusb_set_auto_detach_kernel_driver(h, 1);
                if (libusb_claim_interface(h, d.bInterfaceNumber) != 0) {
                    libusb_close(h);
                    continue;
                }
                // libusb wants the interface claimed before its setting is changed. With a single
                // setting there is nothing to choose.
                if (itf.num_altsetting > 1)
                    libusb_set_interface_alt_setting(h, d.bInterfaceNumber, d.bAlternateSetting);
                // From here the device object closes the handle. It copies the numbers, so the
                // configuration can be freed below.
                result = std::make_unique<UsbDevice>(h, d.bInterfaceNumber, out, in, packet);
            }
        }
        libusb_free_config_descriptor(cfg);
    }
    // Dropping the list's references is harmless to the result, as an open handle keeps its own
    // reference to the device.
    if (list)
        libusb_free_device_list(list, 1);
    return result;
}

} // namespace vx::port
