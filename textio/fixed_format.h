// Fixed-field output with the rules of Fortran edit descriptors as gfortran
// writes them.  Every function returns exactly w characters; a value that does
// not fit its field gives w asterisks.  A value that is not finite is written
// "NaN", "Inf" or "-Inf" after at least one blank, never filling its field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorim::textio {

// Iw: right-justified integer.
std::string format_integer(std::int64_t value, int w);

// Fw.d: fixed point with d decimals; the leading zero of a value below 1 is
// kept unless only that zero would overflow the field.
std::string format_fixed(double value, int w, int d);

// Ew.d with one digit before the point (1PEw.d): "  1.400000E+01" for E14.6;
// an exponent of three digits is written as its sign and three digits
// without the "E".
std::string format_exponent(double value, int w, int d);

// Aw: a text in w columns, preceded by blanks when shorter, cut to its first
// w characters when longer.
std::string format_text(std::string_view text, int w);

// nX.
std::string blanks(int n);

}  // namespace quorim::textio
