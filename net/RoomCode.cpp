#include "net/RoomCode.h"
