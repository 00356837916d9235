#include "net/LanDiscovery.h"
