#include "relay/Relay.h"
