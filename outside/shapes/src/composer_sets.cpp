// The picture composer's sets 201 to 203. Sample data made for this project: every design is
// computed from its number (a few proportions and counts), none copied from any collection.
//
//   201  faces 101..233, hair 251..286 (children), 301..360 (adults), 401..420 (animal and plant
//        faces), profile hair 501..532 and profile faces 551..574
//   202  heads 601..652 and bodies 701..778
//   203  pictures: animals 801..872, creatures 901..929, events 951..970, objects 1001..1031,
//        buildings and vehicles 1051..1073, food and plants 1101..1141, sport 1151..1185,
//        others 1201..1248, babies 1301..1310
// Each part is drawn where the composer places it in the 1000 x 1000 square (its placement of
// the 55 x 55 grid), so that two parts drawn over the same square make one picture. Holes run
// the other way round, so that the winding fill leaves them open.
#include <cmath>
#include <utility>
#include <vector>

using ZorbPoly = std::vector<std::pair<double, double>>;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Box {
    double l, t, r, b;
    double W() const { return r - l; }
    double H() const { return b - t; }
    double Cx() const { return (l + r) / 2; }
    double Cy() const { return (t + b) / 2; }
};

Box Grid(double l, double t, double r, double b) { return {l * 1000 / 55, t * 1000 / 55, r * 1000 / 55, b * 1000 / 55}; }

// A rounded outline (superellipse of exponent e) in the box; reversed for a hole.
ZorbPoly Round(const Box& box, double e, bool hole = false, int steps = 48)
{
    ZorbPoly p;
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * kPi * (hole ? steps - i : i) / steps;
        const double c = std::cos(a), s = std::sin(a);
        const double x = std::copysign(std::pow(std::fabs(c), 2 / e), c);
        const double y = std::copysign(std::pow(std::fabs(s), 2 / e), s);
        p.push_back({box.Cx() + x * box.W() / 2, box.Cy() + y * box.H() / 2});
    }
    return p;
}

// An n-pointed star (inner = 1 a polygon).
ZorbPoly Star(const Box& box, int n, double inner, double turn = 0)
{
    ZorbPoly p;
    for (int i = 0; i < 2 * n; ++i) {
        const double a = -kPi / 2 + turn + kPi * i / n;
        const double r = i % 2 == 0 ? 1.0 : inner;
        p.push_back({box.Cx() + std::cos(a) * r * box.W() / 2, box.Cy() + std::sin(a) * r * box.H() / 2});
    }
    return p;
}

// A cap over the top of the box: the outer half outline, then the inner one back; teeth along
// the lower edge make a fringe.
ZorbPoly Cap(const Box& outer, const Box& inner, int teeth)
{
    ZorbPoly p;
    for (int i = 0; i <= 24; ++i) {
        const double a = kPi + kPi * i / 24;
        p.push_back({outer.Cx() + std::cos(a) * outer.W() / 2, outer.Cy() + std::sin(a) * outer.H() / 2});
    }
    for (int i = 24; i >= 0; --i) {
        const double a = kPi + kPi * i / 24;
        const double dip = teeth > 0 && i % 2 == 1 ? 1.0 + 0.6 / teeth : 1.0;
        p.push_back({inner.Cx() + std::cos(a) * inner.W() / 2, inner.Cy() + std::sin(a) * inner.H() / 2 * dip});
    }
    return p;
}

ZorbPoly Rect(const Box& b, bool hole = false)
{
    if (hole)
        return {{b.l, b.t}, {b.l, b.b}, {b.r, b.b}, {b.r, b.t}};
    return {{b.l, b.t}, {b.r, b.t}, {b.r, b.b}, {b.l, b.b}};
}

ZorbPoly Trapezoid(const Box& b, double top)
{
    const double inset = b.W() * (1 - top) / 2;
    return {{b.l + inset, b.t}, {b.r - inset, b.t}, {b.r, b.b}, {b.l, b.b}};
}

std::vector<ZorbPoly> Face(int n, const Box& place)
{
    // Shape, width and eyes vary with the number.
    const double e = 1.6 + (n % 5) * 0.35;
    const double narrow = 0.08 * ((n / 5) % 4);
    const Box face{place.l + place.W() * narrow / 2, place.t, place.r - place.W() * narrow / 2, place.b - 10};
    const double eye = face.W() * (0.07 + 0.015 * ((n / 20) % 5));
    const double ey = face.t + face.H() * (0.38 + 0.03 * (n % 3));
    std::vector<ZorbPoly> out{Round(face, e)};
    for (double cx : {face.l + face.W() * 0.32, face.l + face.W() * 0.68})
        out.push_back(Round(Box{cx - eye, ey - eye, cx + eye, ey + eye}, 2, true, 16));
    const double mw = face.W() * (0.15 + 0.05 * ((n / 7) % 4)), my = face.t + face.H() * 0.75;
    out.push_back(Round(Box{face.Cx() - mw, my - 12, face.Cx() + mw, my + 12}, 2, true, 16));
    return out;
}

std::vector<ZorbPoly> Hair(int n, double low)
{
    const Box face = Grid(14, 24, 42, 55);
    const double grow = 20 + (n % 6) * 25;
    const Box outer{face.l - grow, face.t - 120 - (n % 4) * 30, face.r + grow, face.t + face.H() * low};
    const Box inner{face.l + 20, face.t + 40, face.r - 20, face.t + face.H() * low};
    std::vector<ZorbPoly> out{Cap(outer, inner, (n / 6) % 5 * 2)};
    if (n % 3 == 2) // a bun or a knot on top
        out.push_back(Round(Box{face.Cx() - 70, outer.t - 90, face.Cx() + 70, outer.t + 40}, 2));
    return out;
}

std::vector<ZorbPoly> AnimalEars(int n)
{
    const Box face = Grid(14, 24, 42, 55);
    const double h = 120 + (n % 5) * 40, w = 90 + (n / 5) * 20;
    std::vector<ZorbPoly> out;
    for (int side = 0; side < 2; ++side) {
        const double x = side == 0 ? face.l + 60 : face.r - 60;
        if (n % 2 == 0)
            out.push_back({{x - w / 2, face.t + 60}, {x, face.t - h}, {x + w / 2, face.t + 60}});
        else
            out.push_back(Round(Box{x - w / 2, face.t - h, x + w / 2, face.t + 60}, 2));
    }
    return out;
}

std::vector<ZorbPoly> Profile(int n, bool hair)
{
    if (hair) {
        const Box head = Grid(2, 2, 52, 40);
        const double back = 40 + (n % 5) * 40;
        return {Cap(Box{head.l, head.t + (n % 4) * 20, head.r - back, head.b}, Box{head.l + 150, head.t + 160, head.r - back, head.b},
                    (n / 5) % 4)};
    }
    // A face seen from the side: the back of the head round, the nose and chin out front.
    const Box f = Grid(10, 24, 28, 55);
    const double nose = 40 + (n % 5) * 18, chin = (n / 5) % 3 * 15;
    return {{{f.l, f.t}, {f.r - 20, f.t}, {f.r, f.t + f.H() * 0.35}, {f.r + nose, f.t + f.H() * 0.5},
             {f.r, f.t + f.H() * 0.58}, {f.r, f.t + f.H() * 0.8}, {f.r - 30 + chin, f.b}, {f.l, f.b}}};
}

std::vector<ZorbPoly> Head(int n)
{
    const Box place = Grid(8, 2, 47, 35);
    std::vector<ZorbPoly> out{Round(place, 1.8 + (n % 4) * 0.4)};
    const double eye = 25 + (n % 3) * 10;
    for (double cx : {place.l + place.W() * 0.35, place.l + place.W() * 0.65})
        out.push_back(Round(Box{cx - eye, place.Cy() - eye, cx + eye, place.Cy() + eye}, 2, true, 16));
    if (n % 4 == 1) // a hat
        out.push_back(Rect(Box{place.l + 60, place.t - 10, place.r - 60, place.t + 90}));
    return out;
}

std::vector<ZorbPoly> Body(int n)
{
    const Box place = Grid(6, 28, 49, 55);
    const double top = 0.35 + (n % 6) * 0.1;
    std::vector<ZorbPoly> out{Trapezoid(Box{place.l + 80, place.t, place.r - 80, place.b}, top)};
    if (n % 2 == 1) { // arms out
        out.push_back(Rect(Box{place.l, place.t + 60, place.l + 110, place.t + 120 + (n % 5) * 30}));
        out.push_back(Rect(Box{place.r - 110, place.t + 60, place.r, place.t + 120 + (n % 5) * 30}));
    }
    return out;
}

// The pictures of set 203: a family of motifs per range, varied by the number.
std::vector<ZorbPoly> Picture(int family, int n)
{
    const Box all{60, 60, 940, 940};
    switch (family) {
    case 0: { // animals: a body, a head, legs
        const double bodyW = 520 + (n % 4) * 60;
        const Box body{200, 380, 200 + bodyW, 700};
        std::vector<ZorbPoly> out{Round(body, 2.2), Round(Box{body.r - 120, 200, body.r + 80, 420}, 2)};
        const int legs = n % 3 == 0 ? 2 : 4;
        for (int i = 0; i < legs; ++i) {
            const double x = body.l + 40 + i * (bodyW - 120) / (legs - 1);
            out.push_back(Rect(Box{x, 650, x + 50, 900}));
        }
        return out;
    }
    case 1: // creatures: spiky stars
        return {Star(all, 5 + n % 6, 0.35 + 0.05 * (n % 4))};
    case 2: { // events: a parcel with a bow
        const Box box{180, 360, 820, 900};
        return {Rect(box), Star(Box{340, 120, 660, 420}, 2 + n % 4, 0.3, kPi / 4)};
    }
    case 3: { // objects: a cup, a lamp or a bottle
        const double neck = 0.3 + 0.1 * (n % 5);
        return {Trapezoid(Box{240, 200, 760, 900}, neck), Round(Box{380, 80, 620, 260}, 2)};
    }
    case 4: { // buildings and vehicles
        if (n % 2 == 0) // a house: walls, roof, a door hole
            return {Rect(Box{200, 480, 800, 900}), {{140, 500}, {500, 140}, {860, 500}},
                    Rect(Box{440, 680, 560, 900}, true)};
        return {Rect(Box{100, 420, 900, 720}), Rect(Box{260, 280, 700, 440}), Round(Box{180, 640, 360, 820}, 2),
                Round(Box{640, 640, 820, 820}, 2)};
    }
    case 5: { // food and plants: petals or a fruit with a leaf
        if (n % 2 == 0)
            return {Star(all, 5 + n % 5, 0.55), Round(Box{400, 400, 600, 600}, 2, true, 20)};
        return {Round(Box{180, 260, 820, 900}, 2), {{500, 260}, {640, 80}, {700, 200}}};
    }
    case 6: { // sport: a ball with bands
        std::vector<ZorbPoly> out{Round(all, 2)};
        const int bands = 1 + n % 3;
        for (int i = 0; i < bands; ++i) {
            const double y = 200 + (i + 1) * 600.0 / (bands + 1);
            out.push_back(Rect(Box{160, y - 25, 840, y + 25}, true));
        }
        return out;
    }
    case 7: { // babies: a round head on a small body
        return {Round(Box{300, 100, 700, 500}, 2), Round(Box{250, 480, 750, 920}, 2.5 + (n % 3) * 0.5)};
    }
    default: // others: polygons and stars of every kind
        return {Star(all, 3 + n % 8, n % 2 ? 1.0 : 0.5, (n / 8) * kPi / 16)};
    }
}

struct Range {
    int set, first, count, kind;
};
// kind: 0 face, 1 child hair, 2 adult hair, 3 animal ears, 4 profile hair, 5 profile face,
// 6 head, 7 body, 100 + family: pictures.
const Range kRanges[] = {
    {201, 101, 133, 0}, {201, 251, 36, 1},  {201, 301, 60, 2},   {201, 401, 20, 3},   {201, 501, 32, 4},
    {201, 551, 24, 5},  {202, 601, 52, 6},  {202, 701, 78, 7},   {203, 801, 72, 100}, {203, 901, 29, 101},
    {203, 951, 20, 102}, {203, 1001, 31, 103}, {203, 1051, 23, 104}, {203, 1101, 41, 105}, {203, 1151, 35, 106},
    {203, 1301, 10, 107}, {203, 1201, 48, 108},
};

} // namespace

bool ZorbIsComposerSet(int set) { return set >= 201 && set <= 203; }

// The polygons of a composer design in the 1000 x 1000 square; false when there is none.
bool ZorbComposerDesign(int set, int index, std::vector<ZorbPoly>& out)
{
    for (const Range& r : kRanges) {
        if (r.set != set || index < r.first || index >= r.first + r.count)
            continue;
        const int n = index - r.first;
        switch (r.kind) {
        case 0:
            out = Face(n, Grid(14, 24, 42, 55));
            break;
        case 1:
            out = Hair(n, 0.35);
            break;
        case 2:
            out = Hair(n + 3, 0.3 + 0.1 * (n % 3));
            break;
        case 3:
            out = AnimalEars(n);
            break;
        case 4:
            out = Profile(n, true);
            break;
        case 5:
            out = Profile(n, false);
            break;
        case 6:
            out = Head(n);
            break;
        case 7:
            out = Body(n);
            break;
        default:
            out = Picture(r.kind - 100, n);
            break;
        }
        return !out.empty();
    }
    return false;
}
