#include "oracle/estimate_oracle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace oracle {

namespace {

// exp(-u^2 / 2) falls below half the smallest long double (2^-16446) once
// |u| > 151.0 and rounds to exactly 0, so a window of 152 sigma either side
// of a point holds every term that is not 0 (and a few that are).
constexpr long double reach = 152;

const long double root_two = std::sqrt(2.0L);
const long double root_two_pi = std::sqrt(2 * std::acos(-1.0L));

// Neumaier's compensated sum: within 2 ulps of the sum of the terms'
// magnitudes whatever their number (up to n^2 ulp^2 of it), so the order in
// which the samples and their images come does not matter.
class Sum {
  public:
    void add(long double t) {
        const long double s = sum_ + t;
        carry_ += std::fabs(sum_) >= std::fabs(t) ? (sum_ - s) + t : (t - s) + sum_;
        sum_ = s;
    }
    long double value() const { return sum_ + carry_; }

  private:
    long double sum_ = 0, carry_ = 0;
};

// The four sums u^j w at one point. The error of u is a few ulps of the
// largest of |u|, |x - bound| / sigma and the image's shift / sigma, and an
// error e in u moves w by |u| e relative to it; so where the images that
// weigh lie within a few sigma, S0 and S2 are good to about
// (4 + 3 S2 / S0) ulps, and S1 and S3 to as many of the sums of their
// terms' magnitudes: 1e-18 or so.
class Terms {
  public:
    void add(long double u) {
        const long double q = u * u, w = std::exp(-q / 2);
        s_[0].add(w);
        s_[1].add(u * w);
        s_[2].add(q * w);
        s_[3].add(q * u * w);
    }
    long double operator[](int j) const { return s_[j].value(); }

  private:
    std::array<Sum, 4> s_;
};

struct Setup {
    std::vector<double> sorted;
    long double sigma, half_window;  // 152 sigma
    std::optional<long double> lower, upper;
    BoundaryMethod method;
    long double n;

    bool reflects() const { return method == BoundaryMethod::reflect && (lower || upper); }

    // The periods k whose images X + 2kL and 2A - X + 2kL can come within
    // reach of x, L = B - A: the first lie in [A, B] + 2kL, the second in
    // [A - L, A] + 2kL.
    std::pair<long long, long long> periods(long double x) const {
        const long double period = 2 * (*upper - *lower);
        const long double first = std::floor((x - half_window - *upper) / period);
        const long double last = std::ceil((x + half_window - *lower + period / 2) / period);
        if (!(last - first <= 0x1p31L && std::fabs(first) <= 0x1p62L && std::fabs(last) <= 0x1p62L))
            throw std::invalid_argument("estimate_at: too many periods of images within reach");
        return {static_cast<long long>(first), static_cast<long long>(last)};
    }
};

// Adds the terms of the samples in [from, to], each at image - x = distance(X).
template <class Distance>
void add_window(Terms& terms, const Setup& c, long double from, long double to, Distance distance) {
    const auto first = std::lower_bound(c.sorted.begin(), c.sorted.end(), from,
                                        [](double v, long double b) { return v < b; });
    const auto end =
        std::upper_bound(first, c.sorted.end(), to, [](long double b, double v) { return b < v; });
    for (auto i = first; i != end; ++i)
        terms.add(distance(*i) / c.sigma);
}

// The samples shifted by `shift`: X + shift within reach of x.
void add_shifted(Terms& terms, const Setup& c, long double x, long double shift) {
    add_window(terms, c, x - shift - c.half_window, x - shift + c.half_window,
               [&](double v) { return (v - x) + shift; });
}

// The samples mirrored at p and shifted: 2p - X + shift, its distance to x
// taken as (p - X) + ((p - x) + shift) so that near p nothing cancels.
void add_mirrored(Terms& terms, const Setup& c, long double x, long double p, long double shift) {
    const long double offset = (p - x) + shift;
    add_window(terms, c, p + offset - c.half_window, p + offset + c.half_window,
               [&](double v) { return (p - v) + offset; });
}

Terms kernel_terms(const Setup& c, long double x) {
    Terms terms;
    if (!c.reflects()) {
        add_shifted(terms, c, x, 0);
    } else if (!c.upper) {
        add_shifted(terms, c, x, 0);
        add_mirrored(terms, c, x, *c.lower, 0);
    } else if (!c.lower) {
        add_shifted(terms, c, x, 0);
        add_mirrored(terms, c, x, *c.upper, 0);
    } else {
        const long double period = 2 * (*c.upper - *c.lower);
        const auto [first, last] = c.periods(x);
        for (long long k = first; k <= last; ++k) {
            add_shifted(terms, c, x, k * period);
            add_mirrored(terms, c, x, *c.lower, k * period);
        }
    }
    return terms;
}

// A function of the point x with its first and second derivatives there.
struct Jet {
    long double v, d1, d2;
};

Jet operator+(Jet a, Jet b) { return {a.v + b.v, a.d1 + b.d1, a.d2 + b.d2}; }
Jet operator-(Jet a, Jet b) { return {a.v - b.v, a.d1 - b.d1, a.d2 - b.d2}; }
Jet operator*(Jet a, Jet b) {
    return {a.v * b.v, a.d1 * b.v + a.v * b.d1, a.d2 * b.v + 2 * a.d1 * b.d1 + a.v * b.d2};
}
// q = a / b from a = q b: a' = q' b + q b', a'' = q'' b + 2 q' b' + q b''.
Jet operator/(Jet a, Jet b) {
    const long double q = a.v / b.v, q1 = (a.d1 - q * b.d1) / b.v;
    return {q, q1, (a.d2 - 2 * q1 * b.d1 - q * b.d2) / b.v};
}
Jet operator/(Jet a, long double k) { return {a.v / k, a.d1 / k, a.d2 / k}; }

long double phi(long double t) { return std::exp(-t * t / 2) / root_two_pi; }

// h^j phi(h), j = 0..3, at an end of the kernel's interval; an absent bound
// (an infinite end) or one so far that phi(h) is 0 gives 0, not inf * 0.
std::array<long double, 4> end_terms(long double h) {
    const long double p = phi(h);
    if (p == 0) return {0, 0, 0, 0};
    return {p, h * p, h * h * p, h * h * h * p};
}

// The integrals of phi, t phi and t^2 phi over [0, h], h >= 0 or infinite,
// each without cancellation: from erf, from expm1, and below 1 from the
// power series of the last, where erf(h / sqrt 2) / 2 - h phi(h) would lose
// a factor of about 3 / h^2 of its digits.
long double half_mass(long double h) { return std::erf(h / root_two) / 2; }
long double half_first(long double h) { return -std::expm1(-h * h / 2) / root_two_pi; }
long double half_second(long double h) {
    if (h >= 1) return half_mass(h) - end_terms(h)[1];
    // The sum over k of (-1/2)^k h^(2k+3) / (k! (2k + 3)): its terms fall
    // by h^2 / 2 (k + 1) at least, so thirty leave less than 2^-100 of the first.
    long double term = h * h * h, sum = 0;
    for (int k = 0; k < 30; ++k) {
        sum += term / (2 * k + 3);
        term *= -h * h / (2 * (k + 1));
    }
    return sum / root_two_pi;
}

// a_k = int t^k phi(t) dt over [lo, hi], k = 0, 1, 2, as functions of x:
// lo = (x - B) / sigma <= 0 <= hi = (x - A) / sigma within the bounds, and
// d/dx (h^k phi(h)) = (k h^(k-1) - h^(k+1)) phi(h) / sigma at either end.
// Split at 0 the even moments add; only a1 subtracts, and it is small only
// where x sits midway, where its absolute error of an ulp of phi(0) is all
// that is left. a0 is also the kernel's mass within the bounds,
// Phi((B - x) / sigma) - Phi((A - x) / sigma): two half masses from erf,
// with no 1 - erfc to cancel; Phi's tails never enter, and phi's at the
// ends come from exp.
std::array<Jet, 3> kernel_moments(long double lo, long double hi, long double sigma) {
    const std::array<long double, 4> top = end_terms(hi), bottom = end_terms(lo);
    const long double value[3] = {half_mass(hi) + half_mass(-lo), half_first(hi) - half_first(-lo),
                                  half_second(hi) + half_second(-lo)};
    std::array<Jet, 3> a;
    for (int k = 0; k < 3; ++k) {
        const long double top_slope = (k > 0 ? k * top[k - 1] : 0) - top[k + 1];
        const long double bottom_slope = (k > 0 ? k * bottom[k - 1] : 0) - bottom[k + 1];
        a[k] = {value[k], (top[k] - bottom[k]) / sigma,
                (top_slope - bottom_slope) / (sigma * sigma)};
    }
    return a;
}

EstimatePoint estimate_point(const Setup& c, double point) {
    const long double x = point, sigma = c.sigma;
    const Terms terms = kernel_terms(c, x);
    EstimatePoint p{};
    for (int j = 0; j < 4; ++j)
        p.s[j] = terms[j];
    const long double s0 = p.s[0], s1 = p.s[1], s2 = p.s[2], s3 = p.s[3];
    p.outside = (c.lower && x < *c.lower) || (c.upper && x > *c.upper);

    // d/dx of u^j w is (u^(j+1) - j u^(j-1)) w / sigma, u = (Y - x) / sigma.
    const Jet sum0{s0, s1 / sigma, (s2 - s0) / (sigma * sigma)};
    const Jet sum1{s1, (s2 - s0) / sigma, (s3 - 3 * s1) / (sigma * sigma)};
    const long double k = root_two_pi * c.n * sigma;
    Jet f = sum0 / k;
    if (!p.outside && c.method != BoundaryMethod::reflect) {
        const long double lo = c.upper ? (x - *c.upper) / sigma : -INFINITY;
        const long double hi = c.lower ? (x - *c.lower) / sigma : INFINITY;
        const std::array<Jet, 3> a = kernel_moments(lo, hi, sigma);
        if (c.method == BoundaryMethod::renormalize) {
            f = f / a[0];
        } else {
            // t_i = (x - X_i) / sigma = -u_i: sum (a2 - a1 t_i) phi(t_i) = (a2 S0 + a1 S1) / sqrt(2
            // pi).
            f = (a[2] * sum0 + a[1] * sum1) / (a[0] * a[2] - a[1] * a[1]) / k;
            p.clipped = f.v < 0;
            p.unclipped = f.v;
        }
    }
    if (p.outside || p.clipped) f = {0, 0, 0};
    p.density = f.v;
    p.first_derivative = f.d1;
    p.second_derivative = f.d2;

    if (p.outside || !(s0 >= 1)) {
        p.running_mean = p.running_spread = NAN;
    } else {
        const long double mean = s1 / s0;
        p.running_mean = sigma * mean;
        p.running_spread = sigma * sigma * (s2 / s0 - mean * mean);
    }
    return p;
}

Setup validated(const EstimateCase& c, std::span<const double> points) {
    const auto fail = [](const char* why) {
        throw std::invalid_argument(std::string("estimate_at: ") + why);
    };
    if (c.values.empty()) fail("no samples");
    if (!(c.sigma > 0) || !std::isfinite(c.sigma)) fail("sigma must be positive and finite");
    if ((c.lower && !std::isfinite(*c.lower)) || (c.upper && !std::isfinite(*c.upper)))
        fail("a bound must be finite");
    if (c.lower && c.upper && !(*c.lower < *c.upper))
        fail("the lower bound must be below the upper");
    for (const double v : c.values)
        if (!std::isfinite(v) || (c.lower && v < *c.lower) || (c.upper && v > *c.upper))
            fail("a sample is not finite or lies beyond a bound");
    for (const double x : points)
        if (!std::isfinite(x)) fail("a point is not finite");

    Setup s{c.values,
            c.sigma,
            reach * c.sigma,
            c.lower,
            c.upper,
            c.method,
            static_cast<long double>(c.values.size())};
    std::sort(s.sorted.begin(), s.sorted.end());
    if (s.reflects() && s.lower && s.upper)
        for (const double x : points)
            s.periods(x);
    return s;
}

}  // namespace

std::vector<EstimatePoint> estimate_at(const EstimateCase& c, std::span<const double> points) {
    const Setup setup = validated(c, points);
    std::vector<EstimatePoint> result(points.size());
    const auto run = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            result[i] = estimate_point(setup, points[i]);
    };
    // Each point's sums are its own, so how the points are shared changes no bit.
    const std::size_t shares = std::min<std::size_t>(
        std::clamp(std::thread::hardware_concurrency(), 1u, 8u), (points.size() + 31) / 32);
    if (shares <= 1) {
        run(0, points.size());
        return result;
    }
    const std::size_t step = (points.size() + shares - 1) / shares;
    std::vector<std::future<void>> work;
    for (std::size_t first = 0; first < points.size(); first += step)
        work.push_back(
            std::async(std::launch::async, run, first, std::min(first + step, points.size())));
    for (std::future<void>& w : work)
        w.get();
    return result;
}

}  // namespace oracle
