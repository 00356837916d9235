#include "online/KSOnlinePage.h"
