/*
 * Runs the drive's oversampling at 1x, 2x or 4x by chaining two half-band stages. `first` takes
 * the block to 2x, and at 4x `second` takes that 2x signal on to 4x. processSamplesUp() and
 * processSamplesDown() are called as a pair at one factor: at 4x the 2x signal waits in `middle`
 * between them, and at 1x the block goes through `single`. prepare() sizes everything for 4x and
 * fills the latency table once.
 */
#include "dsp/DriveOversampler.h"

namespace Vexoran
{
namespace
{
// The framework's designs for its first and second stages at its higher quality: steeper and
// deeper at 2x, where the images lie closest to the audio band.
constexpr float firstUpTransitionWidth = 0.05f;
constexpr float firstUpStopbandDb = -90.0f;
constexpr float firstDownTransitionWidth = 0.06f;
constexpr float firstDownStopbandDb = -75.0f;

constexpr float secondUpTransitionWidth = 0.10f;
constexpr float secondUpStopbandDb = -80.0f;
constexpr float secondDownTransitionWidth = 0.12f;
constexpr float secondDownStopbandDb = -65.0f;

size_t latencyIndex (int factor) noexcept
{
    // Maps a valid factor to its slot in `latencies`: 1 -> 0, 2 -> 1, 4 -> 2.
    return factor == 1 ? 0 : (factor == 4 ? 2 : 1);
}
} // namespace

int DriveOversampler::validFactor (int requested) noexcept
{
    // Any other request, such as 0 or 3, becomes 2.
    return requested == 1 || requested == 4 ? requested : 2;
}

int DriveOversampler::factorForChoice (int choiceIndex) noexcept
{
    // Negative indices give 1x and indices above 2 give 4x, so out-of-range choices clamp to the
    // ends.
    return choiceIndex <= 0 ? 1 : (choiceIndex >= 2 ? 4 : 2);
}

void DriveOversampler::prepare (int numChannels, int maximumBlockSize)
{
    const auto channels = std::max (1, numChannels);
    const auto blockSize = std::max (1, maximumBlockSize);

    first.prepare (channels, blockSize, firstUpTransitionWidth, firstUpStopbandDb, firstDownTransitionWidth, firstDownStopbandDb);
    // The second stage runs on the first stage's output, so it is sized for twice the base block:
    // 512 samples in gives up to 1024 at 2x.
    second.prepare (channels, 2 * blockSize, secondUpTransitionWidth, secondUpStopbandDb, secondDownTransitionWidth, secondDownStopbandDb);
    single.setSize (channels, blockSize);

    // The latency exactly as the framework works it out for the same two stages.
    juce::dsp::Oversampling<float> reference (static_cast<size_t> (channels));
    reference.clearOversamplingStages();
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, firstUpTransitionWidth,
                                    firstUpStopbandDb, firstDownTransitionWidth, firstDownStopbandDb);
    reference.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, secondUpTransitionWidth,
                                    secondUpStopbandDb, secondDownTransitionWidth, secondDownStopbandDb);
    // Slots follow latencyIndex(): 1x has no filter delay, 2x is the first stage alone, and 4x is
    // both stages as the reference reports them.
    latencies = { 0.0f, first.getLatencyInSamples(), reference.getLatencyInSamples() };

    reset();
}

void DriveOversampler::setFactor (int newFactor) noexcept
{
    const auto valid = validFactor (newFactor);
    // An unchanged factor keeps the filter states, so repeated calls with the same value do not
    // clear running audio.
    if (valid == factor)
        return;

    factor = valid;
    reset();
}

void DriveOversampler::reset() noexcept
{
    first.reset();
    second.reset();
    single.clear();
}

float DriveOversampler::getLatencyInSamples (int forFactor) const noexcept
{
    return latencies[latencyIndex (validFactor (forFactor))];
}

juce::dsp::AudioBlock<float> DriveOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    if (factor == 2)
        return first.processSamplesUp (input);

    if (factor == 4)
    {
        // `middle` keeps the 2x block so that processSamplesDown() can run it back through the
        // second stage before the first.
        middle = first.processSamplesUp (input);
        return second.processSamplesUp (middle);
    }

    // Only the prepared channel count is copied, so shaping the copy in place leaves the caller's
    // input untouched.
    const auto channels = std::min (input.getNumChannels(), static_cast<size_t> (single.getNumChannels()));
    auto copy = juce::dsp::AudioBlock<float> (single).getSubsetChannelBlock (0, channels).getSubBlock (0, input.getNumSamples());
    copy.copyFrom (input.getSubsetChannelBlock (0, channels));
    return copy;
}

void DriveOversampler::processSamplesDown (const juce::dsp::AudioBlock<float>& output) noexcept
{
    if (factor == 2)
    {
        first.processSamplesDown (output);
        return;
    }

    if (factor == 4)
    {
        // The way down reverses the way up: 4x to 2x in `middle`, then 2x into the output.
        second.processSamplesDown (middle);
        first.processSamplesDown (output);
        return;
    }

    const auto channels = std::min (output.getNumChannels(), static_cast<size_t> (single.getNumChannels()));
    output.getSubsetChannelBlock (0, channels)
        .copyFrom (juce::dsp::AudioBlock<float> (single).getSubsetChannelBlock (0, channels).getSubBlock (0, output.getNumSamples()));
}

void DriveOversampler::processSamplesUpAndDown (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (factor == 2)
    {
        first.processSamplesUpAndDown (block);
    }
    else if (factor == 4)
    {
        // The 2x signal passes up and down through the second stage in place, and then the first
        // stage brings it back into the block.
        auto twice = first.processSamplesUp (block);
        second.processSamplesUpAndDown (twice);
        first.processSamplesDown (block);
    }
    // At 1x the way up and down is the block itself.
}
} // namespace Vexoran
