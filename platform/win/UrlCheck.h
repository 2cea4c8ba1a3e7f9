#pragma once

#include <QString>

namespace tavrik::win {

// Requests the address (http or https, the system's proxy, redirects not followed) and answers
// true when the server's status is 200 or 401; false for any other status, a failed request,
// another scheme or no answer within `timeoutMs`. Waits in a local event loop, so it works on
// any thread.
bool IsUrlReachable(const QString& url, int timeoutMs = 15000);

} // namespace tavrik::win
