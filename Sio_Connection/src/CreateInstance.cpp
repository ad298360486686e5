// The plug-in's export: the viewer asks it for the connection object.
#include "SioConnection.h"

extern "C" __attribute__((visibility("default"))) CBaseOnlineConnection* _CreateInstance() {
    return new CSioConnection;
}
