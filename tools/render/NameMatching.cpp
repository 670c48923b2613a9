/*
 * Ranks candidate names by how closely they match what was typed. Both sides are first reduced by
 * looseForm to lower-case words separated by single spaces. closestNames then puts each candidate
 * into one of four ranks by prefix, substring, editDistance and shared whole words, sorts them by
 * rank and measure, and keeps up to the maximum distinct names.
 */
#include "NameMatching.h"

#include <algorithm>
#include <vector>

namespace Vexoran::Render
{
// Levenshtein distance kept in one row: after each pass row[j] is the distance from the first i
// characters of a to the first j of b; "bus" to "bass" is 2.
int editDistance (const juce::String& a, const juce::String& b)
{
    const auto n = static_cast<size_t> (b.length());
    std::vector<int> row (n + 1);
    for (size_t j = 0; j <= n; ++j)
        row[j] = static_cast<int> (j);

    for (int i = 1; i <= a.length(); ++i)
    {
        // diagonal holds the previous pass's row[j - 1] before it is overwritten.
        auto diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= n; ++j)
        {
            const auto above = row[j];
            const auto cost = a[i - 1] == b[static_cast<int> (j) - 1] ? 0 : 1;
            row[j] = std::min ({ row[j] + 1, row[j - 1] + 1, diagonal + cost });
            diagonal = above;
        }
    }
    return row[n];
}

juce::String looseForm (const juce::String& text)
{
    juce::String loose;
    bool gap = false;
    for (auto c : text.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c))
        {
            // A space goes only between kept characters, so leading and trailing separators
            // vanish: "--Boom  Bap!" becomes "boom bap".
            if (gap && loose.isNotEmpty())
                loose << ' ';
            loose << juce::String::charToString (c);
            gap = false;
        }
        else
            gap = true;
    }
    return loose;
}

namespace
{
// Counts the words of a found in b; a word repeated in a counts each time.
int sharedWords (const juce::String& a, const juce::String& b)
{
    const auto wordsOfB = juce::StringArray::fromTokens (b, " ", "");
    int shared = 0;
    for (const auto& word : juce::StringArray::fromTokens (a, " ", ""))
        shared += wordsOfB.contains (word) ? 1 : 0;
    return shared;
}
} // namespace

juce::StringArray closestNames (const juce::StringArray& candidates, const juce::String& typed, int maximum)
{
    const auto query = looseForm (typed);
    // The tolerance grows with the query: up to 8 characters allow 2 edits, 12 characters allow 4.
    const auto tolerance = std::max (2, query.length() / 3);

    // Lower ranks first; within the same rank, the smaller measure first.
    struct Scored
    {
        int rank, measure;
        juce::String name;
    };
    std::vector<Scored> scored;
    for (const auto& name : candidates)
    {
        const auto loose = looseForm (name);
        const auto distance = editDistance (loose, query);
        const auto shared = sharedWords (query, loose);
        // With an empty query the first two ranks are skipped, leaving only names within 2 edits
        // or sharing a word.
        if (query.isNotEmpty() && loose.startsWith (query))
            scored.push_back ({ 0, loose.length(), name });
        else if (query.isNotEmpty() && loose.contains (query))
            scored.push_back ({ 1, loose.length(), name });
        else if (distance <= tolerance)
            scored.push_back ({ 2, distance, name });
        else if (shared > 0)
            scored.push_back ({ 3, distance - 100 * shared, name });
    }

    // The stable sort keeps the candidates' own order among equal scores.
    std::stable_sort (scored.begin(), scored.end(), [] (const Scored& a, const Scored& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.measure < b.measure;
    });

    juce::StringArray closest;
    for (const auto& entry : scored)
        if (closest.size() < maximum)
            closest.addIfNotAlreadyThere (entry.name);
    return closest;
}
} // namespace Vexoran::Render
