#pragma once
// How the tool reads a number that the operator typed into the window, and the two ways it
// makes a whole number of it. Every operation and the port set-up use these and nothing else;
// whole numbers on command lines and in files are read by toolkit/whole_number.h.

#include <optional>
#include <string_view>

namespace kt7604 {

// The number in an operator's text, or nullopt when the text is not a number.
//
// A number is a plain decimal: an optional sign ("+" or "-"), digits with an optional
// fraction ("12", "-0.5", ".5", "5."), surrounded by any blanks (spaces, tabs). Beyond that
// only a decimal exponent is accepted ("1e3", "2.5E-1"), since engineers type it and it is
// still an unambiguous decimal number. Everything else is not a number: empty or blank
// text, hexadecimal ("0x10", "&H10"), thousands separators, "nan", "inf", full-width or other
// non-ASCII digits, and any text whose value is too large for a double ("1e999"). A value
// too small for one ("1e-400", or "0." and 400 zeros and "1") reads as 0.
std::optional<double> ParseNumber(std::string_view text);

// The integer part: the largest whole number not above v (2.9 -> 2, -0.5 -> -1).
double IntegerPart(double v);

// v rounded to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double v);

// Whether a whole number v lies in [lo, hi]; false for NaN.
bool InRange(double v, double lo, double hi);

}  // namespace kt7604
