// One host frame: the overlap-save loop that gathers input into 1024-sample
// blocks while it reads outputs out of the last computed blocks, with the
// sweep's steps between blocks, then the direction pin.
#include <cstdint>

#include "array/overlap_save.h"
#include "array/source_motion.h"
#include "array/steering_filters.h"
#include "module/plugin.h"

namespace kestrivox::module {
namespace {

// A pin's samples, or null when the array, the record or its data is missing.
double* PinSamples(PinData** pins, int32_t pin) {
    if (pins == nullptr || pin < 0 || pins[pin] == nullptr) {
        return nullptr;
    }
    return pins[pin]->data;
}

}  // namespace

void PlugIn::SweepStep() noexcept {
    sweepStepOwed = 0;
    SetDirection(array::SweepTarget(directionDeg));
}

array::BlockConvolution PlugIn::BlockWork() noexcept {
    return {timeBuffer, inputSpectrum, productBuffer, micFilters,  micBlocks,
            micCount,   fftSpec2048,   fftWork2048,   batchScratch};
}

void PlugIn::CompletePendingBlock() noexcept {
    if (convolutionPending != 0) {
        convolutionPending = 0;
        array::ConvolveTransformedBlock(BlockWork(), micBlocks);
    }
}

bool PlugIn::ConvolvePendingInto(PinData** outputs, double* serialOut, int32_t count) noexcept {
    if (blockFill != 0 || count != array::BlockLength || directTargets == nullptr) {
        CompletePendingBlock();
        return false;
    }
    // The whole block leaves in this stretch: its kept halves go straight to
    // the pins, which saves writing and re-reading every microphone's block.
    // A pin that is missing takes its block instead (never read again).
    for (int32_t mic = 0; mic < micCount; ++mic) {
        double* pin = nullptr;
        if (serialLayout == 1) {
            pin = serialOut != nullptr ? serialOut + static_cast<int64_t>(mic) * frameSize + framePos : nullptr;
        } else {
            double* samples = PinSamples(outputs, mic);
            pin = samples != nullptr ? samples + framePos : nullptr;
        }
        directTargets[mic] = pin != nullptr ? pin : micBlocks[mic];
    }
    convolutionPending = 0;
    array::ConvolveTransformedBlock(BlockWork(), directTargets);
    return true;
}

int32_t PlugIn::Process(PinData** inputs, PinData** outputs, int32_t) {
    if (skipProcessing == 1) {
        return 1;
    }

    // 1. A sweep step owed since the last call, before any sample moves.
    if (array::SweepStepDue(motionSpeed, sweepStepOwed != 0)) {
        SweepStep();
    }

    // 2. Gather, emit, and transform every completed block (its per-microphone
    // work waits for its first emission). A missing input is read as silence;
    // a frame size of 0 or less moves nothing.
    const double* input = PinSamples(inputs, 0);
    // A frame whose Serial count the pin's record cannot state is not written there.
    double* serialOut = serialLayout == 1 && SerialFrameFits() ? PinSamples(outputs, 0) : nullptr;
    const array::BlockConvolution block = BlockWork();
    while (framePos < frameSize) {
        const int32_t roomInBlock = array::BlockLength - blockFill;
        const int32_t leftInFrame = frameSize - framePos;
        const int32_t n = roomInBlock < leftInFrame ? roomInBlock : leftInFrame;

        array::GatherInput(timeBuffer, blockFill, input, framePos, n);
        // The block completed last is convolved when its first samples leave.
        const bool emitted = convolutionPending != 0 && ConvolvePendingInto(outputs, serialOut, n);
        if (emitted) {
            // Its kept halves went straight to the pins.
        } else if (serialLayout == 1) {
            if (serialOut != nullptr) {
                for (int32_t mic = 0; mic < micCount; ++mic) {
                    const int64_t at = static_cast<int64_t>(mic) * frameSize + framePos;
                    array::EmitBlockSamples(serialOut, at, micBlocks[mic], blockFill, n);
                }
            }
        } else {
            for (int32_t mic = 0; mic < micCount; ++mic) {
                array::EmitBlockSamples(PinSamples(outputs, mic), framePos, micBlocks[mic], blockFill, n);
            }
        }
        framePos += n;
        blockFill += n;

        if (blockFill == array::BlockLength) {
            blockCounter = array::AdvanceBlockCounter(blockCounter, blocksPerStep);
            if (blockCounter == 0) {
                sweepStepOwed = 1;
            }
            blockFill = 0;
            array::TransformCompletedBlock(block);
            convolutionPending = 1;
            // A cycle that ends inside the frame steps before the next block
            // gathers; one that ends with the frame steps at the next call.
            if (framePos < frameSize && array::SweepStepDue(motionSpeed, sweepStepOwed != 0)) {
                SweepStep();
            }
        }
    }
    framePos = 0;

    // 3. The current direction, including a step made in this call.
    double* directionOut = PinSamples(outputs, DirectionPin());
    if (directionOut != nullptr) {
        directionOut[0] = directionDeg;
    }
    return 1;
}

}  // namespace kestrivox::module
