#include "net/Message.h"
