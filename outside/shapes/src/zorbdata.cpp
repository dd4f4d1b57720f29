// Our own small shape provider. Every drawing here is sample data made for this project: the
// shapes are computed from a few parameters, none copied from any other collection.
//
// Sets:
//   205  trimming shapes 1..6: zigzag, scallop, banner, explosion, star, heart
//   204  frame decorations 1..45 (ring borders with end ornaments, for the SPECIAL frames)
//   300  frame decorations 1..30 (the SPECIAL2 frames)
//   201..203  the picture composer's parts (composer_sets.cpp)
//   206..234  the clip-art categories' pictures (clipart_sets.cpp)
// A shape is made in a 1000 x 1000 design square, turned by the angle about its centre and
// stretched onto the target rectangle.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#define ZORB_EXPORT extern "C" __attribute__((visibility("default")))

bool ZorbIsComposerSet(int set);
bool ZorbComposerDesign(int set, int index, std::vector<std::vector<std::pair<double, double>>>& out);
bool ZorbIsClipArtSet(int set);
bool ZorbClipArtDesign(int set, int index, std::vector<std::vector<std::pair<double, double>>>& out);

namespace {

struct ZPoint {
    std::int32_t x;
    std::int32_t y;
};
struct ZRect {
    std::int32_t left, top, right, bottom;
};
struct ZPiece {
    int polyCount;
    int* counts;
    ZPoint* points;
    int color;
};
struct ZShape {
    int count;
    ZPiece* pieces;
};

constexpr double kPi = 3.14159265358979323846;
constexpr int kTrimmingCount = 6;
constexpr int kDecorationCount204 = 45;
constexpr int kDecorationCount300 = 30;

struct P {
    double x, y;
};
using Poly = std::vector<P>;
using Piece = std::vector<Poly>;

void AddEdge(Poly& out, P a, P b, int teeth, double depth, int kind)
{
    // Teeth point outward-left of the direction a->b (the shapes run clockwise on screen).
    const double dx = (b.x - a.x) / teeth, dy = (b.y - a.y) / teeth;
    const double len = std::hypot(dx, dy);
    const double nx = dy / len * depth, ny = -dx / len * depth;
    for (int i = 0; i < teeth; ++i) {
        const P s{a.x + dx * i, a.y + dy * i};
        if (kind == 0) { // zigzag
            out.push_back(s);
            out.push_back({s.x + dx / 2 + nx, s.y + dy / 2 + ny});
        } else { // scallop: half circles
            for (int k = 0; k < 8; ++k) {
                const double t = k / 8.0;
                const double bump = std::sin(t * kPi);
                out.push_back({s.x + dx * t + nx * bump, s.y + dy * t + ny * bump});
            }
        }
    }
}

Piece Trimming(int index)
{
    Poly p;
    switch (index) {
    case 1:
    case 2: {
        const double m = 40; // the teeth stay inside the design square
        const P c[4] = {{m, m}, {1000 - m, m}, {1000 - m, 1000 - m}, {m, 1000 - m}};
        for (int side = 0; side < 4; ++side)
            AddEdge(p, c[side], c[(side + 1) % 4], 12, -m, index == 1 ? 0 : 1);
        break;
    }
    case 3: // banner: a ribbon with a notch at both ends
        p = {{0, 150}, {1000, 150}, {860, 500}, {1000, 850}, {0, 850}, {140, 500}};
        break;
    case 4: // explosion: an uneven burst of 16 rays
        for (int i = 0; i < 32; ++i) {
            const double a = kPi * 2 * i / 32 - kPi / 2;
            const double r = (i % 2 == 0) ? (i % 4 == 0 ? 500 : 440) : 300;
            p.push_back({500 + r * std::cos(a), 500 + r * std::sin(a)});
        }
        break;
    case 5: // five-pointed star
        for (int i = 0; i < 10; ++i) {
            const double a = kPi * 2 * i / 10 - kPi / 2;
            const double r = i % 2 == 0 ? 500 : 200;
            p.push_back({500 + r * std::cos(a), 520 + r * std::sin(a)});
        }
        break;
    case 6: // heart
        for (int i = 0; i < 64; ++i) {
            const double t = kPi * 2 * i / 64;
            const double x = 16 * std::pow(std::sin(t), 3);
            const double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
            p.push_back({500 + x * 500 / 17, 440 - y * 500 / 17});
        }
        break;
    default:
        return {};
    }
    return {p};
}

Poly Square(double l, double t, double r, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

Poly Diamond(double cx, double cy, double h)
{
    return {{cx, cy - h}, {cx + h, cy}, {cx, cy + h}, {cx - h, cy}};
}

Poly Circle(double cx, double cy, double r)
{
    Poly p;
    for (int i = 0; i < 24; ++i)
        p.push_back({cx + r * std::cos(kPi * i / 12), cy + r * std::sin(i * kPi / 12)});
    return p;
}

// A frame border of the design square: a ring (outer outline and hole, filled alternately)
// and ornaments at the four corners, all within the end zones (the outer 5/11 of each side)
// except the straight runs that the frame stretches.
Piece Decoration(int index, int variants)
{
    const int n = index - 1;
    const double width = 30 + (n % 5) * 18;          // ring width
    const int ornament = (n / 5) % (variants / 5 + 1); // corner ornament kind
    const bool doubled = n % 2 == 1;
    Piece piece;
    piece.push_back(Square(0, 0, 1000, 1000));
    piece.push_back(Square(width, width, 1000 - width, 1000 - width));
    if (doubled) {
        const double in = width + 24;
        piece.push_back(Square(in, in, 1000 - in, 1000 - in));
        piece.push_back(Square(in + 12, in + 12, 1000 - in - 12, 1000 - in - 12));
    }
    const double c = width * 2.5, h = width * 1.2;
    const P corners[4] = {{c, c}, {1000 - c, c}, {1000 - c, 1000 - c}, {c, 1000 - c}};
    for (const P& at : corners) {
        switch (ornament % 4) {
        case 1:
            piece.push_back(Diamond(at.x, at.y, h));
            break;
        case 2:
            piece.push_back(Circle(at.x, at.y, h * 0.8));
            break;
        case 3:
            piece.push_back(Square(at.x - h * 0.7, at.y - h * 0.7, at.x + h * 0.7, at.y + h * 0.7));
            break;
        default:
            break;
        }
    }
    return piece;
}

Piece Design(int set, int index)
{
    if (set == 205 && index >= 1 && index <= kTrimmingCount)
        return Trimming(index);
    if (set == 204 && index >= 1 && index <= kDecorationCount204)
        return Decoration(index, kDecorationCount204);
    if (set == 300 && index >= 1 && index <= kDecorationCount300)
        return Decoration(index, kDecorationCount300);
    std::vector<std::vector<std::pair<double, double>>> composed;
    if (ZorbComposerDesign(set, index, composed) || ZorbClipArtDesign(set, index, composed)) {
        Piece piece;
        for (const auto& poly : composed) {
            Poly p;
            for (const auto& [x, y] : poly)
                p.push_back({x, y});
            piece.push_back(p);
        }
        return piece;
    }
    return {};
}

P Turn(P p, int angle)
{
    switch (((angle % 360) + 360) % 360) {
    case 0:
        return p;
    case 90: // counter-clockwise on screen
        return {p.y, 1000 - p.x};
    case 180:
        return {1000 - p.x, 1000 - p.y};
    case 270:
        return {1000 - p.y, p.x};
    default: {
        const double a = -angle * kPi / 180, x = p.x - 500, y = p.y - 500;
        return {500 + x * std::cos(a) - y * std::sin(a), 500 + x * std::sin(a) + y * std::cos(a)};
    }
    }
}

void FreePieces(ZShape* shape)
{
    if (!shape)
        return;
    for (int i = 0; i < shape->count; ++i) {
        delete[] shape->pieces[i].counts;
        delete[] shape->pieces[i].points;
    }
    delete[] shape->pieces;
    delete shape;
}

} // namespace

ZORB_EXPORT int Zorbdata_IsSetAvailable(int set)
{
    return set == 204 || set == 205 || set == 300 || ZorbIsComposerSet(set) || ZorbIsClipArtSet(set);
}

ZORB_EXPORT ZShape* Zorbdata_GetShape(int set, int index, const ZRect* rect, int angle)
{
    if (!rect)
        return nullptr;
    const double w = double(rect->right) - rect->left, h = double(rect->bottom) - rect->top;
    if (w == 0 || h == 0)
        return nullptr;
    const Piece design = Design(set, index);
    if (design.empty())
        return nullptr;
    auto* shape = new (std::nothrow) ZShape{0, nullptr};
    if (!shape)
        return nullptr;
    shape->pieces = new (std::nothrow) ZPiece[1];
    if (!shape->pieces) {
        delete shape;
        return nullptr;
    }
    std::size_t total = 0;
    for (const Poly& poly : design)
        total += poly.size();
    ZPiece& piece = shape->pieces[0];
    piece = ZPiece{int(design.size()), new (std::nothrow) int[design.size()], new (std::nothrow) ZPoint[total], 0};
    shape->count = 1;
    if (!piece.counts || !piece.points) {
        FreePieces(shape);
        return nullptr;
    }
    std::size_t at = 0;
    for (std::size_t k = 0; k < design.size(); ++k) {
        piece.counts[k] = int(design[k].size());
        for (const P& raw : design[k]) {
            const P p = Turn(raw, angle);
            piece.points[at++] = ZPoint{std::int32_t(std::lround(rect->left + p.x * w / 1000)),
                                        std::int32_t(std::lround(rect->top + p.y * h / 1000))};
        }
    }
    return shape;
}

ZORB_EXPORT void Zorbdata_FreeShape(ZShape* shape) { FreePieces(shape); }

// No shape of ours asks for the two-tone outline rule (the low three bits).
ZORB_EXPORT int Zorbdata_GetShapeFlags(int, int) { return 0; }
