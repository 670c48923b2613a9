/*
 * Tests platform helpers on real files under the test's temporary home. The first test checks the
 * UTF-8 check against well-formed and malformed byte sequences. The second lists a folder's
 * children by kind, with names holding malformed bytes left out. It then deletes a tree holding a
 * link without touching what the link points to.
 */
#include "platform/FolderListing.h"
#include "platform/Utf8.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vexoran::Platform;

namespace
{
// The names are sorted case-sensitively, so the comparison does not depend on the order in which
// the file system returns them.
juce::StringArray namesOf (const std::vector<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (PlatformUtf8, AcceptsOnlyWellFormedSequences)
{
    const std::vector<std::pair<std::string, bool>> cases {
        { "plain", true },          { "Batería", true },         { "\xf0\x9f\xa5\x81", true }, // a drum
        { "\x80", false },          { "K\x80" "ck", false },     { "\xc0\xaf", false },        // stray continuation, overlong "/"
        { "\xe0\x80\xaf", false },  { "\xed\xa0\x80", false },   { "\xf4\x90\x80\x80", false }, // overlong, surrogate, above U+10FFFF
        { "\xc3", false },          { "\xe2\x82", false },       { "\xff", false },             // cut short, never a lead
    };
    // Each failure prints the bytes, since several invalid sequences look alike in a message.
    for (const auto& [bytes, ok] : cases)
        EXPECT_EQ (isWellFormedUtf8 (bytes.data(), bytes.size()), ok) << ::testing::PrintToString (bytes);
}

TEST (PlatformFolderListing, ListsFilesAndFoldersButNoNameJuceCannotHold)
{
    // A fresh child name that does not yet exist keeps runs from colliding with leftovers.
    const auto root = juce::File (juce::String (Vexoran::Testing::temporaryHome())).getNonexistentChildFile ("vexoran-listing-", "");
    ASSERT_TRUE (root.getChildFile ("Sub").createDirectory());
    const auto path = root.getFullPathName().toStdString();
    // The names are appended to the root path as raw bytes, which lets the test create a name with
    // a malformed byte that a juce::String could not express.
    for (const auto* name : { "/Kick.preset", "/.hidden.preset", "/K\x80" "ck.preset", "/Sub/inner.preset" })
        std::ofstream (path + name) << "x";
    ASSERT_EQ (mkdir ((path + "/\xc0\xaf" "folder").c_str(), 0700), 0);
    ASSERT_EQ (symlink ((path + "/Sub").c_str(), (path + "/LinkToSub").c_str()), 0);

    // The hidden file is listed; the file with a malformed name and the file inside Sub are not.
    EXPECT_EQ (namesOf (listChildren (root, ChildKind::files)), juce::StringArray ({ ".hidden.preset", "Kick.preset" }));
    // The link to Sub counts as a folder, and the folder with an overlong-encoded name is left
    // out.
    EXPECT_EQ (namesOf (listChildren (root, ChildKind::folders)), juce::StringArray ({ "LinkToSub", "Sub" }));
    // A missing folder lists as empty instead of failing.
    EXPECT_TRUE (listChildren (root.getChildFile ("missing"), ChildKind::files).empty());

    // Deleting removes every name, leaves what a link points to, and never follows the link.
    const auto outside = juce::File (juce::String (Vexoran::Testing::temporaryHome())).getNonexistentChildFile ("vexoran-outside-", "");
    ASSERT_TRUE (outside.createDirectory() && outside.getChildFile ("keep.preset").replaceWithText ("keep"));
    // This link sits inside the tree but points outside it, so following it during deletion would
    // remove keep.preset.
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), (path + "/Sub/LinkOut").c_str()), 0);
    EXPECT_TRUE (deleteFolderTree (root));
    EXPECT_FALSE (root.exists());
    EXPECT_TRUE (outside.getChildFile ("keep.preset").existsAsFile());
    outside.deleteRecursively();
}
