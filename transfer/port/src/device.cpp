// Ports that are files: device files (the kernel's usblp, parallel ports), serial lines and
// plain files named by a file: URI.
#include "vx/transfer/portinternal.h"

#include <cerrno>
#include <charconv>
#include <chrono>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vx::port {

namespace {

using Clock = std::chrono::steady_clock;

class FdDevice final : public Device {
public:
    explicit FdDevice(int fd) : fd_(fd) {}
    ~FdDevice() override { close(fd_); }

    long Write(const uint8_t* data, size_t size, int waitMs) override
    {
        const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return done ? long(done) : -1;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, int(left)) < 0 && errno != EINTR)
                return done ? long(done) : -1;
            if (p.revents & (POLLERR | POLLNVAL))
                return done ? long(done) : -1;
        }
        return long(done);
    }

    long Read(uint8_t* data, size_t size, int waitMs) override
    {
        pollfd p{fd_, POLLIN, 0};
        int r;
        do
            r = poll(&p, 1, waitMs);
        while (r < 0 && errno == EINTR);
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        const ssize_t n = read(fd_, data, size);
        if (n > 0)
            return long(n);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return 0;
        return -1; // the end of a file, a hang-up or an error: nothing more will come
    }

private:
    int fd_;
};

speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

// The options of a serial URI ("?baud=9600+bits=8+parity=none+flow=none", '&' also accepted).
bool ConfigureSerial(int fd, std::string_view options)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    while (!options.empty()) {
        const size_t end = options.find_first_of("+&");
        const std::string_view item = options.substr(0, end);
        options = end == std::string_view::npos ? std::string_view() : options.substr(end + 1);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
        int number = 0;
        const bool numeric = std::from_chars(value.data(), value.data() + value.size(), number).ec == std::errc();
        if (key == "baud" && numeric) {
            const speed_t s = SpeedOf(number);
            if (s == B0)
                return false;
            cfsetispeed(&t, s);
            cfsetospeed(&t, s);
        } else if (key == "bits" && numeric && (number == 7 || number == 8)) {
            t.c_cflag = (t.c_cflag & ~CSIZE) | (number == 7 ? CS7 : CS8);
        } else if (key == "parity") {
            t.c_cflag &= ~(PARENB | PARODD);
            if (value == "even")
                t.c_cflag |= PARENB;
            else if (value == "odd")
                t.c_cflag |= PARENB | PARODD;
        } else if (key == "flow") {
            t.c_cflag &= ~CRTSCTS;
            t.c_iflag &= ~(IXON | IXOFF);
            if (value == "hard" || value == "rtscts")
                t.c_cflag |= CRTSCTS;
            else if (value == "soft" || value == "xonxoff")
                t.c_iflag |= IXON | IXOFF;
        }
    }
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::unique_ptr<Device> OpenPath(const std::string& path, std::string_view serialOptions)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return nullptr;
    // An existing file or device only: a port that is not there is not made.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st{};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    if (S_ISREG(st.st_mode)) {
        // A file port collects what is written to it; nothing already there is overwritten.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND);
    } else if (isatty(fd) && !ConfigureSerial(fd, serialOptions)) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<FdDevice>(fd);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The kernel's usblp devices, asked for their IEEE 1284 device id: a printer that the kernel
// driver holds is used through it rather than taken away from it.
std::unique_ptr<Device> OpenKernelUsb(const std::string& port)
{
    const auto uri = ParseUsbUri(port);
    if (!uri)
        return nullptr;
    for (int i = 0; i < 16; ++i) {
        const std::string path = "/dev/usb/lp" + std::to_string(i);
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        unsigned char id[1024] = {};
        const unsigned long request = _IOC(_IOC_READ, 'P', 1, sizeof id); // usblp: get the device id
        bool match = false;
        if (ioctl(fd, request, id) >= 0) {
            // The length leads, big-endian, and counts itself; a length past the buffer is cut.
            const size_t len = std::min<size_t>((size_t(id[0]) << 8) | id[1], sizeof id);
            if (len > 2)
                match = UsbMatches(*uri, ParseDeviceId(std::string_view(reinterpret_cast<char*>(id + 2), len - 2)), {});
        }
        if (match)
            return std::make_unique<FdDevice>(fd);
        close(fd);
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Device> OpenDevice(const std::string& port)
{
    std::string_view p = port;
    if (StartsWith(p, "usb:")) {
        if (auto kernel = OpenKernelUsb(port))
            return kernel;
        return OpenUsbDevice(port);
    }
    if (StartsWith(p, "file:")) {
        p.remove_prefix(5);
        if (StartsWith(p, "///"))
            p.remove_prefix(2);
        else if (StartsWith(p, "//"))
            return nullptr; // a file on another host
        return OpenPath(UriDecode(p), {});
    }
    if (StartsWith(p, "serial:") || StartsWith(p, "parallel:")) {
        p.remove_prefix(p.find(':') + 1);
        const size_t q = p.find('?');
        const std::string_view options = q == std::string_view::npos ? std::string_view() : p.substr(q + 1);
        return OpenPath(std::string(p.substr(0, q)), options);
    }
    if (StartsWith(p, "/"))
        return OpenPath(port, {});
    return nullptr; // network and other back ends are no local port
}

std::string PortIdOf(std::string_view port)
{
    if (port.size() > 11)
        return std::string(port.substr(port.size() - 11, 9));
    return "000000000";
}

bool IsShortReadPort(std::string_view port)
{
    auto lowerEq = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z')
                x = char(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z')
                y = char(y - 'A' + 'a');
            if (x != y)
                return false;
        }
        return true;
    };
    // A usb URI names the model as its second path element; other port names carry it
    // after their first six characters.
    std::string model;
    if (auto uri = ParseUsbUri(port))
        model = uri->model;
    else if (port.size() > 15)
        model = std::string(port.substr(6, 7));
    return lowerEq(model, "VX-710C") || lowerEq(model, "VX-705D");
}

} // namespace vx::port
