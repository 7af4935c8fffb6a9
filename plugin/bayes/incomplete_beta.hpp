// The regularized incomplete beta function and the two-tailed Student t
// probability used by the GF combination.
#pragma once

namespace sparrel {

// I_x(a, b), Cephes' incbet in double precision (see incomplete_beta.cpp).
double IncompleteBeta(double a, double b, double x);

// Prob(|T| >= x) for nu degrees of freedom = I(nu / (nu + x^2); nu/2, 1/2);
// 0 for nu < 1.
double StudentTailProbability(int nu, double x);

}  // namespace sparrel
