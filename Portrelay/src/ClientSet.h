#pragma once
// The connected clients in the order of acceptance, guarded by their own
// mutex (the only state the server's threads share).
#include <vector>

namespace clientset {

// Adds socket at the end unless MAX_CLIENTS are connected; false when full.
// Wakes the serving thread's wait.
bool Add(int socket);
void Remove(int socket);
// The sockets added since the last call, in the order of acceptance.
std::vector<int> TakeAdded();
int Count();
// Descriptor that becomes readable when a client was added; Drain clears it.
int WakeDescriptor();
void DrainWake();

}  // namespace clientset
