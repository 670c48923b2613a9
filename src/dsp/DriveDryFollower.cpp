#include "dsp/DriveDryFollower.h"

#include "dsp/Bilinear.h"
#include "dsp/EnvelopeCoefficient.h"
#include "dsp/PrimingHistory.h"

namespace Vexoran
{
namespace
{
// The oversampler's filters ring for about 200 samples; this much recent input settles them.
constexpr int primeLength = 256;

// The drive's DC blocker acts as a 40 Hz Butterworth high-pass. The phase lead with its corner
// here follows that high-pass's phase so closely that a half mix loses at most 0.03 dB against
// the two paths added in phase, from 15 Hz up.
constexpr double phaseLeadCorner = 39.1;
} // namespace

void DriveDryFollower::prepare (const juce::dsp::ProcessSpec& spec, int dryOffset)
{
    maximumBlockSize = std::max (1, static_cast<int> (spec.maximumBlockSize));
    numChannels = std::max (1, static_cast<int> (spec.numChannels));
    offset = std::max (0, dryOffset);

    oversampler.prepare (numChannels, maximumBlockSize);
    wholeLatency.prepare (0.0f, numChannels);

    // An all-pass with its sign turned leads by 180 degrees at DC and by 0 at Nyquist, as the
    // high-pass does.
    const auto corner = Bilinear::warpedCorner (std::min (phaseLeadCorner, 0.45 * spec.sampleRate), spec.sampleRate);
    phaseLeads.assign (static_cast<size_t> (numChannels), FirstOrderAllPass<double> { FirstOrderAllPass<double>::coefficientFor (corner) });

    const juce::dsp::ProcessSpec delaySpec { spec.sampleRate, static_cast<juce::uint32> (maximumBlockSize), static_cast<juce::uint32> (numChannels) };
    offsetDelay.prepare (delaySpec, std::max (1, offset));
    offsetDelay.setDelay (offset);
    recentLength = primeLength + offset;
    matched.setSize (numChannels, maximumBlockSize);
    recent.prepare (numChannels, recentLength);
    primeScratch.setSize (numChannels, recentLength);
    reset();
}

void DriveDryFollower::setFactor (int factor) noexcept
{
    oversampler.setFactor (factor);
    wholeLatency.prepare (oversampler.getLatencyInSamples(), numChannels);
}

void DriveDryFollower::reset() noexcept
{
    oversampler.reset();
    wholeLatency.reset();
    for (auto& lead : phaseLeads)
        lead.reset();
    offsetDelay.reset();
    recent.clear();
    matchedLength = 0;
    running = false;
}

void DriveDryFollower::capture (const juce::dsp::AudioBlock<const float>& undelayed, bool driveHeard) noexcept
{
    matchedLength = 0;

    const auto numSamples = static_cast<int> (undelayed.getNumSamples());
    const auto channels = std::min (undelayed.getNumChannels(), static_cast<size_t> (numChannels));
    jassert (numSamples <= maximumBlockSize);

    if (! driveHeard || numSamples > maximumBlockSize)
    {
        running = false;
        recent.keep (undelayed);
        return;
    }

    // Like the drive itself, the copy starts clear and hears the recent input first.
    if (! running)
        prime();
    running = true;

    auto block = juce::dsp::AudioBlock<float> (matched).getSubsetChannelBlock (0, channels).getSubBlock (0, static_cast<size_t> (numSamples));
    block.copyFrom (undelayed.getSubsetChannelBlock (0, channels));
    run (block);
    matchedLength = numSamples;

    recent.keep (undelayed);
}

void DriveDryFollower::prime() noexcept
{
    oversampler.reset();
    wholeLatency.reset();
    for (auto& lead : phaseLeads)
        lead.reset();
    offsetDelay.reset();

    recent.copyOldestFirst (primeScratch);
    juce::dsp::AudioBlock<float> history (primeScratch);

    for (int start = 0; start < recentLength; start += maximumBlockSize)
        run (history.getSubBlock (static_cast<size_t> (start), static_cast<size_t> (std::min (maximumBlockSize, recentLength - start))));
}

void DriveDryFollower::run (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! runStereoInOnePass (block))
        runInPasses (block);
    offsetDelay.process (block);
}

bool DriveDryFollower::runStereoInOnePass (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (block.getNumChannels() != 2 || phaseLeads.size() < 2 || wholeLatency.allPasses.size() < 2)
        return false;

    // runInPasses() sample by sample: the filters' chains overlap instead of each waiting on
    // its own states in turn. On copies, so the states stay in registers.
    const auto whole = wholeLatency.active;
    auto wholeLeft = wholeLatency.allPasses[0], wholeRight = wholeLatency.allPasses[1];
    FirstOrderAllPassPair leads (phaseLeads[0], phaseLeads[1]);

    const auto done = oversampler.processStereoThrough (
        block, [] (Quad twice) noexcept { return twice; },
        [&] (float& left, float& right) noexcept
        {
            if (whole)
            {
                left = wholeLeft.processSample (left);
                right = wholeRight.processSample (right);
            }
            (-leads.processSample (DoublePair::fromFloats (left, right))).toFloats (left, right);
        });

    if (done)
    {
        wholeLatency.allPasses[0] = wholeLeft;
        wholeLatency.allPasses[1] = wholeRight;
        leads.storeInto (phaseLeads[0], phaseLeads[1]);
    }
    return done;
}

void DriveDryFollower::runInPasses (const juce::dsp::AudioBlock<float>& block) noexcept
{
    oversampler.processSamplesUpAndDown (block);
    wholeLatency.process (block);

    // The channels sample by sample together, so the leads' chains overlap.
    for (size_t i = 0; i < block.getNumSamples(); ++i)
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            auto* data = block.getChannelPointer (ch);
            data[i] = static_cast<float> (-phaseLeads[ch].processSample (data[i]));
        }
}

void DriveDryFollower::match (const juce::dsp::AudioBlock<float>& dry, StageFade::Replay fade) const noexcept
{
    if (matchedLength == 0 || static_cast<size_t> (matchedLength) != dry.getNumSamples())
        return;

    const auto channels = std::min (dry.getNumChannels(), static_cast<size_t> (numChannels));

    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* data = dry.getChannelPointer (ch);
        const auto* copy = matched.getReadPointer (static_cast<int> (ch));
        auto replay = fade;

        for (size_t i = 0; i < dry.getNumSamples(); ++i)
        {
            const auto value = replay.advance();
            data[i] = value >= 1.0f ? copy[i] : data[i] + fadeCurve (value) * (copy[i] - data[i]);
        }
    }
}
} // namespace Vexoran
