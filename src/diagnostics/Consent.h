#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Diagnostics
{
/** What the user chose about crash reports. */
enum class ConsentChoice
{
    ask,      // offer a report after an unclean shutdown
    declined, // an offer was dismissed; offers continue
    never     // never offer
};

/** The choice a consent file's text stands for: the trimmed word, in any case; Ask otherwise. */
ConsentChoice parseConsent (const juce::String& fileText);

/** Reads the choice from the file; a missing or unreadable file, or a folder, is Ask. */
ConsentChoice readConsent (const juce::File& file);
ConsentChoice readConsent (const juce::Array<juce::File>& supportFolders);
ConsentChoice readConsent();

/** Stores the choice: Ask removes the file, the others replace it with the bare word.
    Returns false when that failed; callers in the product do not report it.
*/
bool writeConsent (const juce::File& file, ConsentChoice choice);

/** Stores the choice where readConsent will find it. Ask removes the file from every support
    folder, not only the newest one: otherwise an older "never" elsewhere would rule again. */
bool writeConsent (ConsentChoice choice, const juce::Array<juce::File>& supportFolders);
bool writeConsent (ConsentChoice choice);
} // namespace Vexoran::Diagnostics
