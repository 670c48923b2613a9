#pragma once

// The clickable places of a window that paints its own controls. Paint registers every control
// it draws, in drawing order, so what can be clicked is always what is on screen: a control
// that is not drawn cannot be hit, and one drawn over another wins because the search runs
// from the last registered to the first.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace Vexoran
{
class HitAreas
{
public:
    using Action = std::function<void()>;

    struct Area
    {
        juce::Rectangle<float> bounds;
        Action action;
    };

    /** Where the pointer is when it is nowhere: outside any window, so no area contains it. */
    static juce::Point<float> nowhere() noexcept { return { -10000.0f, -10000.0f }; }

    void clear() { areas.clear(); }

    void add (juce::Rectangle<float> bounds, Action action)
    {
        if (! bounds.isEmpty() && action != nullptr)
            areas.push_back ({ bounds, std::move (action) });
    }

    void add (juce::Rectangle<int> bounds, Action action) { add (bounds.toFloat(), std::move (action)); }

    /** The action of the last registered area containing both points, or nothing. */
    Action find (juce::Point<float> press, juce::Point<float> release) const
    {
        for (auto it = areas.rbegin(); it != areas.rend(); ++it)
            if (it->bounds.contains (press) && it->bounds.contains (release))
                return it->action;
        return {};
    }

    /** The action of the last registered area containing the point, or nothing. */
    Action find (juce::Point<float> point) const { return find (point, point); }

    /** Runs the action of the last area containing both points. The action is a copy, so it
        may clear the list or delete the window that owns it. */
    bool trigger (juce::Point<float> press, juce::Point<float> release) const
    {
        if (auto action = find (press, release))
        {
            action();
            return true;
        }
        return false;
    }

    bool trigger (juce::Point<float> point) const { return trigger (point, point); }

    bool isEmpty() const noexcept { return areas.empty(); }
    const std::vector<Area>& getAreas() const noexcept { return areas; }

private:
    std::vector<Area> areas;
};
} // namespace Vexoran
