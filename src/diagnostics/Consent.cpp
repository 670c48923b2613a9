#include "diagnostics/Consent.h"

#include "diagnostics/DiagnosticsTexts.h"
#include "diagnostics/FileContent.h"
#include "diagnostics/SupportFolder.h"

namespace Vexoran::Diagnostics
{
ConsentChoice parseConsent (const juce::String& fileText)
{
    const auto word = fileText.trim().toLowerCase();
    if (word == Texts::consentNever)
        return ConsentChoice::never;
    if (word == Texts::consentDeclined)
        return ConsentChoice::declined;
    return ConsentChoice::ask;
}

ConsentChoice readConsent (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return ConsentChoice::ask;

    return parseConsent (file.loadFileAsString());
}

ConsentChoice readConsent()
{
    return readConsent (resolveSupportFile (Texts::consentFileName));
}

bool writeConsent (const juce::File& file, ConsentChoice choice)
{
    if (file == juce::File())
        return false;

    if (choice == ConsentChoice::ask)
        return ! file.exists() || file.deleteFile();

    return replaceFileContent (file, choice == ConsentChoice::never ? Texts::consentNever : Texts::consentDeclined);
}

bool writeConsent (ConsentChoice choice)
{
    return writeConsent (resolveSupportFile (Texts::consentFileName), choice);
}
} // namespace Vexoran::Diagnostics
