#pragma once
// Integer 2-vectors of the discrete geometry toolkit, passed by value.
// Integer results wrap as 32-bit two's complement, so that no input is
// undefined; lattice work stays far from that range.

struct Vect {
    int x;
    int y;
};

Vect VectAssign(int x, int y);
// 1 when both components are equal, else 0.
int VectMatch(Vect u, Vect v);
Vect VectAdd(Vect u, Vect v);
Vect VectSub(Vect u, Vect v);
Vect VectMult(Vect u, int k);

// u.x*v.x + u.y*v.y as a 32-bit integer.
int DotProd(Vect u, Vect v);
// The same with components converted to float and summed in float.
float DotProdF(Vect u, Vect v);
// The same in double precision.
double DotProdD(Vect u, Vect v);
// Inner product for two unit basis vectors at 60 degrees:
// (u.x*v.x + u.y*v.y) + 0.5*(u.x*v.y + u.y*v.x), integer products, summed in double.
double DotProd_Hex(Vect u, Vect v);
