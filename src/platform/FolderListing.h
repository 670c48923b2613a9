#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Vexoran::Platform
{
enum class ChildKind
{
    files,  // plain files only: never a link, a pipe, a device or a socket
    folders // folders, also when reached through a link
};

/** The children of a folder, hidden ones included, in the file system's order. Names that are not well-formed UTF-8 are left out: JUCE's string functions are not safe on
    them (a stray continuation byte reads as the end of the text, and copying such a string
    writes past its buffer), so a file named that way must never reach a juce::String.
    A file is listed only when it is a plain file itself, so nothing is ever read through a
    link; a link to a folder counts as a folder. */
std::vector<juce::File> listChildren (const juce::File& folder, ChildKind kind);

/** Removes a folder and everything in it without following links and without turning any
    name into text. False when something could not be removed. */
bool deleteFolderTree (const juce::File& folder);
} // namespace Vexoran::Platform
