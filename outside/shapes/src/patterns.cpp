// The brush-pattern bitmaps the library carries as resources: textures 1..30 as colour bitmaps
// 530..559 and as monochrome bitmaps 560..589, in the resource block the editor's resource
// reader takes from a library (vx_resource_data). Sample data made for this project: each
// 32 x 32 tile is computed from its number by integer rules, none copied from any collection.
//
// Texture n: family (n - 1) mod 10 (checks, diagonal stripes, bricks, dots, weave, waves,
// diamonds, lattice, scales, grain), period 8, 16 or 32 pixels for n in 1..10, 11..20, 21..30.
// A tile holds levels 0..3; the colour bitmap shades them between two colours of the family,
// the monochrome one sets ink (palette index 0, black) where the level is 2 or more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kTile = 32;
constexpr std::uint32_t kFirstColour = 530;
constexpr std::uint32_t kFirstMono = 560;
constexpr int kTextures = 30;

int Level(int n, int x, int y)
{
    const int family = (n - 1) % 10;
    const int p = 8 << ((n - 1) / 10); // 8, 16, 32: whole periods in a tile
    const int h = p / 2;
    const int px = x % p, py = y % p;
    switch (family) {
    case 0: // checks
        return ((x / h) + (y / h)) % 2 ? 3 : 0;
    case 1: // diagonal stripes
        return (x + y) % p < h ? 3 : 1;
    case 2: { // bricks, every other row shifted by half a brick
        const int row = y / h;
        const bool mortar = y % h == 0 || (x + (row % 2) * h) % p == 0;
        return mortar ? 0 : 2;
    }
    case 3: { // dots
        const int dx = px - h, dy = py - h;
        return dx * dx + dy * dy <= (p / 4) * (p / 4) ? 3 : 0;
    }
    case 4: { // weave: threads across in one cell, down in the next
        const bool across = ((x / h) + (y / h)) % 2 == 0;
        return (across ? y : x) % 4 < 2 ? 3 : 1;
    }
    case 5: { // waves of a triangle profile
        const int rise = px < h ? px : p - px;
        return (y + rise / 2) % h <= p / 8 ? 3 : 0;
    }
    case 6: { // diamonds with a dark rim
        const int d = std::abs(px - h) + std::abs(py - h);
        return d == h - 1 ? 3 : d < h ? 2 : 0;
    }
    case 7: // lattice of lines across, down and diagonal
        return px == 0 || py == 0 || (x + y) % p == 0 ? 3 : 0;
    case 8: { // scales: arcs hanging from each row
        const int dx = px - h, r2 = dx * dx + py * py;
        return r2 < h * h ? (r2 > (h - 2) * (h - 2) ? 3 : 1) : 0;
    }
    default: { // grain: a fixed hash of the place
        std::uint32_t v = (std::uint32_t(x) * 73856093u) ^ (std::uint32_t(y) * 19349663u) ^ (std::uint32_t(n) * 83492791u);
        v ^= v >> 13;
        v *= 0x5BD1E995u;
        v ^= v >> 15;
        return int(v >> 30);
    }
    }
}

struct Rgb {
    int r, g, b;
};

// The light and the dark colour of a texture: the family's pair, its channels turned for the
// second and third period.
void Colours(int n, Rgb& light, Rgb& dark)
{
    static const Rgb kPairs[10][2] = {
        {{250, 246, 230}, {150, 40, 40}},  {{235, 245, 255}, {30, 70, 160}},  {{240, 220, 200}, {150, 60, 30}},
        {{255, 255, 240}, {40, 120, 60}},  {{245, 235, 215}, {120, 90, 50}},  {{225, 240, 250}, {20, 100, 140}},
        {{250, 240, 250}, {110, 40, 120}}, {{240, 240, 240}, {70, 70, 70}},   {{230, 250, 235}, {30, 110, 90}},
        {{245, 230, 205}, {140, 100, 60}},
    };
    const int family = (n - 1) % 10, turn = (n - 1) / 10;
    light = kPairs[family][0];
    dark = kPairs[family][1];
    for (Rgb* c : {&light, &dark})
        for (int i = 0; i < turn; ++i)
            *c = Rgb{c->b, c->r, c->g};
}

void Put16(std::vector<unsigned char>& o, unsigned v)
{
    o.push_back(static_cast<unsigned char>(v & 0xFF));
    o.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& o, std::uint32_t v)
{
    Put16(o, v & 0xFFFF);
    Put16(o, v >> 16);
}

// A bottom-up BMP file: file header, 40-byte info header, the palette, the rows.
std::vector<unsigned char> Bmp(int bits, const std::vector<unsigned char>& palette, const std::vector<unsigned char>& rows)
{
    const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
    std::vector<unsigned char> o;
    o.push_back('B');
    o.push_back('M');
    Put32(o, offset + std::uint32_t(rows.size()));
    Put32(o, 0);
    Put32(o, offset);
    Put32(o, 40);
    Put32(o, kTile);
    Put32(o, kTile);
    Put16(o, 1);
    Put16(o, unsigned(bits));
    Put32(o, 0);
    Put32(o, std::uint32_t(rows.size()));
    Put32(o, 2835); // 72 dots per inch
    Put32(o, 2835);
    Put32(o, std::uint32_t(palette.size() / 4));
    Put32(o, 0);
    o.insert(o.end(), palette.begin(), palette.end());
    o.insert(o.end(), rows.begin(), rows.end());
    return o;
}

std::vector<unsigned char> ColourTexture(int n)
{
    Rgb light, dark;
    Colours(n, light, dark);
    std::vector<unsigned char> rows;
    for (int y = kTile - 1; y >= 0; --y)
        for (int x = 0; x < kTile; ++x) {
            const int l = Level(n, x, y);
            const auto mix = [l](int a, int b) { return static_cast<unsigned char>(a + (b - a) * l / 3); };
            rows.push_back(mix(light.b, dark.b));
            rows.push_back(mix(light.g, dark.g));
            rows.push_back(mix(light.r, dark.r));
        }
    return Bmp(24, {}, rows);
}

std::vector<unsigned char> MonoTexture(int n)
{
    std::vector<unsigned char> rows;
    for (int y = kTile - 1; y >= 0; --y)
        for (int byte = 0; byte < kTile / 8; ++byte) {
            unsigned v = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (Level(n, byte * 8 + bit, y) < 2)
                    v |= 0x80u >> bit;
            rows.push_back(static_cast<unsigned char>(v));
        }
    return Bmp(1, {0, 0, 0, 0, 255, 255, 255, 0}, rows);
}

std::vector<unsigned char> MakeBlock()
{
    std::vector<unsigned char> block = {'V', 'X', 'R', 'S'};
    Put32(block, 1);
    Put32(block, 2 * kTextures);
    const auto add = [&block](std::uint32_t id, const std::vector<unsigned char>& bytes) {
        Put16(block, 6); // a bitmap
        Put32(block, id);
        Put32(block, std::uint32_t(bytes.size()));
        block.insert(block.end(), bytes.begin(), bytes.end());
    };
    for (int n = 1; n <= kTextures; ++n)
        add(kFirstColour + std::uint32_t(n - 1), ColourTexture(n));
    for (int n = 1; n <= kTextures; ++n)
        add(kFirstMono + std::uint32_t(n - 1), MonoTexture(n));
    return block;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const unsigned char* vx_resource_data(std::size_t* size)
{
    static const std::vector<unsigned char> block = MakeBlock();
    if (size)
        *size = block.size();
    return block.data();
}
