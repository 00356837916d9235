#include "net/Network.h"
