/*
 * Real FFT engine: forward and inverse transforms of 2^order real doubles
 * (order 0 to 27) to and from the packed spectrum layout, the bin-by-bin
 * product of packed spectra, and the inverse transform of such a product.
 *
 * Packed spectrum of N real values (N doubles):
 *   R(0), R(1), I(1), R(2), I(2), ..., R(N/2-1), I(N/2-1), R(N/2)
 * N = 2 holds R(0), R(1); N = 1 holds R(0).
 *
 * Forward:  X[k] = sum_n x[n] e^(-2 pi i k n / N)
 * Inverse:  x[n] = sum_k X[k] e^(+2 pi i k n / N)   (N times the mathematical inverse)
 * Each direction then multiplies by `scale` when the spec's scaling says so.
 *
 * Every operation on specs and spectra returns an FftStatus (the memory pair
 * and the kernel-path query answer with a pointer or a number), checks its
 * arguments in a fixed order (null pointers, then the spec's live tag, then
 * sizes) and writes nothing when a check fails. Nothing is allocated by a
 * transform except, from order 13 on, its work area when the caller passes no
 * work buffer.
 *
 * The engine keeps no mutable global state: a spec is read-only after
 * creation, so one spec may serve several threads, each with its own output
 * and (from order 13) its own work buffer.
 *
 * Alignment: arrays of doubles need only the alignment of a double, and a
 * work buffer none (a transform rounds its address up to 64 bytes itself,
 * which is why RealFftGetBufSize adds 64). Only RealFftBuildSpec's block must
 * start at a 64-byte boundary. Arrays on 64-byte boundaries, as
 * FftAlignedAlloc returns them, are the fast case; out of place from order 21
 * a transform writes dst with streaming stores only when dst is 32-byte
 * aligned.
 *
 * Each operation's comment ends with its contract in one bracket: the
 * threads it may be called from and whether it allocates. No operation takes
 * a lock. "Any thread" includes several threads at once, on one spec too,
 * as long as each writes its own outputs and work buffer.
 *
 * On x86 CPUs with AVX2 and FMA the transforms run vector kernels, chosen once
 * per process at the first transform; setting the environment variable
 * KESTRIVOX_FFT_BASELINE to anything but "" or "0" before that keeps the
 * portable kernels (both give the same results within rounding).
 * FftUsesVectorKernels tells callers which, so that their own vector code
 * follows the same switch.
 */
#ifndef KESTRIVOX_FFT_REAL_FFT_H
#define KESTRIVOX_FFT_REAL_FFT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status of every engine operation: 0 success, negative on error. */
typedef int32_t FftStatus;
enum {
    FftOk = 0,           /* success */
    FftErrSize = -6,     /* a length or byte count below 1 */
    FftErrNullPtr = -8,  /* a required pointer is null */
    FftErrNoMemory = -9, /* an allocation failed */
    FftErrOrder = -15,   /* order outside 0 to 27 */
    FftErrFlag = -16,    /* scaling flag not one of 1, 2, 4, 8 */
    FftErrSpec = -17,    /* the spec does not carry the live tag */
    FftErrAlign = -18    /* a block that must start at a 64-byte boundary does not */
};

/* Scaling flag given at creation. */
typedef int32_t FftScaling;
enum {
    ForwardByN = 1,  /* forward x 1/N, inverse unscaled */
    InverseByN = 2,  /* forward unscaled, inverse x 1/N: forward then inverse is the identity */
    BothBySqrtN = 4, /* both x 1/sqrt(N) */
    NoScaling = 8    /* neither scaled */
};

enum { RealFftLiveTag = 9, RealFftMaxOrder = 27 };

/*
 * Specification object: one per order and scaling, made by RealFftInitAlloc.
 * It lives at the start of one 64-byte-aligned block that also holds all its
 * tables. Fields are written only during creation (and `tag` by RealFftFree).
 * On i386 the record is exactly 96 bytes; on 64-bit targets its pointers are
 * wider and the tables start directly after it.
 */
typedef struct RealFftSpec {
    int32_t tag;                    /* 9 while live, 0 once freed */
    int32_t order;                  /* log2 N */
    int32_t scaleForward;           /* 1 when the forward result is multiplied by scale */
    int32_t scaleInverse;           /* 1 when the inverse result is multiplied by scale */
    double scale;                   /* 1/N, 1/sqrt(N), or 0.0 for NoScaling */
    int32_t algorithmHint;          /* creation argument, stored only */
    int32_t workSize;               /* bytes of work area a transform needs; 0 = none */
    int32_t ownsMemory;             /* 1: RealFftFree releases memoryBlock */
    void* memoryBlock;              /* the aligned block holding this record and its tables */
    const int32_t* bitReversal;     /* bit-reversal table for M = N/2 (orders 7 and above) */
    const double* radix4Twiddles;   /* radix-4 table of the innermost complex size (orders 7+) */
    const double* radix2Combine;    /* radix-2 join table (orders 12 and 21) */
    const double* forwardSplit;     /* forward split table (orders 6+) */
    const double* inverseMerge;     /* inverse merge table (orders 6+) */
    const double* levelRadix4[3];   /* radix-4 table of each recursion level's first factor */
    const double* levelTwiddles[3]; /* twiddle table of each recursion level */
#if UINTPTR_MAX == 0xFFFFFFFFu
    uint8_t reserved[12]; /* pads the 32-bit record to its fixed 96 bytes */
#endif
} RealFftSpec;

/* ---- memory -------------------------------------------------------------- */

/* 64-byte-aligned block from the process heap; size <= 0 or heap failure gives null.
   [any thread; one heap allocation] */
void* FftAlignedAlloc(int64_t size);
/* Releases a block from FftAlignedAlloc; null is ignored. [any thread; one heap release] */
void FftAlignedFree(void* p);

/* Zero `length` bytes / `count` doubles. Null: FftErrNullPtr; length < 1: FftErrSize.
   [any thread; no allocation] */
FftStatus FftZeroBytes(void* p, int32_t length);
FftStatus FftZeroDoubles(double* p, int32_t count);

/* ---- kernel path --------------------------------------------------------- */

/*
 * 1 when the transforms of this process run the AVX2/FMA kernels, 0 when they
 * run the portable ones (no AVX2 or FMA, a build without them, or
 * KESTRIVOX_FFT_BASELINE set to anything but "" or "0"). The first call of
 * this or of any transform makes the choice; it never changes afterwards.
 * [any thread; no allocation; the first call reads the CPU's features and the
 * environment, once]
 */
int32_t FftUsesVectorKernels(void);

/* ---- specs --------------------------------------------------------------- */

/*
 * Bytes reserved for an order: the spec block, the scratch used only during
 * creation, and the work area (the spec's workSize). Any output pointer may
 * be null. Checks: order > 30 as unsigned -> FftErrOrder; bad flag ->
 * FftErrFlag; order > 27 -> FftErrOrder. [any thread; no allocation]
 */
FftStatus RealFftQuerySizes(int32_t order, FftScaling flag, int64_t* specBytes, int64_t* scratchBytes,
                            int64_t* workBytes);

/*
 * Creates a spec and stores its address in *out (written only on success).
 * Statuses: FftErrNullPtr (out null), FftErrOrder, FftErrFlag, FftErrNoMemory.
 * [any thread; allocates the spec block and, from order 11, a creation
 * scratch released before it returns; from order 11 evaluates sine and
 * cosine: make specs before the audio path starts]
 */
FftStatus RealFftInitAlloc(RealFftSpec** out, int32_t order, FftScaling flag, int32_t algorithmHint);

/*
 * Fills a spec record and its tables in `block` of `blockBytes` bytes;
 * `scratch` of `scratchBytes` bytes holds the creation scratch (needed from
 * order 11, any alignment). Both sizes are those RealFftQuerySizes reports, or
 * more. Used by RealFftInitAlloc; exposed for callers that place specs
 * themselves (the spec then has ownsMemory 0). Checks, in this order: order ->
 * FftErrOrder, flag -> FftErrFlag (as RealFftQuerySizes); block null ->
 * FftErrNullPtr; block not 64-byte aligned -> FftErrAlign; blockBytes below
 * the spec-block size -> FftErrSize; from order 11, scratch null ->
 * FftErrNullPtr and scratchBytes below the creation-scratch size ->
 * FftErrSize. Nothing is written when a check fails.
 * [any thread, one call per block at a time; no allocation; from order 11
 * evaluates sine and cosine]
 */
FftStatus RealFftBuildSpec(int32_t order, FftScaling flag, int32_t algorithmHint, void* block, int64_t blockBytes,
                           void* scratch, int64_t scratchBytes);

/* *size = bytes of work buffer a caller should pass (workSize + 64, or 0).
   [any thread; no allocation] */
FftStatus RealFftGetBufSize(const RealFftSpec* spec, int32_t* size);

/* Clears the tag, then releases the block when the spec owns it.
   [any thread, once no other call uses the spec; releases the spec's block] */
FftStatus RealFftFree(RealFftSpec* spec);

/* ---- transforms ---------------------------------------------------------- */

/*
 * dst = packed spectrum of src (N doubles each). src == dst is the in-place
 * case; partial overlap is not supported. workBuffer: any alignment, at least
 * RealFftGetBufSize bytes, or null (orders 13+ then allocate their work area).
 * Checks: spec null -> FftErrNullPtr; tag != 9 -> FftErrSpec; src/dst null ->
 * FftErrNullPtr; work area allocation -> FftErrNoMemory. dst is untouched on error.
 * [any thread; no allocation with a work buffer or up to order 12, else one
 * allocation and release of the work area; the first transform in a process
 * also reads the CPU's features and KESTRIVOX_FFT_BASELINE, once]
 */
FftStatus RealFftForward(const double* src, double* dst, const RealFftSpec* spec, void* workBuffer);
FftStatus RealFftForwardInPlace(double* srcDst, const RealFftSpec* spec, void* workBuffer);

/* dst = real sequence whose packed spectrum is src (times N, then scale if set);
   arguments, checks and statuses as RealFftForward.
   [any thread; no allocation with a work buffer or up to order 12, else one
   allocation and release of the work area] */
FftStatus RealFftInverse(const double* src, double* dst, const RealFftSpec* spec, void* workBuffer);
FftStatus RealFftInverseInPlace(double* srcDst, const RealFftSpec* spec, void* workBuffer);

/*
 * dst = a x b bin by bin in the packed layout, `length` doubles (odd lengths
 * have no Nyquist value). dst may equal a or b. Null -> FftErrNullPtr;
 * length < 1 -> FftErrSize. [any thread; no allocation]
 */
FftStatus MulPackedSpectra(const double* a, const double* b, double* dst, int32_t length);

/*
 * dst = inverse transform of the product a x b of two packed spectra (N
 * doubles each), scaled as RealFftInverse: the same bits as
 * MulPackedSpectra(a, b, dst, N) followed by RealFftInverseInPlace(dst), the
 * step a block convolution takes once per filter. On the vector path at orders
 * 10 and 11 (x86-64) the product is formed bin by bin inside the inverse's first
 * pass, never written out and read back. dst may equal a or b (the two calls
 * then run as they are). Checks: spec null -> FftErrNullPtr; tag != 9 ->
 * FftErrSpec; a, b or dst null -> FftErrNullPtr; work area allocation ->
 * FftErrNoMemory. dst is untouched on error.
 * [any thread; no allocation with a work buffer or up to order 12, else one
 * allocation and release of the work area]
 */
FftStatus RealFftProductInverse(const double* a, const double* b, double* dst, const RealFftSpec* spec,
                                void* workBuffer);

/*
 * The same when only the upper half of the result is wanted: values N/2 to
 * N - 1 go to `upper` (N/2 doubles, apart from a, b and scratch; at order 0
 * there is no upper half and upper is not written); `scratch`
 * (N doubles) takes the rest of the work and is left holding intermediate
 * values. The same bits as RealFftProductInverse into scratch followed by a
 * copy of its upper half. upper null -> FftErrNullPtr, then the checks above
 * with scratch as dst; upper is untouched on error.
 * [any thread; allocation as RealFftProductInverse]
 */
FftStatus RealFftProductInverseUpperHalf(const double* a, const double* b, double* scratch, double* upper,
                                         const RealFftSpec* spec, void* workBuffer);

/*
 * The kept halves of `count` block convolutions against one spectrum: for
 * i < count, uppers[i] (N/2 doubles) = values N/2 to N - 1 of the inverse
 * transform of filters[i] x spectrum (packed, N doubles each), with the
 * spec's inverse scaling: what MulPackedSpectra, RealFftInverseInPlace and a
 * copy of the upper half give, within rounding. On x86-64 with AVX2 and FMA,
 * at orders 7, 9 and 11, four filters run at once, one per vector lane
 * (eight with AVX-512, the same bits; the last group padded), so every output
 * rounds the same whatever `count` is; elsewhere the filters run one at a
 * time.
 * scratch: REAL_FFT_BATCH_SCRATCH_DOUBLES(order) doubles, any alignment, apart
 * from every other argument; uppers must not overlap one another or any input.
 * Checks: spec null -> FftErrNullPtr; tag != 9 -> FftErrSpec; a null array,
 * spectrum, scratch or entry below count -> FftErrNullPtr; count < 0 or order
 * 0 -> FftErrSize. Nothing is written when a check fails.
 * [no allocation up to order 12 or with a work buffer; any thread]
 */
#define REAL_FFT_BATCH_SCRATCH_DOUBLES(order) ((int64_t)9 * ((int64_t)1 << (order)) + 8)
FftStatus RealFftProductInverseUpperHalves(const double* const* filters, const double* spectrum, double* const* uppers,
                                           int32_t count, const RealFftSpec* spec, void* workBuffer, double* scratch);

/*
 * Whole inverse transforms of `count` spectra: for i < count, dst[i] =
 * RealFftInverse of src[i] within rounding (N doubles each; dst[i] may be
 * src[i], other overlaps are not supported). Four at a time where
 * RealFftProductInverseUpperHalves batches, one at a time elsewhere, with the
 * same scratch. Checks: spec null -> FftErrNullPtr; tag != 9 -> FftErrSpec; a
 * null array, scratch or entry below count -> FftErrNullPtr; count < 0 ->
 * FftErrSize; then RealFftInverse's statuses (one at a time, dst[i] from the
 * first failure on untouched). [no allocation up to order 12 or with a work
 * buffer; any thread]
 */
FftStatus RealFftInverseMany(const double* const* src, double* const* dst, int32_t count, const RealFftSpec* spec,
                             void* workBuffer, double* scratch);

#ifdef __cplusplus
}
#endif

#endif /* KESTRIVOX_FFT_REAL_FFT_H */
