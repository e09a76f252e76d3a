/*
 * Passes the arguments to sound_relay_main and returns its exit code.
 */
#include "sound_relay/sound_relay.h"

int main(int argc, char** argv) { return kr::sound_relay_main(argc, argv); }
