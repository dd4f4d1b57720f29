// The clip-art categories' sets 206 to 234. Sample data made for this project: each set holds
// six simple pictures computed from the item number (a count, a proportion, a direction),
// loosely after the category's name; none is copied from any collection.
//
//   206 arrows        207 stars          208 houses and towers   209 crosses
//   210 flasks        211 sheets of paper 212 balls           213 cars and lorries
//   214 screens       215 suns, clouds, drops                   216 four-legged animals
//   217 birds         218 balloons       219 fish                220 fruit
//   221 insects       222 flowers        223 hammers and spanners 224 people
//   225 shopping bags 226 building blocks 227, 228 gear wheels   229 signs
//   230 hearts, drops and moons          231 regular polygons    232 polygon rings
//   233 lightning, plugs and bulbs       234 notes, speakers and play buttons
// Every picture is one piece in the 1000 x 1000 design square: solid outlines run clockwise on
// screen and holes the other way round, so that the winding fill leaves the holes open. Each
// drawing is scaled into the square with a margin, keeping its proportions.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using ZorbPoly = std::vector<std::pair<double, double>>;

namespace {

// Turns a set number and a 1-based item number into polygons. ZorbClipArtDesign checks both
// numbers, Picture picks the builder for the set and passes it k = index - 1, and the builder
// returns solid and hole outlines in rough coordinates that may leave the square. FitIntoSquare
// then scales all pieces together. The shape helpers pass their points through Orient, so a
// builder only says whether a piece is a hole. No state is kept between calls.
constexpr double kPi = 3.14159265358979323846;
// The builders index tables of six entries with k, such as angles in Arrow and points in
// StarPicture, so raising kItemsPerSet needs longer tables there.
constexpr int kFirstSet = 206, kLastSet = 234, kItemsPerSet = 6;
constexpr double kMargin = 40;

using Pieces = std::vector<ZorbPoly>;

// Twice the signed area, positive for a clockwise outline on screen (y grows downwards).
double Area2(const ZorbPoly& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& [x0, y0] = p[i];
        // The modulo joins the last point back to the first, so outlines don't repeat their
        // starting point. The box (0,0), (10,0), (10,10), (0,10) sums to 200, twice its area of
        // 100.
        const auto& [x1, y1] = p[(i + 1) % p.size()];
        a += x0 * y1 - x1 * y0;
    }
    return a;
}

ZorbPoly Orient(ZorbPoly p, bool hole)
{
    // A solid must have a positive area and a hole a negative one; the points are reversed exactly
    // when the sign disagrees with the flag.
    if ((Area2(p) < 0) != hole)
        std::reverse(p.begin(), p.end());
    return p;
}

ZorbPoly Ellipse(double cx, double cy, double rx, double ry, bool hole = false, int steps = 36)
{
    ZorbPoly p;
    // Stops one step short of the full turn, as the outline closes itself; 36 steps put a point
    // every 10 degrees.
    for (int i = 0; i < steps; ++i)
        p.push_back({cx + rx * std::cos(2 * kPi * i / steps), cy + ry * std::sin(2 * kPi * i / steps)});
    return Orient(p, hole);
}

ZorbPoly Circle(double cx, double cy, double r, bool hole = false) { return Ellipse(cx, cy, r, r, hole); }

ZorbPoly Box(double l, double t, double r, double b, bool hole = false)
{
    return Orient({{l, t}, {r, t}, {r, b}, {l, b}}, hole);
}

ZorbPoly Poly(ZorbPoly p, bool hole = false) { return Orient(std::move(p), hole); }

// A regular polygon or star: n corners, inner radius ratio (1 for a plain polygon).
ZorbPoly Star(double cx, double cy, double r, int n, double inner, bool hole = false, double turn = 0)
{
    ZorbPoly p;
    // An inner ratio of exactly 1.0 gives n corners; otherwise outer and inner corners alternate,
    // so 5 points give 10 corners 36 degrees apart.
    const int corners = inner == 1.0 ? n : 2 * n;
    for (int i = 0; i < corners; ++i) {
        // Starting at -kPi / 2 puts the first corner at the top, since y grows downwards; a
        // positive turn moves it clockwise.
        const double a = -kPi / 2 + turn + 2 * kPi * i / corners;
        const double rr = (inner == 1.0 || i % 2 == 0) ? r : r * inner;
        p.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return Orient(p, hole);
}

ZorbPoly Turned(ZorbPoly p, double cx, double cy, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    for (auto& [x, y] : p) {
        // Both offsets are taken before x is overwritten, because the new y also depends on the
        // old x. Positive angles turn clockwise on screen, and a rotation leaves the winding
        // unchanged.
        const double dx = x - cx, dy = y - cy;
        x = cx + dx * c - dy * s;
        y = cy + dx * s + dy * c;
    }
    return p;
}

// k runs 0..5 in every builder below.

Pieces Arrow(int k)
{
    const double shaft = 110 + 20 * (k % 3);
    ZorbPoly a{{100, 500 - shaft / 2}, {600, 500 - shaft / 2}, {600, 250}, {900, 500},
               {600, 750}, {600, 500 + shaft / 2}, {100, 500 + shaft / 2}};
    if (k == 5) // both ways
        a = {{100, 500}, {350, 250}, {350, 440}, {650, 440}, {650, 250}, {900, 500},
             {650, 750}, {650, 560}, {350, 560}, {350, 750}};
    // In order: right, down, left, up, up and to the right, and no turn for the two-headed arrow.
    const double angles[] = {0, kPi / 2, kPi, -kPi / 2, -kPi / 4, 0};
    return {Poly(Turned(a, 500, 500, angles[k]))};
}

Pieces StarPicture(int k)
{
    const int points[] = {4, 5, 6, 7, 8, 12};
    // The ratio runs from 0.35 to 0.60 and never reaches 1.0, which would make Star draw a plain
    // polygon.
    return {Star(500, 500, 450, points[k], 0.35 + 0.05 * k)};
}

Pieces House(int k)
{
    // Later houses are narrower and taller, from 500 by 300 to 250 by 750. The last roof peaks at
    // y = -100, outside the square, which FitIntoSquare corrects.
    const double w = 500 - 50 * k, tall = 300 + 90 * k;
    const double l = 500 - w / 2, r = 500 + w / 2;
    return {Box(l, 900 - tall, r, 900), Poly({{l - 60, 900 - tall}, {500, 900 - tall - 250}, {r + 60, 900 - tall}}),
            Box(500 - w / 8, 900 - tall / 3, 500 + w / 8, 900, true)};
}

Pieces Cross(int k)
{
    const double arm = 90 + 25 * k;
    Pieces p{Box(500 - arm, 100, 500 + arm, 900), Box(100, 500 - arm, 900, 500 + arm)};
    // The cross is cut out of the disc with three holes that meet edge to edge. With two full bars
    // crossing, the centre would count 1 - 1 - 1 = -1, which is not zero, and the winding fill
    // would paint it.
    if (k >= 3) // in a ring
        p = {Circle(500, 500, 450), Box(500 - arm / 2, 180, 500 + arm / 2, 820, true),
             Box(180, 500 - arm / 2, 500 - arm / 2, 500 + arm / 2, true),
             Box(500 + arm / 2, 500 - arm / 2, 820, 500 + arm / 2, true)};
    return p;
}

Pieces Flask(int k)
{
    const double neck = 60 + 15 * k;
    // Odd items are a straight tube whose circle of the same half-width rounds off the bottom;
    // even ones widen from the neck to the base along the shared edge at y = 420.
    if (k % 2 == 1) // test tube
        return {Box(500 - neck, 100, 500 + neck, 800), Circle(500, 800, neck)};
    const double base = 250 + 40 * k;
    return {Box(500 - neck, 100, 500 + neck, 420), Poly({{500 - neck, 420}, {500 + neck, 420}, {500 + base, 880}, {500 - base, 880}})};
}

Pieces Paper(int k)
{
    const double w = 600, h = 800, fold = 120 + 20 * k;
    Pieces p{Poly({{200, 100}, {200 + w - fold, 100}, {200 + w, 100 + fold}, {200 + w, 100 + h}, {200, 100 + h}})};
    // One to six lines, 90 apart. The deepest fold ends at y = 320, level with the first line, and
    // the sixth line ends at 800, above the lower edge at 900.
    for (int line = 0; line < k + 1; ++line)
        p.push_back(Box(280, 320 + line * 90, 720, 350 + line * 90, true));
    return p;
}

Pieces Ball(int k)
{
    Pieces p{Circle(500, 500, 420)};
    for (int seam = 0; seam < k; ++seam) // bands across the ball
        p.push_back(Box(140 + seam * 20, 260 + seam * 110, 860 - seam * 20, 290 + seam * 110, true));
    // The item without bands gets a pentagon hole instead, so it is not a bare disc.
    if (k == 0)
        p.push_back(Star(500, 500, 130, 5, 1.0, true));
    return p;
}

Pieces Car(int k)
{
    const double len = 700 + 30 * k, l = 500 - len / 2, r = 500 + len / 2;
    const double cab = k >= 3 ? 0.35 : 0.6; // lorries have a short cab
    // The cabin is centred and len * cab wide at its foot, 80 less on each side at the top: for k
    // = 0 that is 420 below and 260 above. The wheels overlap the body with the same winding, so
    // they merge with it.
    Pieces p{Box(l, 450, r, 700),
             Poly({{l + len * (1 - cab) / 2, 450}, {l + len * (1 - cab) / 2 + 80, 250}, {r - len * (1 - cab) / 2 - 80, 250},
                   {r - len * (1 - cab) / 2, 450}}),
             Circle(l + 150, 720, 90 + 5 * k), Circle(r - 150, 720, 90 + 5 * k)};
    return p;
}

Pieces Screen(int k)
{
    const double w = 750 - 40 * k, h = 500 - 20 * k;
    const double l = 500 - w / 2, t = 150;
    Pieces p{Box(l, t, l + w, t + h), Box(l + 40, t + 40, l + w - 40, t + h - 40, true),
             Box(450, t + h, 550, t + h + 120), Box(330, t + h + 120, 670, t + h + 170)};
    // The mark is solid inside the screen's hole, so the winding there is 1 - 1 + 1 = 1 and it
    // shows.
    if (k % 2 == 1) // a play mark on the screen
        p.push_back(Poly({{460, t + h / 2 - 70}, {580, t + h / 2}, {460, t + h / 2 + 70}}));
    return p;
}

Pieces Weather(int k)
{
    switch (k) {
    case 0:
        return {Circle(500, 500, 220), Star(500, 500, 450, 12, 0.55)};
    case 1:
        return {Circle(380, 560, 200), Circle(600, 480, 240), Circle(760, 600, 150), Box(380, 600, 760, 760)};
    case 2: // drop
    {
        // The outline starts at the tip, follows the arc from -30 degrees through the bottom to
        // 150 degrees, and ends at the mirror image of the arc's first point.
        ZorbPoly d{{500, 80}};
        for (int i = 0; i <= 24; ++i) {
            const double a = kPi * i / 24 - kPi / 6;
            d.push_back({500 + 300 * std::cos(a), 620 + 300 * std::sin(a)});
        }
        d.push_back({500 - 300 * std::cos(kPi / 6), 620 - 300 * std::sin(kPi / 6)});
        return {Poly(d)};
    }
    case 3: // lightning
        return {Poly({{550, 80}, {250, 560}, {470, 560}, {380, 920}, {750, 400}, {520, 400}})};
    case 4: // snowflake
        // The smaller star is turned 30 degrees, half the spacing of six points, so its points
        // fall between those of the larger one.
        return {Star(500, 500, 450, 6, 0.2), Star(500, 500, 300, 6, 0.3, false, kPi / 6)};
    default: // crescent
        return {Circle(500, 500, 400), Circle(650, 420, 330, true)};
    }
}

Pieces Animal(int k)
{
    const double body = 280 + 20 * k, leg = 150 + 30 * (k % 3);
    Pieces p{Ellipse(480, 500, body, 170), Circle(480 + body + 60, 380, 120 - 5 * k)};
    // The legs start at y = 560, inside the body, so that no gap shows where they join its curved
    // underside.
    for (int i = 0; i < 4; ++i)
        p.push_back(Box(480 - body * 0.8 + i * body * 0.5, 560, 480 - body * 0.8 + i * body * 0.5 + 50, 560 + leg));
    if (k % 2 == 0) // tail
        p.push_back(Poly({{480 - body, 460}, {480 - body - 150, 330}, {480 - body - 110, 300}, {480 - body + 20, 430}}));
    return p;
}

Pieces Bird(int k)
{
    const double wing = 200 + 40 * k;
    // The beak begins at x = 850, just inside the head's edge at 860, and the wing tip climbs from
    // y = 360 to 160 as k grows.
    return {Ellipse(480, 560, 260, 150), Circle(760, 440, 100),
            Poly({{850, 420}, {960 - 10 * k, 460}, {850, 480}}),
            Poly({{380, 520}, {560, 520}, {300 + 10 * k, 560 - wing}})};
}

Pieces Balloon(int k)
{
    Pieces p;
    const int count = 1 + k % 3;
    for (int i = 0; i < count; ++i) {
        // Dividing by 2.0 keeps the row centred: two balloons stand at 385 and 615, where integer
        // division would put them at 500 and 730. The middle one of three is raised by 60.
        const double cx = 500 + (i - (count - 1) / 2.0) * 230, cy = 380 - (i % 2) * 60;
        const double rx = 160 + 20 * (k / 3), ry = rx * 1.25;
        p.push_back(Ellipse(cx, cy, rx, ry));
        // Each string begins 10 above the balloon's lower end, so the two overlap, and all strings
        // end at the same point below x = 500.
        p.push_back(Poly({{cx - 10, cy + ry - 10}, {cx + 10, cy + ry - 10}, {500 + 8, 920}, {500 - 8, 920}}));
    }
    return p;
}

Pieces Fish(int k)
{
    const double len = 320 + 20 * k, ht = 150 + 20 * (k % 3);
    // The tail begins 40 inside the body's right end so that the two join; the eye is a hole on
    // the left.
    return {Ellipse(450, 500, len, ht), Poly({{450 + len - 40, 500}, {450 + len + 200, 500 - ht}, {450 + len + 200, 500 + ht}}),
            Circle(450 - len * 0.6, 470, 30, true)};
}

Pieces Fruit(int k)
{
    if (k >= 3) { // cherries
        const double r = 120 + 20 * (k - 3);
        // The two stems are mirror images that meet near (500, 120). Mirroring flips the order of
        // the points, and Poly turns both the same way again.
        return {Circle(330, 700, r), Circle(670, 700, r), Poly({{330, 700 - r}, {500, 120}, {520, 140}, {350, 700 - r}}),
                Poly({{670, 700 - r}, {500, 120}, {480, 140}, {650, 700 - r}})};
    }
    const double r = 300 + 30 * k;
    return {Circle(400, 560, r * 0.9), Circle(600, 560, r * 0.9), Box(480, 560 - r - 120, 520, 560 - r + 40),
            Ellipse(600, 560 - r - 60, 90, 40)};
}

Pieces Insect(int k)
{
    const int segments = 2 + k % 3;
    Pieces p;
    for (int i = 0; i < segments; ++i)
        p.push_back(Circle(500, 220 + i * (560.0 / segments), 140 - 10 * i));
    // The side factor mirrors the legs, which lists the left ones anticlockwise. Poly reverses
    // those; otherwise they would count against the body and cancel it where they overlap.
    for (int side = -1; side <= 1; side += 2)
        for (int leg = 0; leg < 3; ++leg)
            p.push_back(Poly({{500, 400 + leg * 120}, {500 + side * (300 + 20 * k), 320 + leg * 150 + 40 * (k / 3)},
                              {500 + side * (300 + 20 * k), 350 + leg * 150 + 40 * (k / 3)}, {500, 430 + leg * 120}}));
    return p;
}

Pieces Flower(int k)
{
    if (k == 5) // tree
        return {Poly({{500, 80}, {850, 650}, {150, 650}}), Box(440, 650, 560, 900)};
    const int petals = 4 + k;
    Pieces p{Box(480, 500, 520, 920)};
    // Four to eight petals sit evenly on a circle of radius 170 around the flower's centre; their
    // radius shrinks from 110 to 78 as their number grows.
    for (int i = 0; i < petals; ++i) {
        const double a = 2 * kPi * i / petals;
        p.push_back(Circle(500 + 170 * std::cos(a), 330 + 170 * std::sin(a), 110 - 8 * k));
    }
    p.push_back(Circle(500, 330, 90));
    return p;
}

Pieces Tool(int k)
{
    if (k % 2 == 0) { // hammer
        const double head = 300 + 60 * (k / 2);
        return {Box(460, 300, 540, 900), Box(500 - head / 2, 120, 500 + head / 2, 300)};
    }
    // spanner: a handle with an open jaw at one end
    const double jaw = 150 + 30 * (k / 2);
    // Only the handle turns, by 0, 22.5 and 45 degrees for k = 1, 3 and 5, while the jaw stays
    // upright.
    return {Poly(Turned({{450, 380}, {550, 380}, {550, 900}, {450, 900}}, 500, 500, kPi / 8 * (k / 2))),
            Circle(500, 280, jaw), Box(500 - jaw / 3, 280 - jaw - 10, 500 + jaw / 3, 300, true)};
}

Pieces Person(int k)
{
    const double head = 100 + 10 * k, shoulders = 180 + 30 * (k % 3);
    const bool skirt = k >= 3;
    // The centre moves down with the radius, so the top of every head stays at y = 100.
    Pieces p{Circle(500, 100 + head, head)};
    // The head ends at 100 + 2 * head, which leaves a gap of 20 above the torso.
    const double neck = 120 + 2 * head;
    if (skirt)
        p.push_back(Poly({{500 - shoulders / 2, neck}, {500 + shoulders / 2, neck}, {500 + shoulders, 700}, {500 - shoulders, 700}}));
    else
        p.push_back(Box(500 - shoulders / 2, neck, 500 + shoulders / 2, 650));
    p.push_back(Box(500 - shoulders / 2 - 60, neck, 500 - shoulders / 2 - 10, 600));
    p.push_back(Box(500 + shoulders / 2 + 10, neck, 500 + shoulders / 2 + 60, 600));
    // The legs must start where the clothing ends, at 700 under a skirt and at 650 otherwise.
    p.push_back(Box(500 - shoulders / 2 + 10, skirt ? 700 : 650, 500 - 15, 920));
    p.push_back(Box(500 + 15, skirt ? 700 : 650, 500 + shoulders / 2 - 10, 920));
    return p;
}

Pieces Bag(int k)
{
    const double w = 500 + 40 * k, h = 500 + 20 * (k % 3);
    const double l = 500 - w / 2, t = 900 - h;
    if (k == 5) // basket on wheels
        return {Poly({{150, 250}, {850, 250}, {750, 650}, {250, 650}}), Box(80, 200, 200, 260), Circle(300, 760, 80), Circle(700, 760, 80)};
    // The handle is an ellipse with a smaller one cut from it, centred on the bag's upper edge.
    // Above the edge the inside counts 1 - 1 = 0 and stays open; below it the bag adds 1, so its
    // front stays filled.
    return {Box(l, t, l + w, 900), Ellipse(500, t, w / 4, 180 + 20 * k), Ellipse(500, t, w / 4 - 40, 140 + 20 * k, true),
            Box(500 - w / 4 - 1, t - 1, 500 + w / 4 + 1, t + 1)};
}

Pieces Blocks(int k)
{
    Pieces p;
    const int rows = 1 + k % 3, size = 200 + 20 * (k / 3);
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < rows - row; ++i) {
            // Each row is centred and one block shorter than the one below. With k = 1 and blocks
            // of 200, the lower row starts at 300 and 500 and the upper block at 400.
            const double l = 500 - (rows - row) * size / 2.0 + i * size, b = 900 - row * size;
            // The insets of 5 keep neighbours 10 apart and rows 5 apart, so the blocks don't merge
            // into one shape.
            p.push_back(Box(l + 5, b - size + 5, l + size - 5, b));
            p.push_back(Circle(l + size / 2.0, b - size / 2.0, size / 5.0, true));
        }
    if (k / 3 == 1)
        p.push_back(Star(500, 900 - rows * size - 120, 100, 5, 0.45));
    return p;
}

Pieces Gear(int k, int style)
{
    // Style 0 gives even tooth counts, 6 to 16, and style 1 odd ones, 7 to 17, so sets 227 and 228
    // never repeat a count.
    const int teeth = 6 + 2 * k + style;
    Pieces p{Star(500, 500, 450, teeth, 0.78 - 0.02 * style)};
    p.back() = Orient(p.back(), false);
    p.push_back(Circle(500, 500, 140 + 15 * k, true));
    // A solid disc inside the hole brings the winding back to 1, which leaves a separate hub in
    // the middle.
    if (style == 1)
        p.push_back(Circle(500, 500, 60, false));
    return p;
}

Pieces Sign(int k)
{
    switch (k) {
    case 0: // prohibition
        return {Circle(500, 500, 450), Circle(500, 500, 370, true), Poly(Turned({{140, 460}, {860, 460}, {860, 540}, {140, 540}}, 500, 500, kPi / 4))};
    case 1: // warning
        return {Star(500, 560, 480, 3, 1.0), Star(500, 560, 330, 3, 1.0, true), Box(470, 400, 530, 620), Circle(500, 680, 35)};
    case 2: // stop
        // Corners of an octagon are 45 degrees apart, so a turn of 22.5 degrees lays an edge flat
        // along the top.
        return {Star(500, 500, 450, 8, 1.0, false, kPi / 8), Box(220, 450, 780, 550, true)};
    case 3: // diamond
        return {Star(500, 500, 450, 4, 1.0), Star(500, 500, 340, 4, 1.0, true)};
    case 4: // exit arrow in a box
        return {Box(100, 200, 900, 800), Poly({{250, 450}, {550, 450}, {550, 330}, {750, 500}, {550, 670}, {550, 550}, {250, 550}}, true)};
    default: // information
        return {Circle(500, 500, 450), Circle(500, 300, 60, true), Box(450, 420, 550, 760, true)};
    }
}

Pieces Symbol(int k)
{
    switch (k) {
    case 0: { // heart
        ZorbPoly h;
        for (int i = 0; i < 48; ++i) {
            const double t = 2 * kPi * i / 48;
            // The y term is subtracted because y grows downwards. At t = 0 it gives 450 - 25 * 5 =
            // 325, the notch, and at t = kPi 450 + 25 * 17 = 875, the lower tip.
            h.push_back({500 + 400 * std::pow(std::sin(t), 3),
                         450 - 25 * (13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t))});
        }
        return {Poly(h)};
    }
    case 1:
        // Shares the drop of set 215, so a change to that drawing shows here too.
        return Weather(2);
    case 2:
        return {Circle(500, 500, 400), Circle(360, 420, 320, true)};
    case 3: // check mark
        return {Poly({{100, 500}, {220, 380}, {400, 560}, {800, 160}, {920, 280}, {400, 800}})};
    case 4: // plus
        return {Box(430, 120, 570, 880), Box(120, 430, 880, 570)};
    default: // ring
        return {Circle(500, 500, 420), Circle(500, 500, 250, true)};
    }
}

Pieces RegularPolygon(int k) { return {Star(500, 500, 450, 3 + k, 1.0)}; }

Pieces PolygonRing(int k)
{
    const int n = 3 + k;
    return {Star(500, 500, 450, n, 1.0), Star(500, 500, 300, n, 1.0, true, kPi / n)};
}

Pieces Electrical(int k)
{
    // Each motif serves two items, k and k + 3, and k varies its size: the plug's pins are 50 wide
    // for k = 1 and 80 for k = 4.
    switch (k % 3) {
    case 0: // bolt
        return {Poly({{600, 60}, {200, 540}, {460, 540}, {360, 940}, {800, 400}, {540, 400}, {640 + 20.0 * k, 60}})};
    case 1: { // plug
        const double pin = 40 + 10 * k;
        return {Box(250, 350, 750, 700), Box(350, 100, 350 + pin, 350), Box(650 - pin, 100, 650, 350), Box(460, 700, 540, 920)};
    }
    default: // bulb
        return {Circle(500, 380, 280 + 10 * k), Box(390, 600, 610, 820), Box(420, 820, 580, 900)};
    }
}

Pieces Audiovisual(int k)
{
    switch (k % 3) {
    case 0: { // note
        const double stem = 500 + 60 * k;
        return {Ellipse(380, 780, 150, 110), Box(490, 780 - stem, 540, 780), Poly({{490, 780 - stem}, {800, 780 - stem + 140}, {800, 780 - stem + 220}, {540, 780 - stem + 100}})};
    }
    case 1: { // speaker
        Pieces p{Box(150, 380, 330, 620), Poly({{330, 380}, {560, 180}, {560, 820}, {330, 620}})};
        // One bar for k = 1 and three for k = 4, each 100 further right and reaching 60 further up
        // and down than the last.
        for (int wave = 0; wave < k / 2 + 1; ++wave)
            p.push_back(Box(640 + wave * 100, 380 - wave * 60, 680 + wave * 100, 620 + wave * 60));
        return p;
    }
    default: // play button
        // The triangle is cut out of the disc; its half-height is 220 for k = 2 and 250 for k = 5.
        return {Circle(500, 500, 450), Poly({{400, 300 - 10.0 * k}, {720, 500}, {400, 700 + 10.0 * k}}, true)};
    }
}

Pieces Picture(int set, int k)
{
    // A new set needs a case here as well as a wider range in kFirstSet and kLastSet: the
    // default's empty result makes ZorbClipArtDesign return false.
    switch (set) {
    case 206: return Arrow(k);
    case 207: return StarPicture(k);
    case 208: return House(k);
    case 209: return Cross(k);
    case 210: return Flask(k);
    case 211: return Paper(k);
    case 212: return Ball(k);
    case 213: return Car(k);
    case 214: return Screen(k);
    case 215: return Weather(k);
    case 216: return Animal(k);
    case 217: return Bird(k);
    case 218: return Balloon(k);
    case 219: return Fish(k);
    case 220: return Fruit(k);
    case 221: return Insect(k);
    case 222: return Flower(k);
    case 223: return Tool(k);
    case 224: return Person(k);
    case 225: return Bag(k);
    case 226: return Blocks(k);
    case 227: return Gear(k, 0);
    case 228: return Gear(k, 1);
    case 229: return Sign(k);
    case 230: return Symbol(k);
    case 231: return RegularPolygon(k);
    case 232: return PolygonRing(k);
    case 233: return Electrical(k);
    case 234: return Audiovisual(k);
    default: return {};
    }
}

// Scales the drawing into the square with a margin, centred and keeping its proportions.
void FitIntoSquare(Pieces& pieces)
{
    // The start values lie far outside any drawing, so the first point replaces them all. An empty
    // list would leave them in place and give a meaningless scale, so the caller rules that out
    // first.
    double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
    for (const auto& poly : pieces)
        for (const auto& [x, y] : poly) {
            l = std::min(l, x), t = std::min(t, y);
            r = std::max(r, x), b = std::max(b, y);
        }
    const double side = 1000 - 2 * kMargin;
    // The longer side fills the 920 between the margins and the shorter one is centred. The first
    // house is 620 by 550, so the scale is about 1.48 and its top lands near y = 92. The scale is
    // positive, so solids and holes keep their winding.
    const double scale = side / std::max(r - l, b - t);
    const double ox = kMargin + (side - (r - l) * scale) / 2, oy = kMargin + (side - (b - t) * scale) / 2;
    for (auto& poly : pieces)
        for (auto& [x, y] : poly) {
            x = ox + (x - l) * scale;
            y = oy + (y - t) * scale;
        }
}

} // namespace

bool ZorbIsClipArtSet(int set) { return set >= kFirstSet && set <= kLastSet; }

bool ZorbClipArtDesign(int set, int index, std::vector<ZorbPoly>& out)
{
    // Items count from 1 here and from 0 in the builders. On each false return, out is left as it
    // was.
    if (!ZorbIsClipArtSet(set) || index < 1 || index > kItemsPerSet)
        return false;
    Pieces pieces = Picture(set, index - 1);
    if (pieces.empty())
        return false;
    FitIntoSquare(pieces);
    out = std::move(pieces);
    return true;
}
