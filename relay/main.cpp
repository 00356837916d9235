#include "relay/Relay.h"

int main() { return 0; }
