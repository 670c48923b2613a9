#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Vexoran::Platform
{
enum class ChildKind
{
    files,  // anything that is not a folder
    folders
};

/** The children of a folder, hidden ones included, in the file system's order. Names that are not well-formed UTF-8 are left out: JUCE's string functions are not safe on
    them (a stray continuation byte reads as the end of the text, and copying such a string
    writes past its buffer), so a file named that way must never reach a juce::String.
    Links are followed to tell folders from files, as JUCE's own listing does. */
std::vector<juce::File> listChildren (const juce::File& folder, ChildKind kind);

/** Removes a folder and everything in it without following links and without turning any
    name into text. False when something could not be removed. */
bool deleteFolderTree (const juce::File& folder);
} // namespace Vexoran::Platform
