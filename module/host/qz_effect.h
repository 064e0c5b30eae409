// The contract between a host application and an effect module: the effect
// base class with its fixed operation table, the host's message function and
// message codes, and the records the two exchange.
//
// Threads: the host calls the operations of one effect one at a time, from
// whichever thread it likes, and never runs Process while another operation of
// the same effect runs; distinct effects share nothing and may run at once.
// Every operation's comment ends with its contract in one bracket: who calls
// it, when, on which thread, and what it may do there.
//
// Record layouts are fixed. On i386 every record has exactly the byte layout
// the host expects (addresses 4 bytes wide). On 64-bit targets an address is
// stored as a full pointer, so a record that holds one is wider exactly there,
// and a block's size word reports the block's real size.
#ifndef KESTRIVOX_MODULE_HOST_QZ_EFFECT_H
#define KESTRIVOX_MODULE_HOST_QZ_EFFECT_H

#include <cstddef>
#include <cstdint>

class QZEffect;

// ---- host messages ----------------------------------------------------------

// The host's message function. `b` is a number or the address of a record.
// [effect: called only from inside the operations of the effect it was given
// to, on that operation's thread; from Process it must not allocate or lock]
using HostCallback = int32_t (*)(QZEffect* effect, int32_t code, int32_t a, intptr_t b);

// Message codes an effect sends; the comment says what the effect relies on.
inline constexpr int32_t MsgSetInputPins = 2;      // (a, b) of ChangeInputPins; answer returned to the caller
inline constexpr int32_t MsgSetOutputPins = 3;     // (count, 0); afterwards the effect has `count` output pins
inline constexpr int32_t MsgSetOutputPinInfo = 7;  // (pin, PinInfo*); host adopts the record during the call
inline constexpr int32_t MsgGetOutputPinInfo = 9;  // (pin, PinInfo*); host fills the record for that pin
inline constexpr int32_t MsgGetSetting = 11;       // (which, 1); answer: which 0 frame size, 1 sample rate
inline constexpr int32_t MsgDeclareProperty = 27;  // (settable, PropertyRecord*); host copies record, block, items
inline constexpr int32_t MsgPropertyChanged = 29;  // (index, 0); the value of property `index` changed
inline constexpr int32_t MsgKeepInputPins = 129;   // (0, 0); answer returned to the caller
inline constexpr int32_t MsgKeepOutputPins = 130;  // (0, 0); answer returned to the caller
inline constexpr int32_t MsgDirectionBegin = 131;  // (0, 0); a change of the source direction begins
inline constexpr int32_t MsgDirectionEnd = 132;    // (0, 0); the change and its message 29 are done

// `which` values of MsgGetSetting.
inline constexpr int32_t SettingFrameSize = 0;
inline constexpr int32_t SettingSampleRate = 1;

// `direction` argument of the pin operations.
inline constexpr int32_t PinInput = 0;
inline constexpr int32_t PinOutput = 1;

// ---- records ----------------------------------------------------------------

// One pin's buffer as handed to Process. Written by the host; valid until
// Process returns. The effect reads `data` only.
struct PinData {
    double* data;  // the pin's samples, or null: the pin carries nothing in this call
};

// Pin description (messages 7 and 9, GetPinInfo). 60 bytes on every target.
inline constexpr int32_t PinTypeFrame = 2;         // one frame of samples
inline constexpr int32_t PinTypeSerialBlock = 65;  // the Serial block of all microphones
inline constexpr int32_t PinTypeValue = 320;       // a single value
struct PinInfo {
    int32_t hostWord;     // 0: 0 in records the effect builds, else as the host filled it
    int32_t pinType;      // 4: PinTypeFrame, PinTypeSerialBlock or PinTypeValue
    uint8_t isSampled;    // 8: 1 for sample pins, 0 for the single-value pin
    uint8_t zero1[3];     // 9
    int32_t valueCount;   // 12: values the pin carries per frame
    int32_t valueCount2;  // 16: the same number again
    uint8_t zero2[40];    // 20
};

// Value types of a property declaration.
inline constexpr int32_t PropertyTypeInt32 = 4;
inline constexpr int32_t PropertyTypeDouble = 7;
inline constexpr int32_t PropertyTypeFlag = 9;

inline constexpr std::size_t CaptionBytes = 280;

// One property declaration (message 27). A temporary of the declaring call:
// the host copies it, its block and the block's items before returning.
struct PropertyRecord {
    char caption[CaptionBytes];  // 0: zero-terminated, the rest zero
    uint8_t settable;            // 280: 1 settable, 0 read-only
    uint8_t zero[3];             // 281
    int32_t valueType;           // 284: PropertyType*
    int32_t valueSize;           // 288: 4, 8 or 1
    int32_t index;               // 292: property index
    const void* block;           // 296: RangeBlock, ListBlock or LabelPairBlock, or null
};

// Block kinds; every block begins with its kind and its own size in bytes.
inline constexpr int32_t BlockKindRange = 1;
inline constexpr int32_t BlockKindList = 2;
inline constexpr int32_t BlockKindLabelPair = 4;

struct RangeBlock {
    int32_t kind;     // 0: BlockKindRange
    int32_t size;     // 4: sizeof(RangeBlock)
    uint8_t one;      // 8: 1
    uint8_t zero[3];  // 9
    int32_t zero2;    // 12: 0
    double upper;     // 16: upper bound
    double lower;     // 24: lower bound
};

struct ListItem {
    char caption[CaptionBytes];  // 0: zero-terminated; bytes after the terminator not set
    const int32_t* value;        // 280: the item's value, owned by the effect, valid for its life
    uint8_t unset[4];            // 284 (i386) / 288 (64-bit): not set
};

struct ListBlock {
    int32_t kind;           // 0: BlockKindList
    int32_t size;           // 4: sizeof(ListBlock)
    int32_t count;          // 8: number of items
    const ListItem* items;  // 12: the first item; the others follow it
};

struct LabelPairBlock {
    int32_t kind;                    // 0: BlockKindLabelPair
    int32_t size;                    // 4: sizeof(LabelPairBlock)
    char captionOne[CaptionBytes];   // 8: caption of the flag value 1
    char captionZero[CaptionBytes];  // 288: caption of the flag value 0
    int32_t zero;                    // 568
};

// ---- layouts ----------------------------------------------------------------

static_assert(sizeof(PinInfo) == 60 && offsetof(PinInfo, pinType) == 4 && offsetof(PinInfo, isSampled) == 8 &&
              offsetof(PinInfo, valueCount) == 12 && offsetof(PinInfo, valueCount2) == 16 &&
              offsetof(PinInfo, zero2) == 20);
static_assert(offsetof(PropertyRecord, settable) == 280 && offsetof(PropertyRecord, valueType) == 284 &&
              offsetof(PropertyRecord, valueSize) == 288 && offsetof(PropertyRecord, index) == 292 &&
              offsetof(PropertyRecord, block) == 296);
static_assert(sizeof(RangeBlock) == 32 && offsetof(RangeBlock, one) == 8 && offsetof(RangeBlock, zero2) == 12 &&
              offsetof(RangeBlock, upper) == 16 && offsetof(RangeBlock, lower) == 24);
static_assert(offsetof(ListBlock, count) == 8 && offsetof(ListBlock, items) == 12 + (sizeof(void*) - 4));
static_assert(offsetof(ListItem, value) == 280);
static_assert(sizeof(LabelPairBlock) == 572 && offsetof(LabelPairBlock, captionOne) == 8 &&
              offsetof(LabelPairBlock, captionZero) == 288 && offsetof(LabelPairBlock, zero) == 568);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PropertyRecord) == 300 && sizeof(ListBlock) == 16 && sizeof(ListItem) == 288 &&
              offsetof(ListItem, unset) == 284);
#else
static_assert(sizeof(PropertyRecord) == 304 && sizeof(ListBlock) == 24 && sizeof(ListItem) == 296 &&
              offsetof(ListItem, unset) == 288);
#endif

// ---- the effect ---------------------------------------------------------------

// Base class of every effect the host loads. The host drives an effect only
// through these 26 virtual operations, in exactly this order; the defaults are
// what an effect that replaces nothing answers. No operation throws.
//
// What Process hands over (F = the frame size, N = the microphone count):
//   input pin 0 ("Input"): F samples, read only; null data reads as silence.
//   Parallel layout (the default): output pins 0 to N-1 ("Mic[0]" ...) each
//     receive F samples of that microphone; output pin N ("Source Direction")
//     receives one value, the source direction in degrees after this call's
//     sweep step.
//   Serial layout: output pin 0 ("All Mic") receives N x F samples, microphone
//     i at values i x F to (i + 1) x F - 1; output pin 1 ("Source Direction")
//     the one direction value.
//   Every microphone's samples lag the input by 1536 samples plus its own
//   delay. A pin whose data is null receives nothing in that call.
class QZEffect {
public:
    QZEffect() = default;
    QZEffect(const QZEffect&) = delete;
    QZEffect& operator=(const QZEffect&) = delete;

    // 1. Releases nothing. [host: only through UnLoadEffect; no other operation of the effect runs]
    virtual ~QZEffect() = default;
    // 2. Copies the 12-byte display name into `name`. Default: nothing.
    // [host: any thread, one operation at a time; sends no message]
    virtual void GetEffectName(char* name) { (void)name; }
    // 3. Starts a new stream: clears the stream state, keeps every setting. Default: nothing.
    // [host: any thread, one operation at a time, not during Process; sends no message]
    virtual void Reset() {}
    // 4. One frame of F samples per pin (the pins above); `unused` is not read. Default: 1.
    // [audio thread: one call at a time, never beside another operation; no allocation,
    // no lock; may send 131, 29 and 132 when the sweep moves the source]
    virtual int32_t Process(PinData** inputs, PinData** outputs, int32_t unused) {
        (void)inputs, (void)outputs, (void)unused;
        return 1;
    }
    // 5. The host's own hook. Default: nothing. [host: any thread, one operation at a time; effects keep the default]
    virtual void HostHook1() {}
    // 6. Pin name into `name` (the host's buffer, at least 17 bytes), for direction
    // PinInput or PinOutput. Default: false, writes nothing.
    // [host: any thread, one operation at a time; sends no message]
    virtual bool GetPinName(int32_t pin, int32_t direction, char* name) {
        (void)pin, (void)direction, (void)name;
        return false;
    }
    // 7. Default: message 129 (0, 0), the host's answer.
    // [host: any thread, one operation at a time; sends 129]
    virtual int32_t KeepInputPins() { return Send(MsgKeepInputPins, 0, 0); }
    // 8. Default: message 130 (0, 0), the host's answer.
    // [host: any thread, one operation at a time; sends 130]
    virtual int32_t KeepOutputPins() { return Send(MsgKeepOutputPins, 0, 0); }
    // 9. Default: message 2 (a, b), the host's answer.
    // [host: any thread, one operation at a time; sends 2, or 129 when the effect keeps its pins]
    virtual int32_t ChangeInputPins(int32_t a, int32_t b) { return Send(MsgSetInputPins, a, b); }
    // 10. Default: message 3 (a, b), the host's answer.
    // [host: any thread, one operation at a time; sends 3, or 130 when the effect keeps its pins]
    virtual int32_t ChangeOutputPins(int32_t a, int32_t b) { return Send(MsgSetOutputPins, a, b); }
    // 11. Writes property `index` from *value, of the type its declaration states;
    // `unused` is not read. Default: nothing.
    // [host: any thread, one operation at a time, not during Process; may allocate
    // (the microphone count), may send 3, 7, 29, 131 and 132]
    virtual void SetProperty(int32_t index, const void* value, int32_t unused) {
        (void)index, (void)value, (void)unused;
    }
    // 12. Reads property `index` into *value, of the type its declaration states. Default: 0.
    // [host: any thread, one operation at a time; sends no message]
    virtual int32_t GetProperty(int32_t index, void* value) {
        (void)index, (void)value;
        return 0;
    }
    // 13. Fills `info` for the pin of that direction. Default: 0, writes nothing.
    // [host: any thread, one operation at a time; sends no message]
    virtual int32_t GetPinInfo(int32_t pin, int32_t direction, PinInfo* info) {
        (void)pin, (void)direction, (void)info;
        return 0;
    }
    // 14 to 19: the host's own hooks; the words' meaning is the host's.
    // 14. Default: 0. [host: any thread, one operation at a time; effects keep the default]
    virtual int32_t HostHook2() { return 0; }
    // 15. Default: 0. [host: any thread, one operation at a time; effects keep the default]
    virtual int32_t HostHook3(int32_t w0) {
        (void)w0;
        return 0;
    }
    // 16. Default: 1. [host: any thread, one operation at a time; effects keep the default]
    virtual int32_t HostHook4(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, int32_t w6) {
        (void)w0, (void)w1, (void)w2, (void)w3, (void)w4, (void)w5, (void)w6;
        return 1;
    }
    // 17. Default: 1. [host: any thread, one operation at a time; effects keep the default]
    virtual int32_t HostHook5(int32_t w0, int32_t w1) {
        (void)w0, (void)w1;
        return 1;
    }
    // 18. Default: nothing. [host: any thread, one operation at a time; effects keep the default]
    virtual void HostHook6() {}
    // 19. Default: nothing. [host: any thread, one operation at a time; effects keep the default]
    virtual void HostHook7() {}
    // 20. New sample rate in Hz; acts only when flag is 1. Default: nothing.
    // [host: any thread, one operation at a time, not during Process; may send 29]
    virtual void SampleRateChanged(int32_t rate, int32_t flag) { (void)rate, (void)flag; }
    // 21. New frame size in samples; acts only when flag is 1. Default: nothing.
    // [host: any thread, one operation at a time, not during Process; may send 9 and 7]
    virtual void FrameSizeChanged(int32_t size, int32_t flag) { (void)size, (void)flag; }
    // 22 to 25: the host's own hooks; the words' meaning is the host's.
    // 22. Default: nothing. [host: any thread, one operation at a time; effects keep the default]
    virtual void HostHook8(int32_t w0, int32_t w1, int32_t w2) { (void)w0, (void)w1, (void)w2; }
    // 23. Default: 0. [host: any thread, one operation at a time; effects keep the default]
    virtual int32_t HostHook9(int32_t w0, int32_t w1, int32_t w2) {
        (void)w0, (void)w1, (void)w2;
        return 0;
    }
    // 24. Default: 0. [host: any thread, one operation at a time; effects keep the default]
    virtual int32_t HostHook10(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, int32_t w6,
                               int32_t w7, int32_t w8, int32_t w9, int32_t w10) {
        (void)w0, (void)w1, (void)w2, (void)w3, (void)w4, (void)w5, (void)w6, (void)w7, (void)w8, (void)w9, (void)w10;
        return 0;
    }
    // 25. Default: 0. [host: any thread, one operation at a time; effects keep the default]
    virtual int32_t HostHook11(int32_t w0, int32_t w1, int32_t w2, int32_t w3) {
        (void)w0, (void)w1, (void)w2, (void)w3;
        return 0;
    }
    // 26. Sends the property declarations (message 27), each a temporary of the call.
    // Default: nothing. [host: any thread, one operation at a time; sends 27]
    virtual void DeclareProperties() {}

    // The host's view of the effect, in this order. Set by the effect for the
    // host; apart from hostCallback the effect never reads them, and what the
    // host does with them is the host's business.
    HostCallback hostCallback = nullptr;  // the host's message function, first argument of LoadEffect
    int32_t hostWords[3];                 // three words the host keeps here; the effect never sets them
    uint8_t hostFlag = 0;                 // a flag for the host, 0 from construction
    int32_t hostParam1 = 0;               // second argument of LoadEffect, kept for the host
    int32_t hostWordA = 0;                // a word for the host, 0 from construction
    int32_t hostWordB = 0;                // a word for the host, 0 from construction
    int32_t hostParam2 = 0;               // third argument of LoadEffect, kept for the host
    int32_t hostWordC = 2;                // a word for the host, 2 from construction

protected:
    // Sends a message to the host; 0 when the effect has no host. [inside an operation, on its thread]
    int32_t Send(int32_t code, int32_t a, intptr_t b) {
        return hostCallback != nullptr ? hostCallback(this, code, a, b) : 0;
    }
};

// ---- the module's exports -------------------------------------------------------

// Writes the 12-byte display name, the type code and, when `description` is
// not null, words 0, 1, 3 and 4 of the description record.
// [host: any thread, any time, no effect needed; sends no message]
using DefPropsFn = void (*)(char* name, int32_t* typeCode, int32_t* description);
// Creates one effect; null when it cannot be made. Construction asks the host
// for the frame size, then the sample rate (message 11).
// [host: any thread; the new effect's first operation; allocates]
using LoadEffectFn = QZEffect* (*)(HostCallback callback, int32_t param1, int32_t param2);
// Destroys an effect (null accepted); always 1.
// [host: any thread, once per effect, when no other operation of it runs]
using UnLoadEffectFn = int32_t (*)(QZEffect* effect);

inline constexpr const char* ExportDefProps = "QZVORNDefProps";
inline constexpr const char* ExportLoadEffect = "LoadEffect";
inline constexpr const char* ExportUnLoadEffect = "UnLoadEffect";

#endif  // KESTRIVOX_MODULE_HOST_QZ_EFFECT_H
