// The mail add-in's click: the busy flag, the mode the entry's selection gives, the text path
// and the button face.
#include "vx/addin/contacts.h"
#include "vx/addin/text.h"

namespace vx::addin {

int MailAddin::WhileBusy(const std::function<int()>& work)
{
    // A click while another one is being handled is ignored without a message.
    const BusyScope busy(busy_);
    return busy.Entered() ? work() : 0;
}

int MailAddin::OnMailButtonClick(MailHost* host, int windowKind)
{
    return WhileBusy([&] { return Click(host, windowKind); });
}

int MailAddin::Click(MailHost* host, int /*windowKind*/)
{
    if (!host)
        return 0;
    MailSelection selection;
    if (!host->CurrentSelection(selection)) {
        // Nothing selected at all: the text path tells the user that no text was there.
        Show(kMailNoText);
        return 0;
    }
    if (!selection.contacts) {
        // A selection the host could give only in part is too long for one hand-over.
        if (!selection.complete) {
            prepared_.clear();
            Show(kMailTextTooLong);
            return 0;
        }
        return SendText(selection.text);
    }
    // A card is read when the gathering reaches it: a selection of millions of items holds
    // one contact at a time, not one per item.
    return Gather(selection.items.size(), [&selection](std::size_t i) {
        const std::optional<CString> card = selection.items[i];
        return card ? ParseVCard(*card) : std::nullopt;
    });
}

int MailAddin::SendSelectedText(const CString& text)
{
    return WhileBusy([&] { return SendText(text); });
}

int MailAddin::SendText(const CString& selection)
{
    prepared_.clear();
    // The selection is read as it stands: the user's clipboard is never touched.
    const CString all = NormalizeLineEnds(StripControls(selection));
    if (all.IsEmpty()) {
        Show(kMailNoText);
        return 0;
    }
    const CString first = FirstLine(all);
    // Tested before anything is copied: 2 x (first line + whole text) + 4 must stay below
    // 0xFFF0.
    if (2 * (std::uint64_t(first.GetLength()) + std::uint64_t(all.GetLength())) + 4 >= 0xFFF0) {
        Show(kMailTextTooLong);
        return 0;
    }
    prepared_ = BlockHead();
    AppendRecord(prepared_, {first, all});
    link_.SendAddinText(prepared_, true);
    return 1;
}

std::optional<MailFace> MakeMailFace(const std::vector<std::uint8_t>& bmp)
{
    auto u16 = [&](std::size_t at) { return unsigned(bmp[at]) | unsigned(bmp[at + 1]) << 8; };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
    if (bmp.size() < 14 + 40 || bmp[0] != 'B' || bmp[1] != 'M')
        return std::nullopt;
    const std::uint32_t offset = u32(10);
    const std::uint32_t header = u32(14);
    const std::int32_t width = std::int32_t(u32(18));
    const std::int32_t rawHeight = std::int32_t(u32(22));
    const unsigned planes = u16(26);
    const unsigned bits = u16(28);
    const std::uint32_t compression = u32(30);
    std::uint32_t colours = u32(46);
    if (header < 40 || planes != 1 || compression != 0 || (bits != 1 && bits != 4 && bits != 8))
        return std::nullopt;
    if (colours == 0)
        colours = 1u << bits;
    // Faces are small; a huge or negative size is a damaged file.
    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -std::int64_t(rawHeight) : rawHeight;
    if (width <= 0 || width > 256 || height <= 0 || height > 256 || colours > (1u << bits))
        return std::nullopt;
    const std::size_t table = 14 + std::size_t(header);
    const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
    if (table + 4 * std::size_t(colours) > bmp.size() || offset < table + 4 * std::size_t(colours) ||
        std::size_t(offset) + stride * std::size_t(height) > bmp.size())
        return std::nullopt;
    MailFace face;
    face.width = width;
    face.height = int(height);
    face.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::size_t row = offset + stride * std::size_t(topDown ? y : height - 1 - y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t bit = std::size_t(x) * bits;
            const unsigned byte = bmp[row + bit / 8];
            const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            std::uint8_t* px = &face.rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            if (index >= colours)
                continue; // stays transparent
            const std::size_t c = table + 4 * std::size_t(index);
            px[0] = bmp[c + 2];
            px[1] = bmp[c + 1];
            px[2] = bmp[c];
            // Light grey is the face's background.
            const bool grey = px[0] == 0xC0 && px[1] == 0xC0 && px[2] == 0xC0;
            px[3] = grey ? 0 : 0xFF;
        }
    }
    return face;
}

std::optional<MailFace> LoadMailFace(const LibraryStrings& resources)
{
    const ResourceData* data = resources.Data();
    if (!data)
        return std::nullopt;
    for (const ResourceData::Entry& e : data->Entries())
        if (e.kind == kResBitmap && e.id == kMailFaceBitmap)
            return MakeMailFace(std::vector<std::uint8_t>(e.body.begin(), e.body.end()));
    return std::nullopt;
}

} // namespace vx::addin
