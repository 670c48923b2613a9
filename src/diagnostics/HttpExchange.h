#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <string>

namespace Vexoran::Diagnostics
{
/** The request a background worker has in flight, which the message thread may cancel while
    the worker waits on the network. Once cancelled it stays cancelled: no later request of
    its owner connects. */
class CancellableConnection
{
public:
    /** Remembers the stream as in flight; false, and nothing remembered, once cancelled. */
    bool begin (juce::WebInputStream& stream);

    /** Forgets the stream before its owner destroys it. */
    void finish();

    /** Sets the cancelled flag and cancels the stream in flight, if any. Any thread. */
    void cancel();

    bool isCancelled() const;

private:
    mutable std::mutex lock;
    bool cancelled = false;
    juce::WebInputStream* inFlight = nullptr;
};

struct HttpRequest
{
    juce::URL url;               // with its POST data for a POST
    bool post = false;
    juce::String headers;        // lines joined with "\r\n"
    int connectionTimeoutMs = 10000;
    size_t bodyLimit = 65536;    // bytes; a longer answer is refused
};

struct HttpAnswer
{
    bool connected = false;      // an HTTP status arrived
    int status = 0;
    std::string body;            // empty when the answer was too long
    bool oversized = false;      // the server announced, or sent, more than the limit
};

/** Runs one HTTP exchange on the calling thread. Redirects are not followed (a link may not
    lead away from the configured server). The body is read in pieces of at most 8192 bytes and
    never beyond min(announced length, limit + 1) bytes, so a server that announces or streams a
    huge answer costs at most the limit. `shouldStop` is asked before connecting and between
    pieces. */
HttpAnswer runExchange (const HttpRequest& request, CancellableConnection& connection, const std::function<bool()>& shouldStop);
} // namespace Vexoran::Diagnostics
