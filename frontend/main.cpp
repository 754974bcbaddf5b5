// orvix: the Amstrad CPC 464/664/6128 emulator. It reads no arguments; the
// directory it starts in holds its configuration, "orvix.cfg".
#include <allegro.h>

#include "frontend/startup.h"

int main() { return run_orvix(); }
END_OF_MAIN()
