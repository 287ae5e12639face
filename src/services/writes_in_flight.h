// The file writes that have been accepted and not yet finished, so that the program's end can wait
// for them: closing the window must not cut a save short.
#pragma once

#include <memory>

namespace qarvo {

// Counts one write from its acceptance until the last copy of the ticket is gone.
using WriteTicket = std::shared_ptr<void>;
WriteTicket acceptWrite();

// Returns once no write is in flight.
void waitForWritesInFlight();

}  // namespace qarvo
