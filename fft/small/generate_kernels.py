#!/usr/bin/python3
"""Writes the straight-line 32-point complex kernels of the small orders.

    generate_kernels.py [DIR]          write the files into DIR (default: this folder)
    generate_kernels.py --check [DIR]  compare them with the files in DIR; exit 1 on a difference

complex32.inc      the 32-point transforms on two-double vectors (one complex value each)
complex32_avx.inc  the same on four-double vectors (two complex values each), for AVX

Both expand the split-radix decimation-in-time recursion depth first (the
even half, then the two odd quarters, then their combination bin by bin),
with the trivial twiddles (1, -i, odd multiples of e^(-i pi/4)) folded and
every other twiddle taken from the named constants cos and sin of a pi/16.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The constants small/twiddle_constants.h names: cos and sin of a pi / 16.
_ANGLE_NAMES = {1: "Pi16", 2: "Pi8", 3: "3Pi16"}


def _reduce(fn, m):
    """fn(m pi / 16), fn 'cos' or 'sin', as (sign, 'cos' or 'sin', a), a in 0 .. 4."""
    m %= 32
    if fn == "sin":
        m = (m - 8) % 32              # sin x = cos(x - pi/2)
    sign = 1
    if m > 16:
        m = 32 - m                    # cos(-x) = cos x
    if m > 8:
        sign, m = -sign, 16 - m       # cos(pi - x) = -cos x
    if m > 4:
        return sign, "sin", 8 - m     # cos x = sin(pi/2 - x)
    return sign, "cos", m


def trig_value(fn, m):
    """fn(m pi / 16) as the kernels write it: a literal or a named constant."""
    sign, f, a = _reduce(fn, m)
    if a == 0:
        text = "1.0" if f == "cos" else "0.0"
        return "0.0" if text == "0.0" else ("1.0" if sign > 0 else "-1.0")
    name = "kSqrtHalf" if a == 4 else "k" + ("Cos" if f == "cos" else "Sin") + _ANGLE_NAMES[a]
    return name if sign > 0 else "-" + name


def negate(text):
    if text == "0.0":
        return text
    return text[1:] if text.startswith("-") else "-" + text


def twiddle_parts(m, inverse):
    """Real and imaginary part of e^(-i m pi / 16), conjugated for the inverse."""
    re, im = trig_value("cos", m), negate(trig_value("sin", m))
    return re, negate(im) if inverse else im


class Kernel:
    """Straight-line code: every value a named local, numbered in order."""

    def __init__(self, vector, leaf, inverse, scaled):
        self.vector, self.leaf, self.inverse, self.scaled = vector, leaf, inverse, scaled
        self.lines = []
        self.count = 0

    def let(self, expr):
        name = "v%d" % self.count
        self.count += 1
        self.lines.append("  const %s %s = %s;" % (self.vector, name, expr))
        return name

    def by_i(self):
        # -i for the forward transform, +i for the inverse
        return "MulPlusI" if self.inverse else "MulMinusI"

    def twiddle(self, x, j, n):
        """x times W_n^j = e^(-2 pi i j / n) (its conjugate for the inverse)."""
        j %= n
        if j == 0:
            return x
        plus, minus = ("MulPlusI", "MulMinusI") if self.inverse else ("MulMinusI", "MulPlusI")
        if 8 * j == n:
            return self.let("(%s + %s(%s)) * (kSqrtHalf)" % (x, plus, x))
        if 8 * j == 3 * n:
            return self.let("(%s + %s(%s)) * (-kSqrtHalf)" % (x, minus, x))
        re, im = twiddle_parts(32 * j // n, self.inverse)
        return self.let("Rotate(%s, %s, %s)" % (x, re, im))

    def transform(self, idx):
        """The len(idx)-point transform of the leaves idx; returns its outputs in natural order."""
        n = len(idx)
        if n == 1:
            leaf = "%s%d" % (self.leaf, idx[0])
            return [self.let("%s * factor" % leaf)] if self.scaled else [leaf]
        if n == 2:
            a, b = "%s%d" % (self.leaf, idx[0]), "%s%d" % (self.leaf, idx[1])
            if self.scaled:
                return [self.let("(%s + %s) * factor" % (a, b)), self.let("(%s - %s) * factor" % (a, b))]
            return [self.let("%s + %s" % (a, b)), self.let("%s - %s" % (a, b))]
        even = self.transform(idx[0::2])
        odd1 = self.transform(idx[1::4])
        odd3 = self.transform(idx[3::4])
        out = [None] * n
        q = n // 4
        for k in range(q):
            # X[k], X[k + n/2] = E[k] +- (W^k O1[k] + W^3k O3[k]);
            # X[k + n/4], X[k + 3n/4] = E[k + n/4] +- -i (W^k O1[k] - W^3k O3[k])
            a = self.twiddle(odd1[k], k, n)
            b = self.twiddle(odd3[k], 3 * k, n)
            t = self.let("%s + %s" % (a, b))
            u = self.let("%s(%s - %s)" % (self.by_i(), a, b))
            out[k] = self.let("%s + %s" % (even[k], t))
            out[k + 2 * q] = self.let("%s - %s" % (even[k], t))
            out[k + q] = self.let("%s + %s" % (even[k + q], u))
            out[k + 3 * q] = self.let("%s - %s" % (even[k + q], u))
        return out


def signature(name, inverse, scaled, prefix=""):
    args = "double* data" if inverse else "const double* src, double* dst"
    if scaled:
        args += ", double factor_"
    return "%sinline void %s(%s) {" % (prefix, name, args)


def complex32(inverse, scaled):
    name = ("ComplexInverse32Kernel" if inverse else "ComplexForward32Kernel") + ("Scaled" if scaled else "")
    src, dst = ("data", "data") if inverse else ("src", "dst")
    k = Kernel("V2", "z", inverse, scaled)
    out = [signature(name, inverse, scaled)]
    if scaled:
        out.append("  const V2 factor = {factor_, factor_};")
    out += ["  const V2 z%d = Load2(%s + %d);" % (n, src, 2 * n) for n in range(32)]
    result = k.transform(list(range(32)))
    out += k.lines
    out += ["  Store2(%s + %d, %s);" % (dst, 2 * n, result[n]) for n in range(32)]
    return "\n".join(out) + "\n}\n"


def complex32_avx(inverse, scaled):
    """16-point transforms of the even and the odd values side by side, then the radix-2 join."""
    name = ("ComplexInverse32Avx" if inverse else "ComplexForward32Avx") + ("Scaled" if scaled else "")
    src, dst = ("data", "data") if inverse else ("src", "dst")
    k = Kernel("V4", "y", inverse, scaled)
    out = [signature(name, inverse, scaled, '[[gnu::target("avx")]] ')]
    if scaled:
        out.append("  const V4 factor = {factor_, factor_, factor_, factor_};")
    out += ["  const V4 y%d = Load4(%s + %d);" % (n, src, 4 * n) for n in range(16)]
    half = k.transform(list(range(16)))
    out += k.lines
    for b in range(0, 16, 2):
        # bins b and b + 1: Z = E + W^b O, Z[b + 16] = E - W^b O
        out.append("  const V4 even%d = EvenHalves(%s, %s);" % (b, half[b], half[b + 1]))
        w0, w1 = twiddle_parts(b, inverse), twiddle_parts(b + 1, inverse)
        out.append("  const V4 odd%d = RotatePair(OddHalves(%s, %s), %s, %s, %s, %s);"
                   % (b, half[b], half[b + 1], w0[0], w0[1], w1[0], w1[1]))
        out.append("  Store4(%s + %d, even%d + odd%d);" % (dst, 2 * b, b, b))
        out.append("  Store4(%s + %d, even%d - odd%d);" % (dst, 2 * b + 32, b, b))
    return "\n".join(out) + "\n}\n"


COMPLEX32_HEADER = """\
// 32-point complex transforms, natural order in and out (value n in doubles 2n, 2n + 1).
//
// Generated code, included once by small/kernels.cpp. A small generator
// writes out the split-radix decimation-in-time recursion on complex values
// held in two-double vectors (small/complex_vectors.h), depth first, with the
// trivial twiddles (1, +-i, odd multiples of e^(i pi/4)) folded. All 32
// inputs are loaded before the first store, so the kernels work in place.
// Scaled twins multiply the sums and differences of the first stage by
// `factor`, so every output is `factor` times the plain output.
//
// Forward Z[k] = sum z[n] e^(-2 pi i k n / 32); inverse z[n] = sum Z[k] e^(+2 pi i k n / 32), unnormalised.

"""

COMPLEX32_AVX_HEADER = """\
// 32-point complex transforms for processors with AVX, natural order in and out.
//
// Generated code, included once by small/kernels.cpp, which calls it only when
// the processor has AVX. A small generator writes out the split-radix
// decimation-in-time recursion of a 16-point transform on four-double vectors
// that hold z[2n] in their low and z[2n+1] in their high half, so the even and
// the odd half of the input are transformed at once; the last radix-2 stage
// then joins E[k] and O[k] for two bins k, k + 1 per vector. All inputs are
// loaded before the first store, so the kernels work in place. Scaled twins
// multiply the sums and differences of the first stage by `factor`.

"""

KINDS = [(False, False), (False, True), (True, False), (True, True)]


def files():
    return {
        "complex32.inc": COMPLEX32_HEADER + "\n".join(complex32(i, s) for i, s in KINDS),
        "complex32_avx.inc": COMPLEX32_AVX_HEADER + "\n".join(complex32_avx(i, s) for i, s in KINDS),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("dir", nargs="?", default=HERE, help="folder of the .inc files (default: this one)")
    args = parser.parse_args()
    different = []
    for name, text in files().items():
        path = os.path.join(args.dir, name)
        if args.check:
            try:
                with open(path, encoding="utf-8", newline="") as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                different.append(path)
        else:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
    for path in different:
        print("%s differs from what generate_kernels.py writes" % path, file=sys.stderr)
    if args.check and not different:
        print("%d generated files match" % len(files()))
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
