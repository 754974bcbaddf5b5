#include "frontend/resources/art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// ------------------------------------------------------------------ cursors

// 'X' black, 'o' white, anything else transparent.
Indexed from_pixel_art(const std::vector<const char *> &rows) {
    constexpr int SIZE = 32;
    Indexed img{SIZE, SIZE, std::vector<uint8_t>(SIZE * SIZE, TRANSPARENT)};
    if (rows.size() > SIZE) throw std::runtime_error("cursor art taller than 32 rows");
    for (size_t y = 0; y < rows.size(); ++y) {
        const std::string row = rows[y];
        if (row.size() > SIZE) throw std::runtime_error("cursor art wider than 32 columns");
        for (size_t x = 0; x < row.size(); ++x)
            img.px[y * SIZE + x] = row[x] == 'X' ? INK_BLACK : row[x] == 'o' ? INK_WHITE : TRANSPARENT;
    }
    return img;
}

// ------------------------------------------------------------------ shapes

constexpr double PI = 3.14159265358979323846;

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double length(Vec a) { return std::sqrt(dot(a, a)); }
Vec polar(double r, double degrees) { return {r * std::cos(degrees * PI / 180), r * std::sin(degrees * PI / 180)}; }

// Signed distances, negative inside. Angles are in degrees on the screen,
// y down: 0 points right, 90 down, 270 up.
double circle(Vec p, Vec c, double r) { return length(p - c) - r; }

double segment(Vec p, Vec a, Vec b, double r) {
    const Vec pa = p - a, ba = b - a;
    const double h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}

// A stroke of half-width r along the circle of radius R around c, from
// angle `from` clockwise through `sweep` degrees, with round ends.
double arc(Vec p, Vec c, double R, double from, double sweep, double r) {
    const Vec d = p - c;
    double a = std::atan2(d.y, d.x) * 180 / PI - from;
    a -= 360 * std::floor(a / 360);
    if (a <= sweep) return std::fabs(length(d) - R) - r;
    return std::min(length(p - (c + polar(R, from))), length(p - (c + polar(R, from + sweep)))) - r;
}

// Exact distance to a closed polygon, signed by the even-odd rule.
double polygon(Vec p, const std::vector<Vec> &v) {
    double d = dot(p - v[0], p - v[0]);
    double sign = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        const Vec e = v[j] - v[i], w = p - v[i];
        const Vec b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
        d = std::min(d, dot(b, b));
        const bool up = p.y >= v[i].y, down = p.y < v[j].y, left = e.x * w.y > e.y * w.x;
        if ((up && down && left) || (!up && !down && !left)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

// ------------------------------------------------------------------ painting

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The face colour the icons are painted on.
const Rgb FACE_RGB = {32 / 63.0, 32 / 63.0, 32 / 63.0};

using Shape = std::function<double(Vec)>;
using Paint = std::function<Rgb(Vec)>;

// Painted in order over the face, each where its shape is negative.
struct Layer {
    Shape shape;
    Paint paint;
};

Paint flat(Rgb c) {
    return [c](Vec) { return c; };
}
Shape offset(Shape s, Vec by) {
    return [s, by](Vec p) { return s(p - by); };
}
Shape grow(Shape s, double by) {
    return [s, by](Vec p) { return s(p) - by; };
}

struct Painted {
    int w, h;
    std::vector<Rgb> rgb;
    std::vector<bool> bare;   // no layer reaches into the pixel: pure face
};

// Each pixel averages 8 x 8 samples where a shape's edge passes through it
// and takes its centre elsewhere. The distances are never more than the true
// ones, so a centre farther than half the pixel's diagonal from every edge
// stands for the whole pixel (a caption, whose shape is whole pixels, says
// 1 or -1).
Painted paint(int w, int h, const std::vector<Layer> &layers) {
    constexpr int SAMPLES = 8;
    Painted out{w, h, std::vector<Rgb>(size_t(w) * h), std::vector<bool>(size_t(w) * h)};
    auto sample = [&layers](Vec p, bool &touched) {
        Rgb c = FACE_RGB;
        for (const Layer &l : layers)
            if (l.shape(p) < 0) {
                c = l.paint(p);
                touched = true;
            }
        return c;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Vec centre{x + 0.5, y + 0.5};
            bool edge = false;
            for (const Layer &l : layers) edge = edge || std::fabs(l.shape(centre)) < 0.75;
            bool touched = false;
            Rgb c{0, 0, 0};
            if (!edge) {
                c = sample(centre, touched);
            } else {
                for (int sy = 0; sy < SAMPLES; ++sy)
                    for (int sx = 0; sx < SAMPLES; ++sx) {
                        const Rgb s = sample({x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES}, touched);
                        c = {c.r + s.r, c.g + s.g, c.b + s.b};
                    }
                constexpr double n = SAMPLES * SAMPLES;
                c = {c.r / n, c.g / n, c.b / n};
            }
            out.rgb[size_t(y) * w + x] = c;
            out.bare[size_t(y) * w + x] = !touched;
        }
    return out;
}

Shape union_of(std::vector<Shape> parts) {
    return [parts](Vec p) {
        double d = 1e9;
        for (const Shape &s : parts) d = std::min(d, s(p));
        return d;
    };
}

// A drop shadow, a dark rim and the body: how every icon stands on the face.
void add_raised(std::vector<Layer> &layers, Shape body, Rgb rim, Paint fill) {
    layers.push_back({offset(grow(body, 1.0), {1.2, 1.4}), flat({0.30, 0.30, 0.32})});
    layers.push_back({grow(body, 1.0), flat(rim)});
    layers.push_back({body, fill});
}

// Light from the upper left: `light` at the highlight, `dark` at the far rim.
Paint radial(Vec highlight, double reach, Rgb light, Rgb dark) {
    return [=](Vec p) { return mix(light, dark, length(p - highlight) / reach); };
}

const Rgb WHITE = {0.98, 0.98, 0.98};

Painted paint_error() {
    std::vector<Layer> layers;
    const Vec c{16, 16};
    add_raised(layers, [c](Vec p) { return circle(p, c, 12.5); }, {0.32, 0.02, 0.02},
               radial({11.5, 10.5}, 19, {1.00, 0.45, 0.38}, {0.62, 0.03, 0.03}));
    const Shape cross = [](Vec p) {
        return std::min(segment(p, {11, 11}, {21, 21}, 2.3), segment(p, {21, 11}, {11, 21}, 2.3));
    };
    layers.push_back({cross, flat(WHITE)});
    return paint(32, 32, layers);
}

Painted paint_warning() {
    std::vector<Layer> layers;
    // A triangle whose corners are rounded by growing a smaller one.
    const std::vector<Vec> corners = {{16, 6}, {26.5, 25.5}, {5.5, 25.5}};
    const Shape body = [corners](Vec p) { return polygon(p, corners) - 2; };
    add_raised(layers, body, {0.40, 0.26, 0.00},
               [](Vec p) { return mix({1.00, 0.93, 0.45}, {0.93, 0.62, 0.02}, (p.y - 4) / 24); });
    const std::vector<Vec> bar = {{14.5, 11.5}, {17.5, 11.5}, {16.7, 19.5}, {15.3, 19.5}};
    const Shape mark = [bar](Vec p) { return std::min(polygon(p, bar) - 0.4, circle(p, {16, 22.8}, 1.7)); };
    layers.push_back({mark, flat({0.08, 0.06, 0.02})});
    return paint(32, 32, layers);
}

Painted paint_prompt() {
    std::vector<Layer> layers;
    const Vec c{16, 16};
    add_raised(layers, [c](Vec p) { return circle(p, c, 12.5); }, {0.02, 0.08, 0.30},
               radial({11.5, 10.5}, 19, {0.55, 0.80, 1.00}, {0.06, 0.25, 0.72}));
    // The hook from the left round the top to the lower right, then the
    // stem and the dot.
    const Vec hook{16, 12.5};
    const Vec hook_end = hook + polar(4.3, 45);
    const Shape mark = [hook, hook_end](Vec p) {
        return std::min({arc(p, hook, 4.3, 165, 240, 1.6), segment(p, hook_end, {16, 17.5}, 1.6),
                         segment(p, {16, 17.5}, {16, 18.8}, 1.6), circle(p, {16, 23.3}, 1.8)});
    };
    layers.push_back({mark, flat(WHITE)});
    return paint(32, 32, layers);
}

// ------------------------------------------------------------------ the logo

constexpr int LOGO_W = 196, LOGO_H = 80;

struct Word {
    Shape shape;
    double width;
};

// "orvix" in round-ended strokes 8 pixels wide on an x-height from `top` to
// `bottom`, starting at x 0.
Word logo_word(double top, double bottom) {
    constexpr double r = 4;   // half the stroke
    const double mid = (top + bottom) / 2, half = (bottom - top) / 2;
    std::vector<Shape> letters;
    double x = 0;
    // o
    const Vec o{x + half, mid};
    letters.push_back([o, half](Vec p) { return std::fabs(length(p - o) - (half - r)) - r; });
    x += 2 * half + 6;
    // r: the stem and its shoulder
    const Vec stem_top{x + r, top + r}, stem_bottom{x + r, bottom - r};
    const double shoulder = 12;
    const Vec bend{x + r + shoulder, top + r + shoulder};
    letters.push_back([=](Vec p) {
        return std::min(segment(p, stem_top, stem_bottom, r), arc(p, bend, shoulder, 180, 130, r));
    });
    x += 2 * r + shoulder + shoulder * std::cos(50 * PI / 180) + 3;
    // v
    const Vec v1{x + r, top + r}, v2{x + 26, top + r}, vb{x + 15, bottom - r};
    letters.push_back([=](Vec p) { return std::min(segment(p, v1, vb, r), segment(p, v2, vb, r)); });
    x += 30 + 5;
    // i and its dot
    const Vec i1{x + r, top + r}, i2{x + r, bottom - r}, dot_c{x + r, top - 8};
    letters.push_back([=](Vec p) { return std::min(segment(p, i1, i2, r), circle(p, dot_c, 4.5)); });
    x += 2 * r + 5;
    // x
    const Vec x1{x + r, top + r}, x2{x + 26, top + r}, x3{x + r, bottom - r}, x4{x + 26, bottom - r};
    letters.push_back([=](Vec p) { return std::min(segment(p, x1, x4, r), segment(p, x2, x3, r)); });
    return {union_of(letters), x + 26 + r};
}

// The width of a text set in `font`, without its last trailing blank.
int text_width(const std::vector<Glyph> &font, const std::string &text) {
    int w = 0;
    for (unsigned char ch : text) w += font.at(ch - NORMAL_FIRST).width;
    return w - 1;
}

// A text set in `font` with its top left at (x, y), as a shape of whole pixels.
Shape text_shape(const std::vector<Glyph> &font, const std::string &text, int x, int y) {
    std::vector<std::pair<int, int>> ink;
    for (unsigned char ch : text) {
        const Glyph &g = font.at(ch - NORMAL_FIRST);
        for (int gy = 0; gy < NORMAL_HEIGHT; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if (g.rows[gy][gx] == '#') ink.push_back({x + gx, y + gy});
        x += g.width;
    }
    std::sort(ink.begin(), ink.end());
    return [ink](Vec p) {
        const std::pair<int, int> at{int(std::floor(p.x)), int(std::floor(p.y))};
        return std::binary_search(ink.begin(), ink.end(), at) ? -1.0 : 1.0;
    };
}

Painted paint_logo(const std::vector<Glyph> &font) {
    constexpr double top = 16, bottom = 49;
    const Word drawn = logo_word(top, bottom);
    const double left = std::round((LOGO_W - drawn.width) / 2), word_width = drawn.width;
    const Shape word = offset(drawn.shape, {left, 0});
    const double horizon = (top + bottom) / 2 + 1;
    std::vector<Layer> layers;
    layers.push_back({offset(grow(word, 1.5), {2.5, 2.5}), flat({0.28, 0.28, 0.31})});
    layers.push_back({grow(word, 1.5), flat({0.02, 0.05, 0.20})});
    // Chrome: a bright sky above the horizon, a dark ground rising to light
    // below it.
    layers.push_back({word, [=](Vec p) {
                          if (p.y < horizon)
                              return mix({0.93, 0.97, 1.00}, {0.30, 0.62, 0.98}, (p.y - top) / (horizon - top));
                          return mix({0.04, 0.16, 0.50}, {0.50, 0.80, 1.00}, (p.y - horizon) / (bottom - horizon));
                      }});
    // The CPC's red, green and blue, one bar each under the word.
    const double bar_y = 57, third = word_width / 3;
    const Rgb bars[3] = {{0.88, 0.10, 0.10}, {0.10, 0.72, 0.22}, {0.14, 0.36, 0.95}};
    for (int i = 0; i < 3; ++i) {
        const Vec a{left + i * third + 2.5, bar_y}, b{left + (i + 1) * third - 2.5, bar_y};
        layers.push_back({[a, b](Vec p) { return segment(p, a, b, 1.5); }, flat(bars[i])});
    }
    const std::string caption = "Amstrad CPC emulator";
    const int cx = (LOGO_W - text_width(font, caption)) / 2;
    layers.push_back({text_shape(font, caption, cx + 1, 65), flat({0.22, 0.22, 0.25})});
    layers.push_back({text_shape(font, caption, cx, 64), flat({0.96, 0.97, 1.00})});
    return paint(LOGO_W, LOGO_H, layers);
}

// ------------------------------------------------------------------ palette

uint8_t to6(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 63)); }
HostRgb to6(Rgb c) { return {to6(c.r), to6(c.g), to6(c.b)}; }

struct Weighted {
    HostRgb c;
    long n;
};

int channel(const HostRgb &c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; }

// Median cut: the box with the largest spread is split at the weighted
// median of its widest channel until there are `count` boxes; each gives its
// weighted mean.
std::vector<HostRgb> median_cut(std::vector<Weighted> colours, size_t count) {
    std::vector<std::vector<Weighted>> boxes{std::move(colours)};
    auto spread = [](const std::vector<Weighted> &box, int &widest) {
        double best = -1;
        widest = 0;
        long total = 0;
        for (const Weighted &w : box) total += w.n;
        double sum_all = 0;
        for (int k = 0; k < 3; ++k) {
            double mean = 0, var = 0;
            for (const Weighted &w : box) mean += double(channel(w.c, k)) * w.n;
            mean /= double(total);
            for (const Weighted &w : box) var += w.n * (channel(w.c, k) - mean) * (channel(w.c, k) - mean);
            sum_all += var;
            if (var > best) best = var, widest = k;
        }
        return box.size() < 2 ? -1.0 : sum_all;
    };
    while (boxes.size() < count) {
        size_t pick = 0;
        int widest = 0;
        double most = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int k;
            const double s = spread(boxes[i], k);
            if (s > most) most = s, pick = i, widest = k;
        }
        if (most <= 0) break;
        std::vector<Weighted> &box = boxes[pick];
        std::sort(box.begin(), box.end(), [widest](const Weighted &a, const Weighted &b) {
            return channel(a.c, widest) < channel(b.c, widest);
        });
        long total = 0, run = 0;
        for (const Weighted &w : box) total += w.n;
        size_t cut = 1;
        for (; cut < box.size() - 1; ++cut) {
            run += box[cut - 1].n;
            if (2 * run >= total) break;
        }
        std::vector<Weighted> upper(box.begin() + long(cut), box.end());
        box.resize(cut);
        boxes.push_back(std::move(upper));
    }
    std::vector<HostRgb> out;
    for (const std::vector<Weighted> &box : boxes) {
        double sum[3] = {0, 0, 0}, n = 0;
        for (const Weighted &w : box) {
            for (int k = 0; k < 3; ++k) sum[k] += double(channel(w.c, k)) * w.n;
            n += double(w.n);
        }
        out.push_back({uint8_t(std::lround(sum[0] / n)), uint8_t(std::lround(sum[1] / n)), uint8_t(std::lround(sum[2] / n))});
    }
    std::sort(out.begin(), out.end(), [](const HostRgb &a, const HostRgb &b) {
        const int la = 3 * a.r + 6 * a.g + a.b, lb = 3 * b.r + 6 * b.g + b.b;
        return la != lb ? la < lb : std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
    });
    return out;
}

int distance(const HostRgb &a, const HostRgb &b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Each pixel's nearest entry among `choices` (the lowest on a tie); pixels no
// shape reached are the face.
Indexed map_onto(const Painted &p, const Palette &pal, const std::vector<uint8_t> &choices) {
    Indexed out{p.w, p.h, std::vector<uint8_t>(p.rgb.size())};
    for (size_t i = 0; i < p.rgb.size(); ++i) {
        if (p.bare[i]) {
            out.px[i] = FACE;
            continue;
        }
        const HostRgb c = to6(p.rgb[i]);
        uint8_t best = choices[0];
        for (uint8_t k : choices)
            if (distance(pal[k], c) < distance(pal[best], c)) best = k;
        out.px[i] = best;
    }
    return out;
}

}  // namespace

Indexed arrow_cursor() {
    return from_pixel_art({
        "",
        ".X",
        ".XX",
        ".XoX",
        ".XooX",
        ".XoooX",
        ".XooooX",
        ".XoooooX",
        ".XooooooX",
        ".XoooooooX",
        ".XooooooooX",
        ".XoooooXXXXX",
        ".XooXooX",
        ".XoX.XooX",
        ".XX..XooX",
        ".X....XooX",
        "......XooX",
        ".......XX",
    });
}

Indexed hand_cursor() {
    return from_pixel_art({
        "",
        ".......XX",
        "......XooX",
        "......XooX",
        "......XooX",
        "......XooX",
        "......XooXXX",
        "......XooXooXXX",
        "......XooXooXooXX",
        "...XX.XooXooXooXoX",
        "..XooXXooooooooXoX",
        "..XoooXoooooooooooX",
        "...XooXoooooooooooX",
        "...XoooooooooooooX",
        "....XooooooooooooX",
        "....XoooooooooooX",
        ".....XooooooooooX",
        ".....XooooooooooX",
        "......XooooooooX",
        "......XooooooooX",
        "......XXXXXXXXXX",
    });
}

Artwork paint_artwork(const std::vector<Glyph> &font) {
    const Painted logo = paint_logo(font), error = paint_error(), prompt = paint_prompt(), warning = paint_warning();

    std::map<std::tuple<int, int, int>, long> seen;
    for (const Painted *p : {&logo, &error, &prompt, &warning})
        for (size_t i = 0; i < p->rgb.size(); ++i)
            if (!p->bare[i]) {
                const HostRgb c = to6(p->rgb[i]);
                ++seen[{c.r, c.g, c.b}];
            }
    std::vector<Weighted> colours;
    for (const auto &[c, n] : seen)
        colours.push_back({{uint8_t(std::get<0>(c)), uint8_t(std::get<1>(c)), uint8_t(std::get<2>(c))}, n});

    Artwork art;
    art.palette.fill({0, 0, 0});
    std::copy(host_palette.begin(), host_palette.end(), art.palette.begin());
    const std::vector<HostRgb> own = median_cut(std::move(colours), art.palette.size() - ART_FIRST);
    std::copy(own.begin(), own.end(), art.palette.begin() + ART_FIRST);

    std::vector<uint8_t> logo_choices{FACE}, icon_choices;
    for (unsigned k = ART_FIRST; k < art.palette.size(); ++k) logo_choices.push_back(uint8_t(k));
    for (unsigned k = 1; k < art.palette.size(); ++k) icon_choices.push_back(uint8_t(k));
    art.logo = map_onto(logo, art.palette, logo_choices);
    art.error = map_onto(error, art.palette, icon_choices);
    art.prompt = map_onto(prompt, art.palette, icon_choices);
    art.warning = map_onto(warning, art.palette, icon_choices);
    return art;
}
