/*
 * Runs one HTTP exchange on a juce::WebInputStream that another thread can cancel. runExchange
 * registers the stream with the CancellableConnection before connecting and unregisters it before
 * the stream is destroyed, so cancel() only ever reaches a live stream. The body is then read by
 * readBody in bounded pieces. All of CancellableConnection's state is read and written under its
 * one mutex.
 */
#include "diagnostics/HttpExchange.h"

#include <algorithm>

namespace Vexoran::Diagnostics
{
namespace
{
constexpr int readPiece = 8192;

/** Reads the body up to one byte past the limit, so that a body longer than the limit is seen
    as such without reading more of it. */
void readBody (juce::WebInputStream& stream, size_t limit, HttpAnswer& answer, const std::function<bool()>& shouldStop)
{
    // One byte past the limit marks "too long": with limit 65536 the ceiling is 65537, so an
    // announced length of 65537 or more is refused without reading anything.
    const auto ceiling = static_cast<juce::int64> (limit) + 1;
    const auto announced = stream.getTotalLength();
    if (announced >= ceiling)
    {
        answer.oversized = true;
        return;
    }

    // A negative total length means the length is unknown, and then the read goes on up to the
    // ceiling.
    const auto wanted = announced >= 0 ? announced : ceiling;
    answer.body.reserve (static_cast<size_t> (std::min<juce::int64> (wanted, readPiece)));
    char piece[readPiece];

    while ((juce::int64) answer.body.size() < wanted && ! shouldStop())
    {
        // With 20000 bytes wanted, the pieces are 8192, 8192 and 3616.
        const auto want = (int) std::min<juce::int64> (readPiece, wanted - (juce::int64) answer.body.size());
        const auto got = stream.read (piece, want);
        // End of stream or a failed read ends the loop, and the body read so far is kept.
        if (got <= 0)
            break;
        answer.body.append (piece, static_cast<size_t> (got));
    }

    // Only an unannounced length can get this far, because an announced one is already below the
    // ceiling; the memory is released along with the text.
    if ((juce::int64) answer.body.size() >= ceiling)
    {
        answer.oversized = true;
        answer.body.clear();
        answer.body.shrink_to_fit();
    }
}
} // namespace

bool CancellableConnection::begin (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (cancelled)
        return false;
    inFlight = &stream;
    return true;
}

void CancellableConnection::finish()
{
    const std::lock_guard<std::mutex> guard (lock);
    inFlight = nullptr;
}

void CancellableConnection::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    // The flag is set and the stream is read under the same lock as in begin(), so each stream is
    // either cancelled here or refused there.
    cancelled = true;
    if (inFlight != nullptr)
        inFlight->cancel();
}

bool CancellableConnection::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

HttpAnswer runExchange (const HttpRequest& request, CancellableConnection& connection, const std::function<bool()>& shouldStop)
{
    HttpAnswer answer;
    juce::WebInputStream stream (request.url, request.post);
    stream.withExtraHeaders (request.headers)
        .withConnectionTimeout (request.connectionTimeoutMs)
        .withNumRedirectsToFollow (0);

    if (! connection.begin (stream))
        return answer;

    // A cancel that arrives during connect() leaves the answer unconnected, even if the connection
    // succeeded.
    if (! shouldStop() && stream.connect (nullptr) && ! connection.isCancelled())
    {
        answer.status = stream.getStatusCode();
        answer.connected = answer.status > 0;
        if (answer.connected)
            readBody (stream, request.bodyLimit, answer, shouldStop);
    }

    // Unregisters before the stream goes out of scope, so a later cancel() cannot touch it.
    connection.finish();
    return answer;
}
} // namespace Vexoran::Diagnostics
