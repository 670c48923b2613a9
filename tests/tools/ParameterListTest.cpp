/*
 * Checks the text table that Render::describeParameters prints, one line per parameter spec. The
 * test finds where the name, range and default columns start on every line and requires each
 * column to start at the same place on all lines. It also requires each column to be exactly two
 * characters wider than its longest entry. It ends by checking the distMode line, whose range must
 * be followed by two spaces before the default.
 */
#include "ParameterSettings.h"

#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Vexoran;

TEST (RenderParameterList, ColumnsAreAsWideAsTheirLongestEntryAndNeverTouch)
{
    // trimEnd removes trailing whitespace so a final line break cannot add an empty line, and the
    // line count must then equal the spec count exactly.
    const auto lines = juce::StringArray::fromLines (Render::describeParameters().trimEnd());
    const auto& specs = parameterSpecs();
    ASSERT_EQ (lines.size(), static_cast<int> (specs.size()));

    // Where each column starts on every line: the name after the ID, the range after the
    // name's padding, and "default".
    std::vector<int> nameAt, rangeAt, defaultAt;
    for (size_t i = 0; i < specs.size(); ++i)
    {
        const auto& line = lines[static_cast<int> (i)];
        const juce::String id (specs[i].id), name (specs[i].name);
        SCOPED_TRACE (line);
        ASSERT_TRUE (line.startsWith (id + " "));

        // Searching from id.length() skips the ID itself, so a name whose text also appears inside
        // the ID is still found after it; the assert then requires at least one space between
        // them.
        const auto nameStart = line.indexOf (id.length(), name);
        ASSERT_GT (nameStart, id.length());
        // The range starts at the first non-space after the name, so every range text must begin
        // with a non-space character.
        auto rangeStart = nameStart + name.length();
        while (line[rangeStart] == ' ')
            ++rangeStart;
        // lastIndexOf finds the final two-spaces-then-default marker; adding 2 moves past the two
        // spaces so the index points at the word default.
        const auto defaultStart = line.lastIndexOf ("  default ") + 2;
        ASSERT_GT (defaultStart, rangeStart);

        nameAt.push_back (nameStart);
        rangeAt.push_back (rangeStart);
        defaultAt.push_back (defaultStart);
    }

    // A column lines up when std::count finds the first entry's position on every line.
    for (const auto* column : { &nameAt, &rangeAt, &defaultAt })
        EXPECT_EQ (std::count (column->begin(), column->end(), column->front()), static_cast<long> (column->size()))
            << "a column that does not line up";

    // The widest entry of each column sets its width: exactly two spaces follow it.
    int longestId = 0, longestName = 0;
    for (const auto& spec : specs)
    {
        longestId = std::max (longestId, juce::String (spec.id).length());
        longestName = std::max (longestName, juce::String (spec.name).length());
    }
    // For example, if the longest ID were 9 characters, every name would start at index 11.
    EXPECT_EQ (nameAt.front(), longestId + 2);
    EXPECT_EQ (rangeAt.front(), nameAt.front() + longestName + 2);

    int longestRange = 0;
    for (size_t i = 0; i < specs.size(); ++i)
        longestRange = std::max (longestRange, lines[static_cast<int> (i)].substring (rangeAt[i], defaultAt[i]).trimEnd().length());
    EXPECT_EQ (defaultAt.front(), rangeAt.front() + longestRange + 2);

    // The choice whose range ran into its default before.
    int driveLine = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith ("distMode "))
            driveLine = i;
    ASSERT_GE (driveLine, 0);
    // This line must show two spaces between the end of its range and the default.
    EXPECT_TRUE (lines[driveLine].contains ("Thick Tube (or 0 .. 3)  default ")) << lines[driveLine];
}
