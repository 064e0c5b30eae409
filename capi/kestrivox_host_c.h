/*
 * C API over the reference host and the FFT engine, for languages that reach
 * native code through a foreign-function layer (Python's ctypes, for one).
 *
 * Every function has C linkage, takes and returns plain numbers and pointers,
 * and never lets an exception out. A function that can fail returns a status
 * (KestrivoxOk, or a negative KestrivoxErr... value) or a null handle; the
 * reason is then kept, per thread, for kestrivox_last_error().
 *
 * A host handle drives one effect: it is called from one thread at a time.
 * Distinct handles may run on distinct threads at once.
 */
#ifndef KESTRIVOX_CAPI_KESTRIVOX_HOST_C_H
#define KESTRIVOX_CAPI_KESTRIVOX_HOST_C_H

#include <stddef.h>
#include <stdint.h>

#if defined(KESTRIVOX_CAPI_BUILDING)
#define KESTRIVOX_CAPI_EXPORT __attribute__((visibility("default")))
#else
#define KESTRIVOX_CAPI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses of the C API. */
enum {
    KestrivoxOk = 0,
    KestrivoxErrArgument = -1, /* a null pointer, a negative length, an unknown index */
    KestrivoxErrModule = -2,   /* the module could not be opened or made no effect */
    KestrivoxErrNoMemory = -3, /* an allocation failed */
    KestrivoxErrFft = -4,      /* the FFT engine returned an error status */
    KestrivoxErrInternal = -5  /* anything else that went wrong inside */
};

/* Property indices of the effect's panel, and the value type each one takes. */
enum {
    KestrivoxPropMicCount = 0,      /* int32, 1 to 500 */
    KestrivoxPropDirection = 1,     /* double, degrees, -90 to 90 */
    KestrivoxPropLayout = 2,        /* byte: 0 Parallel, 1 Serial */
    KestrivoxPropSpacing = 3,       /* double, metres, 0 to 100 */
    KestrivoxPropAliasDistance = 4, /* double, metres, read-only */
    KestrivoxPropSweep = 5          /* int32: 0 None, 1 Slow, 2 Medium, 3 Fast */
};

/* Fixed latency of every output: one 1024-sample block plus the filters' centring delay of 512.
 * The same number as kestrivox_latency(), for C callers that need it at compile time. */
enum { KestrivoxLatency = 1536 };

/* Message of the last failing call on this thread ("" when none has failed). Valid until the next failing call. */
KESTRIVOX_CAPI_EXPORT const char* kestrivox_last_error(void);

/* Version of this library, "major.minor.patch". */
KESTRIVOX_CAPI_EXPORT const char* kestrivox_version(void);

/* ---- the effect's facts and the length rule shared with the command-line tool ------------------------ */

/* Samples every output lags the input: one 1024-sample block plus the filters' centring delay of 512. */
KESTRIVOX_CAPI_EXPORT int64_t kestrivox_latency(void);

/*
 * Largest delay of any microphone behind microphone 0, in samples:
 * (mics - 1) x spacing x |sin(direction)| / 343.7 x rate, from the effect's settings after clamping.
 */
KESTRIVOX_CAPI_EXPORT double kestrivox_max_delay(int32_t mics, double spacing, double directionDeg, int32_t rate);

/*
 * Samples of output that hold the whole delayed signal of `inputLength` input samples, counted from the
 * first output sample: input, then 1536 + ceil(max delay) samples more, plus 512 (the filters' half
 * width) when the largest delay is not a whole number of samples. The count, spacing and direction
 * count as the effect clamps them (1 to 500, 0 to 100 m, -90 to 90 degrees). -1 for a negative input
 * length, a NaN spacing or direction, or a length beyond INT64_MAX.
 */
KESTRIVOX_CAPI_EXPORT int64_t kestrivox_output_length(int64_t inputLength, int32_t mics, double spacing,
                                                      double directionDeg, int32_t rate);

/* ---- hosting the effect ----------------------------------------------------------------------------- */

typedef struct KestrivoxHost KestrivoxHost;

/*
 * The module path used when kestrivox_open gets null, by the rule every Kestrivox host follows:
 * $KESTRIVOX_MODULE when set, else the first that exists of kestrivox.so next to this library (installed
 * layout), ../module/kestrivox.so (build tree) and ../lib/kestrivox/kestrivox.so relative to it; when none
 * exists, the first of these. Writes at most `capacity` bytes including the terminating zero; returns the
 * full length (like snprintf), or -1.
 */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_default_module_path(char* buffer, int32_t capacity);

/*
 * Opens the module at `modulePath` (null: the default path) and creates one effect whose host answers
 * `sampleRate` and `frameSize` when asked, then resets its stream. Null on failure (see kestrivox_last_error).
 */
KESTRIVOX_CAPI_EXPORT KestrivoxHost* kestrivox_open(const char* modulePath, int32_t sampleRate, int32_t frameSize);

/* Unloads the effect and closes the module. Null is ignored. */
KESTRIVOX_CAPI_EXPORT void kestrivox_close(KestrivoxHost* host);

/* SetProperty with a value of the property's own type; the effect clamps, never refuses. A function whose
 * type is not the property's (see the property indices) returns KestrivoxErrArgument and changes nothing. */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_set_property_int(KestrivoxHost* host, int32_t index, int32_t value);
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_set_property_double(KestrivoxHost* host, int32_t index, double value);
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_set_property_byte(KestrivoxHost* host, int32_t index, uint8_t value);

/* GetProperty into *value. A function whose type is not the property's returns KestrivoxErrArgument and
 * writes nothing. */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_get_property_int(KestrivoxHost* host, int32_t index, int32_t* value);
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_get_property_double(KestrivoxHost* host, int32_t index, double* value);
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_get_property_byte(KestrivoxHost* host, int32_t index, uint8_t* value);

/* The host's settings, passed to the effect as SampleRateChanged / FrameSizeChanged with flag 1. */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_set_sample_rate(KestrivoxHost* host, int32_t rate);
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_set_frame_size(KestrivoxHost* host, int32_t frames);
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_sample_rate(const KestrivoxHost* host); /* -1 for null */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_frame_size(const KestrivoxHost* host);  /* -1 for null */

/* Microphones the effect's output pins carry now (either layout); -1 for null. */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_mic_count(const KestrivoxHost* host);

/*
 * One Process call on `frames` input samples (frames >= 0; a count other than the frame size first
 * changes the frame size). Microphone i's `frames` output samples go to output[i * stride + n], in either
 * layout; `stride` >= frames. `rows` is the number of rows the output has room for: it must equal the
 * effect's microphone count, else nothing is processed (KestrivoxErrArgument). `output` may be null when
 * frames is 0.
 */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_process(KestrivoxHost* host, const double* input, int32_t frames,
                                                double* output, int64_t stride, int32_t rows);

/* The value the effect wrote on its direction pin in the last Process call; NaN before any, or null. */
KESTRIVOX_CAPI_EXPORT double kestrivox_direction(const KestrivoxHost* host);

/* Starts a new stream (the effect's Reset). */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_reset(KestrivoxHost* host);

/* ---- arrays of any aperture ----------------------------------------------------------------------- */

/*
 * The effect's filters hold delays of -512 to 511 samples and are accurate well inside that window. An
 * array whose delays all stay within 256 samples runs on the handle's one effect, unchanged. A larger one
 * is split into sub-arrays of consecutive microphones, each spanning at most 256 samples of delay (about
 * -58 dB relative rms error at the worst fraction), each on an effect instance of its own that hears the
 * input delayed by its first microphone's delay: the whole samples by a delay line in this library, the
 * fraction by a two-microphone instance. kestrivox_process then returns every microphone on the effect's
 * convention (1536 samples plus its own delay) lagging `extraLatency` samples more; a caller holding the
 * whole signal drops those first samples (the Python package and the command-line tool do).
 * A sweep runs on the one effect: kestrivox_process refuses it (KestrivoxErrArgument) when the delays it
 * reaches at 90 degrees exceed the window. A plan needing more than half of this machine's memory is
 * refused (KestrivoxErrNoMemory). Any change of a property or the sample rate plans again, and a new
 * split starts a new stream.
 */
typedef struct KestrivoxPlan {
    double delayStep;            /* signed delay between neighbouring microphones, samples */
    double largestDelay;         /* largest |delay| of any microphone, samples */
    double largestRelativeDelay; /* largest |delay| one instance simulates across its microphones */
    double expectedErrorDb;      /* expected worst relative rms error of a microphone (noise to 0.9 Nyquist) */
    int64_t extraLatency;        /* samples kestrivox_process's outputs lag beyond 1536 + their delay */
    int64_t delayLineSamples;    /* length of the shared delay line of the input; 0 without one */
    int64_t memoryBytes;         /* memory the plan needs: instances, delay line, buffers (estimate) */
    int32_t split;               /* 0: the handle's one effect, fed directly; 1: sub-arrays */
    int32_t subArrays;           /* 1 when not split */
    int32_t micsPerSubArray;     /* microphones of every sub-array but the last */
    int32_t instances;           /* effect instances the plan runs */
} KestrivoxPlan;

typedef struct KestrivoxSubArray {
    double firstDelay;  /* the first microphone's delay behind microphone 0, samples (signed) */
    double fraction;    /* its fraction in [0, 1), applied by a two-microphone instance; 0: none */
    int64_t wholeDelay; /* its whole samples: firstDelay - fraction */
    int64_t lineDelay;  /* samples the delay line delays this sub-array's input */
    int32_t firstMic;
    int32_t micCount;
    int32_t fractionInstance; /* 1 when an instance applies the fraction */
    int32_t arrayInstance;    /* 1 when the sub-array has an instance (not for a lone microphone) */
} KestrivoxSubArray;

/*
 * The plan for the handle's current settings into *plan. A refused plan (see above) returns its status and
 * still fills *plan with its figures; kestrivox_last_error() says why.
 */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_plan(KestrivoxHost* host, KestrivoxPlan* plan);

/* Sub-array `index` (0 to subArrays - 1) of the current plan into *subArray. */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_sub_array(KestrivoxHost* host, int32_t index, KestrivoxSubArray* subArray);

/*
 * The plan in the words `kestrivox info` prints, one fact per line. Writes at most `capacity` bytes
 * including the terminating zero; returns the full length (like snprintf), or -1.
 */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_plan_text(KestrivoxHost* host, char* buffer, int32_t capacity);

/* ---- the FFT engine ----------------------------------------------------------------------------------- */

typedef struct KestrivoxFft KestrivoxFft;

/*
 * A spec of 2^order points (order 0 to 27) with the engine's scaling flag (1 ForwardByN, 2 InverseByN,
 * 4 BothBySqrtN, 8 NoScaling) and its own work buffer. Null on failure.
 */
KESTRIVOX_CAPI_EXPORT KestrivoxFft* kestrivox_fft_create(int32_t order, int32_t scaling);
KESTRIVOX_CAPI_EXPORT void kestrivox_fft_free(KestrivoxFft* fft);           /* null is ignored */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_fft_order(const KestrivoxFft* fft); /* -1 for null */

/* dst = packed spectrum of src / real sequence of the packed spectrum src; 2^order doubles each; src may equal dst. */
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_fft_forward(const KestrivoxFft* fft, const double* src, double* dst);
KESTRIVOX_CAPI_EXPORT int32_t kestrivox_fft_inverse(const KestrivoxFft* fft, const double* src, double* dst);

#ifdef __cplusplus
}
#endif

#endif /* KESTRIVOX_CAPI_KESTRIVOX_HOST_C_H */
