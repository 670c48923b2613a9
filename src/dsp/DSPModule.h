#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace Vexoran
{
/** The shape every effect module of the chain shares.

    Settings live in plain fields that the processor writes before calling process();
    a module never reads parameters itself.
*/
class DSPModule
{
public:
    virtual ~DSPModule() = default;

    /** Sizes the state for the processing spec given; runs while audio is stopped. */
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;

    /** Processes the block in place on the audio thread. */
    virtual void process (const juce::dsp::AudioBlock<float>& block) noexcept = 0;

    /** Returns the state to silence without changing settings. */
    virtual void reset() noexcept = 0;
};
} // namespace Vexoran

namespace Vexoran
{
/** A ramp towards a target that keeps its speed when the target moves.

    Each new target starts a cubic from the current value and speed to the target, arriving
    with zero speed, so a value that drives a read position or a pitch changes speed
    smoothly, however often an automation lane moves it. It lands exactly on the target.
    A ramp lasts the shortest length, or longer for a large change when a length per unit
    of change is given (a read position then never moves faster than that allows).
*/
class SmoothRamp
{
public:
    /** Sets the ramp lengths and lands on the target at once. */
    void reset (int shortestLength, float lengthPerUnitOfChange = 0.0f) noexcept
    {
        shortest = std::max (1, shortestLength);
        perUnit = lengthPerUnitOfChange;
        length = shortest;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        current = previous = start = target = value;
        position = length;
    }

    /** Starts a new ramp only when the target changes. */
    void setTargetValue (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        const auto distance = newTarget - current;
        length = std::max (shortest, static_cast<int> (std::abs (distance) * perUnit));
        inverseLength = 1.0f / static_cast<float> (length);

        // Speed in value per ramp length, taken from the last step actually made.
        const auto speed = (current - previous) * static_cast<float> (length);
        start = current;
        target = newTarget;
        c1 = speed;
        c2 = 3.0f * distance - 2.0f * speed;
        c3 = speed - 2.0f * distance;
        position = 0;
    }

    float getNextValue() noexcept
    {
        previous = current;

        if (position >= length)
            return current;

        if (++position == length)
        {
            current = target;
            return current;
        }

        const auto u = static_cast<float> (position) * inverseLength;
        current = start + u * (c1 + u * (c2 + u * c3));
        return current;
    }

    bool isSmoothing() const noexcept { return position < length; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }

private:
    float current = 0.0f, previous = 0.0f, start = 0.0f, target = 0.0f;
    float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f;
    float inverseLength = 1.0f, perUnit = 0.0f;
    int shortest = 1, length = 1, position = 1;
};
} // namespace Vexoran
