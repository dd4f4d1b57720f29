// A zint symbol owned for one encode, and the reading of its module rows.
#pragma once

#include <zint.h>

#include <memory>
#include <string_view>

namespace vx::bcenc::detail {

struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

class ZintSymbol {
public:
    explicit ZintSymbol(int symbology) : s_(ZBarcode_Create())
    {
        if (s_) {
            s_->symbology = symbology;
            s_->input_mode = DATA_MODE;
            s_->show_hrt = 1;
        }
    }

    zint_symbol* operator->() const { return s_.get(); }
    explicit operator bool() const { return s_ != nullptr; }

    // Encodes; warnings count as success (the caller has checked what it relies on).
    bool Encode(std::string_view data)
    {
        if (!s_ || data.empty() || data.size() > ZINT_MAX_DATA_LEN)
            return false;
        const int r = ZBarcode_Encode(s_.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                      static_cast<int>(data.size()));
        return r < ZINT_ERROR && s_->width > 0 && s_->rows > 0;
    }

    // Whether module x of row y is dark. zint keeps eight modules a byte, the first in bit 0.
    bool Module(int y, int x) const
    {
        return ((s_->encoded_data[y][x >> 3] >> (x & 7)) & 1) != 0;
    }

    const char* Error() const { return s_ ? s_->errtxt : "out of memory"; }

private:
    std::unique_ptr<zint_symbol, ZintDeleter> s_;
};

} // namespace vx::bcenc::detail
