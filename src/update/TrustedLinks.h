#pragma once

#include <juce_core/juce_core.h>

namespace Vexoran::Update
{
/** Whether a link from the backend may be opened: an https link of at most 2048 printable
    ASCII characters (no space, no backslash) whose host is the maker's web domain or one of its
    subdomains, with no user name, port or bracketed address. */
bool isTrustedLink (const juce::String& url, const juce::String& webDomain);
} // namespace Vexoran::Update
