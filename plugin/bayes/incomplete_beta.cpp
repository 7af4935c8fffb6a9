// Written from its description, which follows the Cephes
// library's incbet:
//
//   I_x(a,b) = x^a (1-x)^b Gamma(a+b) / (a Gamma(a) Gamma(b)) * F(x)
//
// where F is either the power series (used when b*x <= 1 and x <= 0.95) or
// one of two continued fractions. For x > a/(a+b) the symmetry
// I_x(a,b) = 1 - I_{1-x}(b,a) is used so the fraction converges fast.
// Numerical limits (double): MACHEP = 2^-52 (the relative stop of the
// fractions is 3*MACHEP, at most 401 rounds), MAXGAM = 171.624376956302
// (Gamma overflows above), MAXLOG = 709.782712893384 = ln(DBL_MAX),
// MINLOG = -708.3964185322641 = ln(DBL_MIN) (exp below it is taken as 0).
#include "plugin/bayes/incomplete_beta.hpp"

#include <cmath>

namespace sparrel {
namespace {

constexpr double kMachEp = 2.220446049250313e-16;  // 2^-52
constexpr double kMaxGam = 171.624376956302;
constexpr double kMaxLog = 709.782712893384;
constexpr double kMinLog = -708.3964185322641;
constexpr double kBig = 4.503599627370496e15;       // 2^52: rescale the fraction's terms above it
constexpr double kBigInv = 2.22044604925031308085e-16;
constexpr int kMaxRounds = 401;

// Power series: I_x(a,b) for b*x <= 1 and x <= 0.95.
double PowerSeries(double a, double b, double x) {
  const double ai = 1.0 / a;
  double u = (1.0 - b) * x;
  double v = u / (a + 1.0);
  const double t1 = v;
  double t = u;
  double n = 2.0;
  double s = 0.0;
  const double z = kMachEp * ai;
  while (std::fabs(v) > z) {
    u = (n - b) * x / n;
    t *= u;
    v = t / (a + n);
    s += v;
    n += 1.0;
  }
  s += t1;
  s += ai;
  u = a * std::log(x);
  if (a + b < kMaxGam && std::fabs(u) < kMaxLog) {
    t = std::tgamma(a + b) / (std::tgamma(a) * std::tgamma(b));
    return s * t * std::pow(x, a);
  }
  t = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + u + std::log(s);
  return t < kMinLog ? 0.0 : std::exp(t);
}

// The continued fractions share their recurrence; they differ in the
// coefficients and their steps.
struct Fraction {
  double k1, k2, k3, k4, k5, k6, k7, k8;
  double d2, d6;  // steps of k2 and k6 (+1 or -1)
};

double ContinuedFraction(Fraction k, double x) {
  double pkm2 = 0.0, qkm2 = 1.0, pkm1 = 1.0, qkm1 = 1.0;
  double ans = 1.0, r = 1.0;
  const double thresh = 3.0 * kMachEp;
  for (int n = 0; n < kMaxRounds; ++n) {
    double xk = -(x * k.k1 * k.k2) / (k.k3 * k.k4);
    double pk = pkm1 + pkm2 * xk;
    double qk = qkm1 + qkm2 * xk;
    pkm2 = pkm1; pkm1 = pk; qkm2 = qkm1; qkm1 = qk;
    xk = (x * k.k5 * k.k6) / (k.k7 * k.k8);
    pk = pkm1 + pkm2 * xk;
    qk = qkm1 + qkm2 * xk;
    pkm2 = pkm1; pkm1 = pk; qkm2 = qkm1; qkm1 = qk;
    if (qk != 0.0) r = pk / qk;
    double t;
    if (r != 0.0) {
      t = std::fabs((ans - r) / r);
      ans = r;
    } else {
      t = 1.0;
    }
    if (t < thresh) break;
    k.k1 += 1.0; k.k2 += k.d2; k.k3 += 2.0; k.k4 += 2.0;
    k.k5 += 1.0; k.k6 += k.d6; k.k7 += 2.0; k.k8 += 2.0;
    if (std::fabs(qk) + std::fabs(pk) > kBig) {
      pkm2 *= kBigInv; pkm1 *= kBigInv; qkm2 *= kBigInv; qkm1 *= kBigInv;
    }
    if (std::fabs(qk) < kBigInv || std::fabs(pk) < kBigInv) {
      pkm2 *= kBig; pkm1 *= kBig; qkm2 *= kBig; qkm1 *= kBig;
    }
  }
  return ans;
}

// First fraction (x*(a+b-2) - (a-1) < 0).
double Fraction1(double a, double b, double x) {
  return ContinuedFraction({a, a + b, a, a + 1.0, 1.0, b - 1.0, a + 1.0, a + 2.0, 1.0, -1.0}, x);
}

// Second fraction, in z = x/(1-x); the caller divides by 1-x.
double Fraction2(double a, double b, double x) {
  return ContinuedFraction({a, b - 1.0, a, a + 1.0, 1.0, a + b, a + 1.0, a + 2.0, -1.0, 1.0}, x / (1.0 - x));
}

}  // namespace

double IncompleteBeta(double aa, double bb, double xx) {
  if (!(xx > 0.0)) return 0.0;
  if (xx >= 1.0) return 1.0;
  if (bb * xx <= 1.0 && xx <= 0.95) return PowerSeries(aa, bb, xx);

  // Swap to the side where the fraction converges.
  const bool swapped = xx > aa / (aa + bb);
  const double a = swapped ? bb : aa;
  const double b = swapped ? aa : bb;
  const double x = swapped ? 1.0 - xx : xx;
  const double xc = swapped ? xx : 1.0 - xx;

  double t;
  if (swapped && b * x <= 1.0 && x <= 0.95) {
    t = PowerSeries(a, b, x);
  } else {
    const double w = x * (a + b - 2.0) - (a - 1.0) < 0.0 ? Fraction1(a, b, x) : Fraction2(a, b, x) / xc;
    // Multiply by x^a (1-x)^b Gamma(a+b) / (a Gamma(a) Gamma(b)).
    double y = a * std::log(x);
    t = b * std::log(xc);
    if (a + b < kMaxGam && std::fabs(y) < kMaxLog && std::fabs(t) < kMaxLog) {
      t = std::pow(xc, b) * std::pow(x, a) / a * w * (std::tgamma(a + b) / (std::tgamma(a) * std::tgamma(b)));
    } else {
      y += t + std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + std::log(w / a);
      t = y < kMinLog ? 0.0 : std::exp(y);
    }
  }
  if (!swapped) return t;
  return t <= kMachEp ? 1.0 - kMachEp : 1.0 - t;
}

double StudentTailProbability(int nu, double x) {
  if (nu < 1) return 0.0;
  const double v = static_cast<double>(nu);
  if (std::isinf(x)) return 0.0;  // the limit of v/(v+x^2) -> 0
  return IncompleteBeta(v / 2.0, 0.5, v / (v + x * x));
}

}  // namespace sparrel
