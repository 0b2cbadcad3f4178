#include "estimate/cumulative.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "numerics/action_error.h"
#include "numerics/memory.h"
#include "numerics/parallel.h"
#include "numerics/sorted_runs.h"

namespace estimate {

namespace {

using std::int64_t;

constexpr long double kSqrt1_2 = 0.707106781186547524400844362104849039L;
constexpr long double kSqrt2Pi = 2.506628274631000502415765284811045253L;
// Beyond this many spreads a term is 0 or 1 within Phi(-10) < 7.7e-24.
constexpr long double kReach = 10;
// A bin costs its series of about as many values: past this many values to
// a bin of a window, the window is cheaper binned.
constexpr int64_t kValuesPerBin = 4;

long double Phi(long double z) { return std::erfc(-z * kSqrt1_2) / 2; }
long double phi(long double z) { return std::isinf(z) ? 0 : std::exp(-z * z / 2) / kSqrt2Pi; }

// An image of the values: y = sign X + shift (the values themselves: 1, 0).
struct Image {
    int sign = 1;
    long double shift = 0;

    long double of(long double X) const { return sign * X + shift; }
    long double preimage(long double y) const { return sign * (y - shift); }
};

// The images the boundary sums over: the values, and their mirror images
// at a bound; at both, every image of the repeated reflection (period 2L)
// that comes within reach of the support, those beyond adding nothing to F.
std::vector<Image> images_of(const Boundary& b, long double s) {
    if (!b.declared()) return {Image{}};
    if (!(b.lower && b.upper)) return {Image{}, Image{-1, 2.0L * (b.lower ? *b.lower : *b.upper)}};
    const long double A = *b.lower, L = static_cast<long double>(*b.upper) - A;
    const auto k_most = static_cast<int64_t>(std::ceil(kReach * s / (2 * L))) + 1;
    std::vector<Image> images;
    for (int64_t k = -k_most; k <= k_most; ++k)
        images.insert(images.end(), {Image{1, 2 * k * L}, Image{-1, 2 * A + 2 * k * L}});
    return images;
}

// sum of count Phi(x - y) / s over the values[lo, hi) of the image, a run of
// equal values as one term.
long double direct_share(std::span<const double> values, int64_t lo, int64_t hi, const Image& image,
                         long double x, long double s) {
    long double total = 0;
    for (int64_t i = lo; i < hi;) {
        const int64_t next = numerics::run_end(i, hi, [&](int64_t k) { return values[k]; });
        total += static_cast<long double>(next - i) * Phi((x - image.of(values[i])) / s);
        i = next;
    }
    return total;
}

// sum of Phi((x - y) / s) over the values of bins b0 .. b1 of the row, from
// their moments: a value y = c + e of a bin of centre c, with v = (x - c) / s
// and t = e / s, adds Phi(v - t) = Phi(v) - phi(v) sum_k t^k He_(k-1)(v) / k!
// (k >= 1), the series cut where the bins' moments end; a mirror image's e is
// the bin's -e.
long double binned_share(const BinRow& row, int64_t b0, int64_t b1, const Image& image,
                         long double x, long double s) {
    const long double ratio = row.width() / s * image.sign;
    long double total = 0;
    for (int64_t b = b0; b <= b1; ++b) {
        const Moments& m = row.bins[static_cast<std::size_t>(b)];
        if (m[0] == 0) continue;
        const long double v = (x - image.of(row.centre(b))) / s;
        long double series = 0, previous = 0, hermite = 1, power = 1, factorial = 1;
        for (int k = 1; k < moment_count; ++k) {
            power *= ratio;
            factorial *= k;
            series += m[k] * power * hermite / factorial;  // He_(k-1)(v)
            const long double next = v * hermite - (k - 1) * previous;
            previous = hermite;
            hermite = next;
        }
        total += m[0] * Phi(v) - phi(v) * series;
    }
    return total;
}

// sum over the image's values y of Phi((x - y) / s): those more than a reach
// below x count 1, those more than a reach above 0, the rest value by value
// or from the bins that hold them; a bin is taken whole, and its values then
// counted neither below nor above.
long double image_share(const SampleSet& set, const Image& image, long double x, long double s,
                        SumsPath path) {
    const std::span<const double> values = set.values();
    const int64_t n = set.size();
    long double from = image.preimage(x - kReach * s), to = image.preimage(x + kReach * s);
    if (from > to) std::swap(from, to);
    const int64_t lo = std::lower_bound(values.begin(), values.end(), from,
                                        [](double v, long double t) { return v < t; }) -
                       values.begin();
    const int64_t hi = std::upper_bound(values.begin() + lo, values.end(), to,
                                        [](long double t, double v) { return t < v; }) -
                       values.begin();
    // The image's values below the window: the lower values, or the upper
    // ones of a mirror image.
    const auto below = [&](int64_t first, int64_t last) {
        return static_cast<long double>(image.sign > 0 ? first : n - last);
    };
    if (lo >= hi) return below(lo, hi);
    const BinRow* row = set.level_for(static_cast<double>(s));
    const bool dense =
        row && hi - lo > kValuesPerBin * (static_cast<int64_t>(2 * kReach * s / row->width()) + 2);
    if (!row || path == SumsPath::direct || (path == SumsPath::chosen && !dense))
        return below(lo, hi) + direct_share(values, lo, hi, image, x, s);
    const int64_t b0 = row->bin_of(values[lo]), b1 = row->bin_of(values[hi - 1]);
    const int64_t first = std::partition_point(values.begin(), values.begin() + lo,
                                               [&](double v) { return row->bin_of(v) < b0; }) -
                          values.begin();
    const int64_t last = std::partition_point(values.begin() + hi, values.end(),
                                              [&](double v) { return row->bin_of(v) <= b1; }) -
                         values.begin();
    return below(first, last) + binned_share(*row, b0, b1, image, x, s);
}

// F at x inside the support of a density without boundary or reflected:
// the sum over every image Y of [Phi((x - Y) / s) - Phi((A - Y) / s)] / n,
// the second term 0 without a lower bound A. The counts below cancel
// exactly between x and A; far images add n - n or 0 - 0.
long double reflected_at(const SampleSet& set, long double s, const Boundary& b,
                         const std::vector<Image>& images, double x, SumsPath path) {
    long double total = 0;
    for (const Image& image : images) {
        total += image_share(set, image, x, s, path);
        if (b.lower) total -= image_share(set, image, *b.lower, s, path);
    }
    return std::clamp(total / static_cast<long double>(set.size()), 0.0L, 1.0L);
}

// The plain kernel sum's distribution, sum Phi((x - X) / s) / n.
long double plain_at(const SampleSet& set, long double s, long double x) {
    return image_share(set, Image{}, x, s, SumsPath::chosen) / static_cast<long double>(set.size());
}

// Gauss-Legendre with 8 nodes on [-1, 1]: exact for polynomials of degree
// 15; on panels a quarter of a spread wide its error on the density's sums
// of normal kernels is below 1e-20 of their integral.
constexpr int kNodes = 8;
constexpr long double kNode[kNodes / 2] = {
    0.183434642495649804939476142360184L, 0.525532409916328985817739049189246L,
    0.796666477413626739591553936475830L, 0.960289856497536231683560868569473L};
constexpr long double kWeight[kNodes / 2] = {
    0.362683783378361982965150449277196L, 0.313706645877887287337962201986601L,
    0.222381034453374470544355994426241L, 0.101228536290376259152531354309962L};

// The density as drawn (renormalized, or linear clipped at 0) between
// bounds: its integral over spans, each by Gauss-Legendre, with the spans
// where the linear boundary kernel is clipped found and left out.
class DrawnDensity {
  public:
    DrawnDensity(const SampleSet& set, double spread, const Boundary& boundary)
        : set_(set), spread_(spread), boundary_(boundary) {}

    // The integral over each [p, q] of the spans, p <= q, the spans'
    // densities taken at once.
    std::vector<long double> integrals(const std::vector<std::pair<double, double>>& spans) const {
        if (spans.empty()) return {};
        std::vector<double> x;
        x.reserve(spans.size() * (kNodes + 2));
        for (const auto& [p, q] : spans) {
            x.push_back(p);
            for (const double node : nodes(p, q))
                x.push_back(node);
            x.push_back(q);
        }
        const Curves c = evaluate(set_, spread_, boundary_, x);
        std::vector<long double> result(spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const std::size_t at = i * (kNodes + 2);
            const bool clipped =
                std::any_of(c.clipped.begin() + static_cast<std::ptrdiff_t>(at),
                            c.clipped.begin() + static_cast<std::ptrdiff_t>(at + kNodes + 2),
                            [](bool b) { return b; });
            result[i] = clipped ? clipped_integral(x, c, at)
                                : gauss(spans[i], std::span(c.values[density]).subspan(at + 1));
        }
        return result;
    }

  private:
    const SampleSet& set_;
    double spread_;
    Boundary boundary_;

    static std::array<double, kNodes> nodes(double p, double q) {
        const long double mid = (static_cast<long double>(p) + q) / 2, half = (q - mid);
        std::array<double, kNodes> x{};
        for (int k = 0; k < kNodes / 2; ++k) {
            x[kNodes / 2 - 1 - k] = static_cast<double>(mid - half * kNode[k]);
            x[kNodes / 2 + k] = static_cast<double>(mid + half * kNode[k]);
        }
        return x;
    }

    static long double gauss(std::pair<double, double> span, std::span<const double> f) {
        long double total = 0;
        for (int k = 0; k < kNodes / 2; ++k)
            total += kWeight[k] * (static_cast<long double>(f[kNodes / 2 - 1 - k]) +
                                   f[static_cast<std::size_t>(kNodes / 2 + k)]);
        return total * (static_cast<long double>(span.second) - span.first) / 2;
    }

    bool clipped_at(double x) const {
        return evaluate(set_, spread_, boundary_, std::vector{x}).clipped[0];
    }

    // Where the clipping starts or ends between p and q, one clipped and
    // the other not: by bisection to neighbouring doubles.
    double edge_between(double p, double q) const {
        const bool at_p = clipped_at(p);
        for (;;) {
            const auto mid = static_cast<double>((static_cast<long double>(p) + q) / 2);
            if (mid == p || mid == q) return mid;
            (clipped_at(mid) == at_p ? p : q) = mid;
        }
    }

    // A span whose points are partly clipped: the unclipped stretches
    // between the edges found among its points, each by Gauss-Legendre.
    long double clipped_integral(const std::vector<double>& x, const Curves& c,
                                 std::size_t at) const {
        std::vector<double> edges{x[at]};
        for (std::size_t k = at; k + 1 < at + kNodes + 2; ++k)
            if (c.clipped[k] != c.clipped[k + 1] && x[k] < x[k + 1])
                edges.push_back(edge_between(x[k], x[k + 1]));
        edges.push_back(x[at + kNodes + 1]);
        std::vector<std::pair<double, double>> open;
        for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
            const double mid =
                static_cast<double>((static_cast<long double>(edges[k]) + edges[k + 1]) / 2);
            if (edges[k] < edges[k + 1] && !clipped_at(mid))
                open.push_back({edges[k], edges[k + 1]});
        }
        if (open.empty()) return 0;
        std::vector<double> nodes_x;
        for (const auto& [p, q] : open)
            for (const double node : nodes(p, q))
                nodes_x.push_back(node);
        const Curves inner = evaluate(set_, spread_, boundary_, nodes_x);
        long double total = 0;
        for (std::size_t i = 0; i < open.size(); ++i)
            total += gauss(open[i], std::span(inner.values[density]).subspan(i * kNodes));
        return total;
    }
};

// The integral of the density as drawn from the lower end of the support
// to any x, for renormalize and linear: by Gauss-Legendre on panels a
// quarter of a spread wide within kReach spreads of each declared bound, and
// beyond them, where the boundary leaves the plain kernel sum as it is
// (within Phi(-10) of it), from that sum's own distribution.
class DrawnCumulative {
  public:
    DrawnCumulative(const SampleSet& set, double spread, const Boundary& b)
        : set_(set), s_(spread), density_(set, spread, b) {
        const long double A = b.lower ? *b.lower : -INFINITY, B = b.upper ? *b.upper : INFINITY;
        const long double reach = kReach * s_;
        // The stretches where the bounds act: near each, merged where they meet.
        if (b.lower) add_region(A, std::min(A + reach, B));
        if (b.upper) {
            const long double from = std::max(B - reach, A);
            if (!regions_.empty() && from <= regions_.back().to)
                regions_.back().to = B;
            else
                add_region(from, B);
        }
        for (Region& r : regions_)
            make_panels(r);
        // The integral up to each region's start, then its panels' sums.
        long double below = 0, last_end = A;
        for (Region& r : regions_) {
            below += plain_between(last_end, r.from);
            r.before = below;
            below += r.prefix.back();
            last_end = r.to;
        }
        total_ = below + plain_between(last_end, B);
    }

    long double total() const { return total_; }

    // The integral up to each x, within the support.
    std::vector<long double> at(std::span<const double> points) const {
        std::vector<long double> result(points.size());
        std::vector<std::pair<double, double>> partial;
        std::vector<std::size_t> partial_of;
        for (std::size_t j = 0; j < points.size(); ++j) {
            const long double x = points[j];
            long double below = 0, last_end = -INFINITY;
            bool done = false;
            for (const Region& r : regions_) {
                if (x < r.from) break;
                if (x <= r.to) {
                    const auto k = static_cast<std::size_t>(
                        std::upper_bound(r.edges.begin(), r.edges.end(), points[j]) -
                        r.edges.begin() - 1);
                    const std::size_t panel = std::min(k, r.edges.size() - 2);
                    result[j] = r.before + r.prefix[panel];
                    partial.push_back({r.edges[panel], points[j]});
                    partial_of.push_back(j);
                    done = true;
                    break;
                }
                below = r.before + r.prefix.back();
                last_end = r.to;
            }
            // Below the first region only where no lower bound is declared.
            if (!done)
                result[j] = x < regions_.front().from
                                ? plain_at(set_, s_, x)
                                : below + plain_at(set_, s_, x) - plain_at(set_, s_, last_end);
        }
        const std::vector<long double> parts = density_.integrals(partial);
        for (std::size_t i = 0; i < parts.size(); ++i)
            result[partial_of[i]] += parts[i];
        return result;
    }

  private:
    struct Region {
        long double from, to;
        std::vector<double> edges;        // the panels' ends, from to to
        std::vector<long double> prefix;  // the integral from `from` to each edge
        long double before = 0;           // the integral up to `from`
    };

    const SampleSet& set_;
    long double s_;
    DrawnDensity density_;
    std::vector<Region> regions_;
    long double total_ = 0;

    void add_region(long double from, long double to) { regions_.push_back({from, to, {}, {}}); }

    // The plain sum's mass between p and q, p at -infinity from 0 and q at
    // +infinity to 1.
    long double plain_between(long double p, long double q) const {
        if (!(p < q)) return 0;
        const long double lo = std::isinf(p) ? 0 : plain_at(set_, s_, p);
        const long double hi = std::isinf(q) ? 1 : plain_at(set_, s_, q);
        return hi - lo;
    }

    void make_panels(Region& r) const {
        const auto count =
            static_cast<int64_t>(std::max(1.0L, std::ceil((r.to - r.from) / (s_ / 4))));
        for (int64_t k = 0; k <= count; ++k)
            r.edges.push_back(static_cast<double>(r.from + (r.to - r.from) * k / count));
        r.edges.back() = static_cast<double>(r.to);
        std::vector<std::pair<double, double>> spans;
        for (std::size_t k = 0; k + 1 < r.edges.size(); ++k)
            spans.push_back({r.edges[k], r.edges[k + 1]});
        const std::vector<long double> parts = density_.integrals(spans);
        r.prefix.assign(1, 0);
        for (const long double part : parts)
            r.prefix.push_back(r.prefix.back() + part);
    }
};

bool reflected(const Boundary& b) { return !b.declared() || b.method == BoundaryMethod::reflect; }

// Beyond this many spreads a kernel's weight is below exp(-800), 0 in doubles.
constexpr long double kKernelReach = 40;

long double reflected_kernel(long double X, long double x, long double s, const Boundary& b) {
    const auto weight = [&](long double Y) {
        const long double u = (x - Y) / s;
        return std::exp(-u * u / 2);
    };
    if (!b.declared()) return weight(X);
    long double w = 0;
    if (b.lower && b.upper) {
        const long double A = *b.lower, L = static_cast<long double>(*b.upper) - A;
        const auto k_most = static_cast<int64_t>(std::ceil(kKernelReach * s / (2 * L))) + 1;
        for (int64_t k = -k_most; k <= k_most; ++k)
            w += weight(X + 2 * k * L) + weight(2 * A - X + 2 * k * L);
        return w;
    }
    return weight(X) + weight(2 * static_cast<long double>(b.lower ? *b.lower : *b.upper) - X);
}

// z^k phi(z) for k = 0, 1: 0 at an infinite end.
long double power_phi(long double z, int k) { return std::isinf(z) ? 0 : (k ? z : 1) * phi(z); }

// The weights the boundary gives each sample's w = exp(-u^2 / 2) and u w at
// x, so that a sample's kernel is (first w + second u w) / (n s sqrt(2 pi)).
std::pair<long double, long double> boundary_weights(const Boundary& b, double x, long double s) {
    if (reflected(b)) return {1, 0};
    const long double lo = b.upper ? (x - static_cast<long double>(*b.upper)) / s : -INFINITY;
    const long double hi = b.lower ? (x - static_cast<long double>(*b.lower)) / s : INFINITY;
    const long double a0 = Phi(hi) - Phi(lo);
    if (b.method == BoundaryMethod::renormalize) return {1 / a0, 0};
    const long double a1 = power_phi(lo, 0) - power_phi(hi, 0);
    const long double a2 = a0 + power_phi(lo, 1) - power_phi(hi, 1);
    const long double determinant = a0 * a2 - a1 * a1;
    return {a2 / determinant, a1 / determinant};
}

}  // namespace

std::vector<double> cumulative(const SampleSet& set, double spread, const Boundary& boundary,
                               std::span<const double> points, SumsPath path) {
    numerics::require_memory(points.size(), 2 * sizeof(double));
    std::vector<double> F(points.size());
    const auto inside = [&](std::size_t j, double& out) {
        if (boundary.lower && points[j] < *boundary.lower) return out = 0, false;
        if (boundary.upper && points[j] > *boundary.upper) return out = 1, false;
        return true;
    };
    if (!reflected(boundary)) {
        const DrawnCumulative drawn(set, spread, boundary);
        std::vector<double> within;
        for (std::size_t j = 0; j < points.size(); ++j)
            if (inside(j, F[j])) within.push_back(points[j]);
        const std::vector<long double> I = drawn.at(within);
        std::size_t i = 0;
        for (std::size_t j = 0; j < points.size(); ++j)
            if (boundary.holds(points[j]))
                F[j] = static_cast<double>(std::clamp(I[i++] / drawn.total(), 0.0L, 1.0L));
        return F;
    }
    const std::vector<Image> images = images_of(boundary, spread);
    numerics::for_each_share(
        static_cast<int64_t>(points.size()), 1, [&](int64_t begin, int64_t end) {
            for (auto j = static_cast<std::size_t>(begin); j < static_cast<std::size_t>(end); ++j)
                if (inside(j, F[j]))
                    F[j] = static_cast<double>(
                        reflected_at(set, spread, boundary, images, points[j], path));
        });
    return F;
}

std::vector<std::vector<double>> kernels(const SampleSet& set, double spread,
                                         const Boundary& boundary, std::span<const double> points) {
    if (set.size() > kMostKernels)
        throw numerics::ActionError::not_offered("the kernels are drawn for up to " +
                                                 std::to_string(kMostKernels) + " samples, not " +
                                                 std::to_string(set.size()));
    const long double s = spread;
    const long double scale = kSqrt2Pi * s * static_cast<long double>(set.size());
    const bool mirrored = boundary.declared() && boundary.method == BoundaryMethod::reflect;
    std::vector<std::vector<double>> k(set.values().size(), std::vector<double>(points.size()));
    for (std::size_t j = 0; j < points.size(); ++j) {
        if (!boundary.holds(points[j])) continue;
        const auto [on_w, on_uw] = boundary_weights(boundary, points[j], s);
        for (std::size_t i = 0; i < k.size(); ++i) {
            const long double X = set.values()[i];
            const long double u = (X - points[j]) / s;
            const long double w =
                mirrored ? reflected_kernel(X, points[j], s, boundary) : std::exp(-u * u / 2);
            k[i][j] = static_cast<double>((on_w * w + on_uw * u * w) / scale);
        }
    }
    return k;
}

std::optional<double> quantile(const SampleSet& set, double spread, const Boundary& boundary,
                               double p, double lo, double hi) {
    std::optional<DrawnCumulative> drawn;
    std::vector<Image> images;
    if (reflected(boundary))
        images = images_of(boundary, spread);
    else
        drawn.emplace(set, spread, boundary);
    const auto F = [&](double x) -> long double {
        if (boundary.lower && x < *boundary.lower) return 0;
        if (boundary.upper && x > *boundary.upper) return 1;
        if (drawn) return drawn->at(std::span(&x, 1))[0] / drawn->total();
        return reflected_at(set, spread, boundary, images, x, SumsPath::chosen);
    };
    if (!(F(lo) < p) || !(F(hi) >= p)) return std::nullopt;
    // F(lo) < p <= F(hi) holds throughout; the midpoint of two neighbouring
    // doubles is one of them, which ends it.
    for (;;) {
        const auto mid = static_cast<double>((static_cast<long double>(lo) + hi) / 2);
        if (mid == lo || mid == hi) return hi;
        (F(mid) < p ? lo : hi) = mid;
    }
}

}  // namespace estimate
