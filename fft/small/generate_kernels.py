#!/usr/bin/python3
"""Writes the straight-line kernels of the small orders (the .inc files beside it).

    generate_kernels.py [DIR]          write the files into DIR (default: this folder)
    generate_kernels.py --check [DIR]  compare them with the files in DIR; exit 1 on a difference

complex16.inc       the 16-point complex inverse transform on two-double vectors
complex32.inc       32-point complex transforms on two-double vectors (one complex value each)
complex32_avx.inc   the same on four-double vectors (two complex values each), for AVX
real_forward.inc    real input of N = 1 to 32 to its spectrum
real_inverse.inc    the spectrum of N = 4 to 32 real values back to them

The complex kernels write out the split-radix decimation-in-time recursion
depth first (the even half, then the two odd quarters, then their combination
bin by bin), with the trivial twiddles (1, -i, odd multiples of e^(-i pi/4))
folded and every other twiddle taken from the named constants cos and sin of
a pi/16.

The real kernels expand the same recursion (decimation in frequency for the
inverse) symbolically over real and imaginary parts: an expression is a
signed node of a graph in which equal sums, differences and products exist
once; zeros vanish, a common constant factor is taken out of a sum, and a
negation stays outside until a value is printed. Printing walks the graph
from the outputs, one after the other, so only what an output needs is
computed, each node once, in the order it is first needed.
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


def complex_kernel(n, inverse, scaled):
    name = ("ComplexInverse%dKernel" if inverse else "ComplexForward%dKernel") % n + ("Scaled" if scaled else "")
    src, dst = ("data", "data") if inverse else ("src", "dst")
    k = Kernel("V2", "z", inverse, scaled)
    out = [signature(name, inverse, scaled)]
    if scaled:
        out.append("  const V2 factor = {factor_, factor_};")
    out += ["  const V2 z%d = Load2(%s + %d);" % (j, src, 2 * j) for j in range(n)]
    result = k.transform(list(range(n)))
    out += k.lines
    out += ["  Store2(%s + %d, %s);" % (dst, 2 * j, result[j]) for j in range(n)]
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


# ---- the real kernels: a symbolic expansion ----------------------------------

# A constant that a sum of two equal products by it turns into.
_DOUBLED = {"kSqrtHalf": "kSqrt2"}


class Graph:
    """Nodes (op, a, b): ('leaf', name, None), ('+', m, n), ('-', m, n), ('*', constant, n)."""

    def __init__(self):
        self.nodes = []
        self.index = {}

    def node(self, op, a, b=None):
        key = (op, a, b)
        if key in self.index:
            return self.index[key]
        if op == "+" and ("+", b, a) in self.index:   # sums are shared in either order
            return self.index[("+", b, a)]
        self.nodes.append(key)
        self.index[key] = len(self.nodes) - 1
        return self.index[key]

    def leaf(self, name):
        return (1, self.node("leaf", name))


# A value is None (zero) or (sign, node).
def neg(x):
    return None if x is None else (-x[0], x[1])


def add(graph, x, y):
    if x is None:
        return y
    if y is None:
        return x
    (sx, a), (sy, b) = x, y
    if a == b and sx != sy:
        return None
    na, nb = graph.nodes[a], graph.nodes[b]
    if na[0] == "*" and nb[0] == "*" and na[1] == nb[1]:
        # c m + c n = c (m + n); c m + c m = (2c) m
        if na[2] == nb[2] and sx == sy:
            return (sx, graph.node("*", _DOUBLED[na[1]], na[2]))
        return mul(graph, (1, na[1]), add(graph, (sx, na[2]), (sy, nb[2])))
    if sx == sy:
        return (sx, graph.node("+", a, b))
    # a - b, or -(a - b); where b - a exists already it serves, negated
    if ("-", b, a) in graph.index and ("-", a, b) not in graph.index:
        return (-sx, graph.index[("-", b, a)])
    return (sx, graph.node("-", a, b))


def sub(graph, x, y):
    return add(graph, x, neg(y))


def constant(text):
    """A printed constant as a factor: exact "1.0", "-1.0", "0.0", or (sign, name)."""
    if text in ("0.0", "1.0", "-1.0"):
        return text
    return (-1, text[1:]) if text.startswith("-") else (1, text)


def mul(graph, c, x):
    if x is None or c == "0.0":
        return None
    if c == "1.0":
        return x
    if c == "-1.0":
        return neg(x)
    sign, name = c
    return (sign * x[0], graph.node("*", name, x[1]))


# Complex values: (re, im), each a value.
def cadd(graph, a, b):
    return (add(graph, a[0], b[0]), add(graph, a[1], b[1]))


def csub(graph, a, b):
    return (sub(graph, a[0], b[0]), sub(graph, a[1], b[1]))


def times_minus_i(z):
    return (z[1], neg(z[0]))


def times_plus_i(z):
    return (neg(z[1]), z[0])


def times_twiddle(graph, z, j, n, inverse):
    """z W_n^j, W_n = e^(-2 pi i / n) (its conjugate for the inverse)."""
    j %= n
    if j == 0:
        return z
    wr, wi = (constant(t) for t in twiddle_parts(32 * j // n, inverse))
    xr, xi = z
    return (sub(graph, mul(graph, wr, xr), mul(graph, wi, xi)),
            add(graph, mul(graph, wr, xi), mul(graph, wi, xr)))


def forward_expand(graph, z):
    """Decimation in time, as the complex kernels: the n outputs of the inputs z."""
    n = len(z)
    if n == 1:
        return [z[0]]
    if n == 2:
        return [cadd(graph, z[0], z[1]), csub(graph, z[0], z[1])]
    even = forward_expand(graph, z[0::2])
    odd1 = forward_expand(graph, z[1::4])
    odd3 = forward_expand(graph, z[3::4])
    out = [None] * n
    q = n // 4
    for k in range(q):
        a = times_twiddle(graph, odd1[k], k, n, False)
        b = times_twiddle(graph, odd3[k], 3 * k, n, False)
        t = cadd(graph, a, b)
        u = times_minus_i(csub(graph, a, b))
        out[k] = cadd(graph, even[k], t)
        out[k + 2 * q] = csub(graph, even[k], t)
        out[k + q] = cadd(graph, even[k + q], u)
        out[k + 3 * q] = csub(graph, even[k + q], u)
    return out


def inverse_expand(graph, spectrum):
    """Decimation in frequency: the real parts of the n outputs of the inverse transform."""
    n = len(spectrum)
    if n == 1:
        return [spectrum[0][0]]
    if n == 2:
        return [add(graph, spectrum[0][0], spectrum[1][0]), sub(graph, spectrum[0][0], spectrum[1][0])]
    h, q = n // 2, n // 4
    sums = [cadd(graph, spectrum[k], spectrum[k + h]) for k in range(h)]
    diffs = [csub(graph, spectrum[k], spectrum[k + h]) for k in range(h)]
    odd1, odd3 = [], []
    for k in range(q):
        d1, d3 = diffs[k], diffs[k + q]
        odd1.append(times_twiddle(graph, cadd(graph, d1, times_plus_i(d3)), k, n, True))
        odd3.append(times_twiddle(graph, csub(graph, d1, times_plus_i(d3)), 3 * k, n, True))
    even = inverse_expand(graph, sums)
    out1 = inverse_expand(graph, odd1)
    out3 = inverse_expand(graph, odd3)
    x = [None] * n
    x[0::2] = even
    x[1::4] = out1
    x[3::4] = out3
    return x


def needs_spreading(graph, n):
    """True when a constant product or a doubled sum lies under node n."""
    op, a, b = graph.nodes[n]
    if op == "leaf":
        return False
    if op == "*" or (op == "+" and a == b):
        return True
    return needs_spreading(graph, a) or needs_spreading(graph, b)


def scaled(graph, n, memo):
    """factor times node n, the factor taken down to the first butterfly stage."""
    if n not in memo:
        op, a, b = graph.nodes[n]
        if op == "*":
            memo[n] = graph.node("*", a, scaled(graph, b, memo))
        elif op == "+" and a == b:
            memo[n] = graph.node("*", "factor2", a)
        elif op in "+-" and needs_spreading(graph, n):
            memo[n] = graph.node(op, scaled(graph, a, memo), scaled(graph, b, memo))
        else:
            memo[n] = graph.node("*", "factor", n)
    return memo[n]


class Printer:
    """Prints the nodes the outputs need as numbered locals, counting the operations."""

    def __init__(self, graph, vector, scaled_kernel):
        self.graph, self.vector, self.scaled_kernel = graph, vector, scaled_kernel
        self.names = {}
        self.lines = []
        self.count = 0
        self.additions = 0
        self.multiplications = 0
        self.memo = {}

    def local(self, expr, product):
        name = "t%d" % self.count
        self.count += 1
        self.lines.append("  const %s %s = %s;" % (self.vector, name, expr))
        if product:
            self.multiplications += 1
        else:
            self.additions += 1
        return name

    def node(self, n):
        if n not in self.names:
            op, a, b = self.graph.nodes[n]
            if op == "leaf":
                self.names[n] = a
            elif op == "*":
                self.names[n] = self.local("%s * %s" % (a, self.node(b)), True)
            else:
                left = self.node(a)
                self.names[n] = self.local("%s %s %s" % (left, op, self.node(b)), False)
        return self.names[n]

    def value(self, v):
        """The text of output value v (factor times it in a scaled kernel)."""
        sign, n = v
        if self.scaled_kernel:
            n = scaled(self.graph, n, self.memo)
        if sign > 0:
            return self.node(n)
        op, a, b = self.graph.nodes[n]
        if n not in self.names and op == "-":      # -(a - b) printed as b - a
            return self.local("%s - %s" % (self.node(b), self.node(a)), False)
        if n not in self.names and op == "*" and a == "factor":
            return self.local("-factor * %s" % self.node(b), True)
        return "-" + self.node(n)

    def take_lines(self):
        lines, self.lines = self.lines, []
        return lines

    def counts(self):
        def plural(k, word):
            return "%d %s%s" % (k, word, "" if k == 1 else "s")
        return "// %s, %s" % (plural(self.additions, "addition"), plural(self.multiplications, "multiplication"))


def real_kernel_head(printer, name, n, scaled_kernel, factor_arg):
    head = [printer.counts()]
    if n >= 4:
        head.append("template <SpectrumLayout L>")
    extra = (", double " + factor_arg) if scaled_kernel else ""
    head.append("inline void %s(const double* src, double* dst%s) {" % (name, extra))
    return head


def forward_real(n, scaled_kernel):
    """Scalar kernels (N = 1 to 8): each output stored as soon as it is computed."""
    graph = Graph()
    x = forward_expand(graph, [(graph.leaf("x%d" % i), None) for i in range(n)])
    # edge-first places: R0, R(N/2), then R1, I1, R2, I2, ...
    outputs = [x[0][0]] + ([x[n // 2][0]] if n >= 2 else [])
    for k in range(1, n // 2):
        outputs += [x[k][0], x[k][1]]
    printer = Printer(graph, "double", scaled_kernel)
    body = []
    for place, v in enumerate(outputs):
        text = printer.value(v)
        body += printer.take_lines()
        target = "dst[%d]" % place if n <= 2 else "dst[Place<L>(%d, %d)]" % (n, place)
        body.append("  %s = %s;" % (target, text))
    if n == 2:
        loads = ["  const double x%d = ReadAlone(src + %d);" % (i, i) for i in range(n)]
    else:
        loads = ["  const double x%d = src[%d];" % (i, i) for i in range(n)]
    name = "Forward%d%s" % (n, "Scaled" if scaled_kernel else "")
    return "\n".join(real_kernel_head(printer, name, n, scaled_kernel, "factor") + loads + body) + "\n}\n"


def forward_real_vector(n, scaled_kernel):
    """N = 16, 32: the N/2-point kernel on the even and the odd samples at once, then the join."""
    m = n // 2
    graph = Graph()
    x = forward_expand(graph, [(graph.leaf("p%d" % i), None) for i in range(m)])
    outputs = [("re0", x[0][0])]
    for k in range(1, m // 2):
        outputs += [("re%d" % k, x[k][0]), ("im%d" % k, x[k][1])]
    outputs.append(("re%d" % (m // 2), x[m // 2][0]))
    printer = Printer(graph, "V2", scaled_kernel)
    body = []
    for label, v in outputs:
        text = printer.value(v)
        body += printer.take_lines()
        body.append("  const V2 %s = %s;" % (label, text))
    body += ["  SpectrumWriter<%d, L> out;" % n,
             "  // (E0, O0) gives R0 = E0 + O0 and R(N/2) = E0 - O0.",
             "  out.R0(re0[0] + re0[1]);",
             "  out.Nyquist(re0[0] - re0[1]);"]
    for k in range(1, m // 2):
        # X[k] = E[k] + W^k O[k], X[M - k] = conj(E[k] - W^k O[k])
        re, im = twiddle_parts(32 * k // n, False)
        body += ["  const V2 e%d = LowHalves(re%d, im%d);" % (k, k, k),
                 "  const V2 wo%d = Rotate(HighHalves(re%d, im%d), %s, %s);" % (k, k, k, re, im),
                 "  out.Bin(%d, e%d + wo%d);" % (k, k, k),
                 "  out.Bin(%d, Conj(e%d - wo%d));" % (m - k, k, k)]
    body += ["  // X[M/2] = E[M/2] - i O[M/2], both real.",
             "  out.Bin(%d, Conj(re%d));" % (m // 2, m // 2),
             "  out.Store(dst);"]
    loads = ["  const V2 p%d = Load2(src + %d);" % (i, 2 * i) for i in range(m)]
    name = "Forward%d%s" % (n, "Scaled" if scaled_kernel else "")
    return "\n".join(real_kernel_head(printer, name, n, scaled_kernel, "factor") + loads + body) + "\n}\n"


def inverse_spectrum(graph, n):
    """The whole spectrum of n real values from its leaves r0 .. r(n/2), i1 .. i(n/2 - 1)."""
    r = [graph.leaf("r%d" % k) for k in range(n // 2 + 1)]
    spectrum = [None] * n
    spectrum[0] = (r[0], None)
    spectrum[n // 2] = (r[n // 2], None)
    for k in range(1, n // 2):
        i = graph.leaf("i%d" % k)
        spectrum[k] = (r[k], i)
        spectrum[n - k] = (r[k], neg(i))
    return spectrum


def inverse_body(n, vector, scaled_kernel, store):
    graph = Graph()
    x = inverse_expand(graph, inverse_spectrum(graph, n))
    printer = Printer(graph, vector, scaled_kernel)
    body = []
    for j, v in enumerate(x):
        text = printer.value(v)
        body += printer.take_lines()
        body.append(store(j, text))
    return printer, body


def inverse_real(n, scaled_kernel):
    """Scalar kernels (N = 4, 8)."""
    loads = ["  const double r0 = src[Place<L>(%d, 0)];" % n,
             "  const double r%d = src[Place<L>(%d, 1)];" % (n // 2, n)]
    for k in range(1, n // 2):
        loads += ["  const double r%d = src[Place<L>(%d, %d)];" % (k, n, 2 * k),
                  "  const double i%d = src[Place<L>(%d, %d)];" % (k, n, 2 * k + 1)]
    if scaled_kernel:
        loads.append("  const double factor2 = factor + factor;")
    printer, body = inverse_body(n, "double", scaled_kernel, lambda j, t: "  dst[%d] = %s;" % (j, t))
    name = "Inverse%d%s" % (n, "Scaled" if scaled_kernel else "")
    return "\n".join(real_kernel_head(printer, name, n, scaled_kernel, "factor") + loads + body) + "\n}\n"


def inverse_real_vector(n, scaled_kernel):
    """N = 16, 32: bin pairs separated into the spectra of the even and the odd samples
    (scaled there in a scaled kernel), then one N/2-point kernel on both."""
    m = n // 2
    by = " * factor" if scaled_kernel else ""
    pre = ["  const SpectrumReader<%d, L> in(src);" % n,
           "  const double r0Value = in.R0();",
           "  const double nyquist = in.Nyquist();"]
    if scaled_kernel:
        pre.append("  const V2 factor = {factor_, factor_};")
    two = "V2{2.0 * factor_, -2.0 * factor_}" if scaled_kernel else "V2{2.0, -2.0}"
    pre += ["  // Bin 0: E'0 = R0 + R(N/2), O'0 = R0 - R(N/2).",
            "  const V2 r0 = V2{r0Value + nyquist, r0Value - nyquist}%s;" % by,
            "  // Bin M/2: E' = 2 Re X, O' = -2 Im X.",
            "  const V2 r%d = in.Bin(%d) * %s;" % (m // 2, m // 2, two)]
    for k in range(1, m // 2):
        re, im = twiddle_parts(32 * k // n, True)
        pre += ["  const V2 a%d = in.Bin(%d);" % (k, k),
                "  const V2 b%d = Conj(in.Bin(%d));" % (k, m - k),
                "  const V2 s%d = (a%d + b%d)%s;" % (k, k, k, by),
                "  const V2 o%d = Rotate((a%d - b%d)%s, %s, %s);" % (k, k, k, by, re, im),
                "  const V2 r%d = LowHalves(s%d, o%d);" % (k, k, k),
                "  const V2 i%d = HighHalves(s%d, o%d);" % (k, k, k)]
    printer, body = inverse_body(m, "V2", False, lambda j, t: "  const V2 x%d = %s;" % (j, t))
    body += ["  Store2(dst + %d, x%d);" % (2 * j, j) for j in range(m)]
    name = "Inverse%d%s" % (n, "Scaled" if scaled_kernel else "")
    return "\n".join(real_kernel_head(printer, name, n, scaled_kernel, "factor_") + pre + body) + "\n}\n"


COMPLEX32_HEADER = """\
// 32-point complex transforms, natural order in and out (value n in doubles 2n, 2n + 1).
//
// Generated code (small/generate_kernels.py), included once by small/kernels.cpp. The generator
// writes out the split-radix decimation-in-time recursion on complex values
// held in two-double vectors (small/complex_vectors.h), depth first, with the
// trivial twiddles (1, +-i, odd multiples of e^(i pi/4)) folded. All 32
// inputs are loaded before the first store, so the kernels work in place.
// Scaled twins multiply the sums and differences of the first stage by
// `factor`, so every output is `factor` times the plain output.
//
// Forward Z[k] = sum z[n] e^(-2 pi i k n / 32); inverse z[n] = sum Z[k] e^(+2 pi i k n / 32), unnormalised.

"""

COMPLEX16_HEADER = """\
// The 16-point complex inverse transform, natural order in and out (value n in
// doubles 2n, 2n + 1), for the real inverse transform that splits its spectrum
// by decimation in time (avx2/real_inverse128.cpp).
//
// Generated code (small/generate_kernels.py), written as the 32-point kernels
// are (small/complex32.inc): the split-radix decimation-in-time recursion on
// two-double vectors, the trivial twiddles folded, every input loaded before
// the first store, so the kernel works in place.
//
// z[n] = sum Z[k] e^(+2 pi i k n / 16), unnormalised.

"""

COMPLEX32_AVX_HEADER = """\
// 32-point complex transforms for processors with AVX, natural order in and out.
//
// Generated code, included once by small/kernels.cpp, which calls it only when
// the processor has AVX. The generator (small/generate_kernels.py) writes out the split-radix
// decimation-in-time recursion of a 16-point transform on four-double vectors
// that hold z[2n] in their low and z[2n+1] in their high half, so the even and
// the odd half of the input are transformed at once; the last radix-2 stage
// then joins E[k] and O[k] for two bins k, k + 1 per vector. All inputs are
// loaded before the first store, so the kernels work in place. Scaled twins
// multiply the sums and differences of the first stage by `factor`.

"""

REAL_FORWARD_HEADER = """\
// Real input of N = 1 to 32 to its edge-first spectrum R0, R(N/2), R1, I1, ..., R(N/2-1), I(N/2-1).
//
// Generated code (small/generate_kernels.py), included once by small/kernels.cpp. The generator
// expands the split-radix recursion symbolically, folds the trivial twiddles
// (1, -i, multiples of sqrt(1/2)), shares equal subexpressions, drops the work
// whose results are not needed (the zero imaginary parts of real data, the
// conjugate half of a real spectrum) and prints what is left as straight-line
// code; the operation count of each kernel is noted above it. All inputs are
// read into locals before the first output is stored, so the kernels work in
// place. Scaled twins multiply the values of the first butterfly stage by
// `factor` (a doubled value by `factor + factor`), so every output is `factor`
// times the plain output with no extra pass over the data.
//
// N = 16 and 32 run on two-double vectors (small/complex_vectors.h): the even
// samples x[2n] in one lane, the odd samples x[2n+1] in the other, so one
// N/2-point real kernel serves both halves and a radix-2 step joins (forward)
// or separates (inverse) them, bin pair by bin pair. The operation counts of
// these kernels are those of the shared N/2-point part, on vectors.
//
// From N = 4 the layout of the spectrum is a template argument
// (small/spectrum_layout.h): edge-first as printed, or packed, where Place maps
// each output at compile time and the vector kernels hand their bins to a
// SpectrumWriter, which stores them once every bin is computed.
//
// Rk = sum x[n] cos(2 pi k n / N), Ik = -sum x[n] sin(2 pi k n / N); decimation in time.
"""

REAL_INVERSE_HEADER = """\
// Spectrum of N = 4 to 32 real values, edge-first (R0, R(N/2), R1, I1, ...) or
// packed (R0, R1, I1, ..., R(N/2)), at src to x[0..N-1] at dst; src may be dst.
//
// Generated code (small/generate_kernels.py), included once by small/kernels.cpp. The generator
// expands the split-radix recursion symbolically, folds the trivial twiddles
// (1, -i, multiples of sqrt(1/2)), shares equal subexpressions, drops the work
// whose results are not needed (the zero imaginary parts of real data, the
// conjugate half of a real spectrum) and prints what is left as straight-line
// code; the operation count of each kernel is noted above it. All inputs are
// read into locals before the first output is stored, so the kernels work in
// place. Scaled twins multiply the values of the first butterfly stage by
// `factor` (a doubled value by `factor + factor`), so every output is `factor`
// times the plain output with no extra pass over the data.
//
// N = 16 and 32 run on two-double vectors (small/complex_vectors.h): the even
// samples x[2n] in one lane, the odd samples x[2n+1] in the other, so one
// N/2-point real kernel serves both halves and a radix-2 step joins (forward)
// or separates (inverse) them, bin pair by bin pair. The operation counts of
// these kernels are those of the shared N/2-point part, on vectors.
//
// The layout is a template argument (small/spectrum_layout.h): Place maps the
// scalar kernels' reads at compile time; the vector kernels read through a
// SpectrumReader, which loads the whole spectrum first.
//
// x[n] = R0 + (-1)^n R(N/2) + 2 sum_k (Rk cos(2 pi k n / N) - Ik sin(2 pi k n / N)); decimation in frequency.
"""

KINDS = [(False, False), (False, True), (True, False), (True, True)]


def files():
    return {
        "complex16.inc": COMPLEX16_HEADER + complex_kernel(16, True, False),
        "complex32.inc": COMPLEX32_HEADER + "\n".join(complex_kernel(32, i, s) for i, s in KINDS),
        "complex32_avx.inc": COMPLEX32_AVX_HEADER + "\n".join(complex32_avx(i, s) for i, s in KINDS),
        "real_forward.inc": REAL_FORWARD_HEADER + "\n" + "\n".join(
            [forward_real(n, s) for n in (1, 2, 4, 8) for s in (False, True)]
            + [forward_real_vector(n, s) for n in (16, 32) for s in (False, True)]),
        "real_inverse.inc": REAL_INVERSE_HEADER + "\n" + "\n".join(
            [inverse_real(n, s) for n in (4, 8) for s in (False, True)]
            + [inverse_real_vector(n, s) for n in (16, 32) for s in (False, True)]),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("dir", nargs="?", default=HERE, help="folder of the .inc files (default: this one)")
    args = parser.parse_args()
    different = []
    generated = files()
    for name, text in generated.items():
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
        print("%d generated files match" % len(generated))
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
