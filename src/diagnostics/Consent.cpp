/*
 * Reads and writes the user's crash-report choice as a single word in a file in the support
 * folders. Reading finds the file among the candidate folders, treats a file over 4096 bytes or
 * one that is not a plain file as Ask, and otherwise maps the trimmed, lowercased word to a
 * choice. Writing Ask deletes the file; the other choices replace its content with their word.
 */
#include "diagnostics/Consent.h"

#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/FileContent.h"
#include "diagnostics/SupportFolder.h"

namespace Vexoran::Diagnostics
{
namespace
{
constexpr size_t maxConsentBytes = 4096;
} // namespace

ConsentChoice parseConsent (const juce::String& fileText)
{
    // Whitespace around the word, such as a trailing newline, and its case do not change the
    // result.
    const auto word = fileText.trim().toLowerCase();
    if (word == Texts::consentNever)
        return ConsentChoice::never;
    if (word == Texts::consentDeclined)
        return ConsentChoice::declined;
    return ConsentChoice::ask;
}

ConsentChoice readConsent (const juce::File& file)
{
    // An empty path or an absent file means Ask without any read.
    if (file == juce::File() || ! file.existsAsFile())
        return ConsentChoice::ask;

    // The word is a few bytes: anything larger, or anything but a plain file, means Ask.
    std::string bytes;
    if (! readSmallFile (file, maxConsentBytes, bytes))
        return ConsentChoice::ask;
    return parseConsent (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())));
}

ConsentChoice readConsent (const juce::Array<juce::File>& supportFolders)
{
    return readConsent (resolveSupportFile (Texts::consentFileName, supportFolders));
}

ConsentChoice readConsent()
{
    return readConsent (supportCandidates());
}

bool writeConsent (const juce::File& file, ConsentChoice choice)
{
    if (file == juce::File())
        return false;

    if (choice == ConsentChoice::ask)
        return ! file.exists() || file.deleteFile();

    return replaceFileContent (file, choice == ConsentChoice::never ? Texts::consentNever : Texts::consentDeclined);
}

bool writeConsent (ConsentChoice choice, const juce::Array<juce::File>& supportFolders)
{
    if (choice != ConsentChoice::ask)
        return writeConsent (resolveSupportFile (Texts::consentFileName, supportFolders), choice);

    auto allRemoved = true;
    for (const auto& folder : supportFolders)
    {
        const auto file = folder.getChildFile (Texts::consentFileName);
        if (file.existsAsFile())
            allRemoved = file.deleteFile() && allRemoved;
    }
    return allRemoved;
}

bool writeConsent (ConsentChoice choice)
{
    return writeConsent (choice, supportCandidates());
}
} // namespace Vexoran::Diagnostics
