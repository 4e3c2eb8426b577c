/*
 * Integer 2-vector arithmetic in which the int results go through U and Wrap, while the float and
 * double products convert to or work in wider or floating types first.
 */
#include "lib/geometry/vect.hpp"

namespace {

// Two's-complement wrap without signed overflow: unsigned arithmetic is
// modular, and C++20 defines the conversion back.
int Wrap(unsigned value) { return static_cast<int>(value); }
unsigned U(int value) { return static_cast<unsigned>(value); }

}  // namespace

Vect VectAssign(int x, int y) { return Vect{x, y}; }

int VectMatch(Vect u, Vect v) { return (u.x == v.x && u.y == v.y) ? 1 : 0; }

Vect VectAdd(Vect u, Vect v) { return Vect{Wrap(U(u.x) + U(v.x)), Wrap(U(u.y) + U(v.y))}; }

Vect VectSub(Vect u, Vect v) { return Vect{Wrap(U(u.x) - U(v.x)), Wrap(U(u.y) - U(v.y))}; }

Vect VectMult(Vect u, int k) { return Vect{Wrap(U(u.x) * U(k)), Wrap(U(u.y) * U(k))}; }

// Products may wrap and the sum still comes out right if it fits an int: (65536, 65536) with
// (65536, -65536) gives 0.
int DotProd(Vect u, Vect v) { return Wrap(U(u.x) * U(v.x) + U(u.y) * U(v.y)); }

float DotProdF(Vect u, Vect v) {
    // Components beyond 2^24 in magnitude may be rounded here: 16777217 becomes 16777216.
    const float ux = static_cast<float>(u.x), uy = static_cast<float>(u.y);
    const float vx = static_cast<float>(v.x), vy = static_cast<float>(v.y);
    return ux * vx + uy * vy;
}

double DotProdD(Vect u, Vect v) {
    return static_cast<double>(u.x) * v.x + static_cast<double>(u.y) * v.y;
}

// The 64-bit products are exact for every pair of ints.
double DotProd_Hex(Vect u, Vect v) {
    // Each product is converted before adding, since the sum of two products can reach 2^63 and
    // overflow a long.
    const long xx = static_cast<long>(u.x) * v.x, yy = static_cast<long>(u.y) * v.y;
    const long xy = static_cast<long>(u.x) * v.y, yx = static_cast<long>(u.y) * v.x;
    return (static_cast<double>(xx) + static_cast<double>(yy)) +
           0.5 * (static_cast<double>(xy) + static_cast<double>(yx));
}
