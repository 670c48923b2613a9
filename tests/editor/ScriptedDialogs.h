/*
 * Stands in for the editor's dialogs in tests: messages are only recorded, ok/cancel questions
 * wait in order with their answer callbacks until the test calls answer, and each file chooser
 * keeps only its latest callback for the test to call.
 */
#pragma once

#include "editor/Dialogs.h"

#include <vector>

namespace Vexoran::Testing
{
/** Records what would be shown and keeps the pending answers for the test to give. */
struct ScriptedDialogs : Editor::Dialogs
{
    struct Shown
    {
        Icon icon;
        juce::String title, text;
    };
    std::vector<Shown> messages;
    std::vector<std::pair<juce::String, std::function<void (bool)>>> questions;
    std::function<void (const juce::File&)> pendingImport, pendingExport;

    void showMessage (Icon icon, const juce::String& title, const juce::String& text) override { messages.push_back ({ icon, title, text }); }
    void askOkCancel (const juce::String&, const juce::String& text, std::function<void (bool)> answer) override
    {
        questions.emplace_back (text, std::move (answer));
    }
    void chooseImportSource (std::function<void (const juce::File&)> chosen) override { pendingImport = std::move (chosen); }
    void chooseExportTarget (std::function<void (const juce::File&)> chosen) override { pendingExport = std::move (chosen); }

    // Answers the oldest question, so at least one must be pending; it is moved out and erased
    // before its callback runs, so a callback that asks again only appends.
    void answer (bool ok)
    {
        auto question = std::move (questions.front());
        questions.erase (questions.begin());
        question.second (ok);
    }
};
} // namespace Vexoran::Testing
