#pragma once
// How long the attack of a note is in the bank every road and the peer play, read from the bank file itself: the
// volume envelope's attack of the zones that sound the key in the program's preset (the standard kit's for the drum
// channel), each zone's instrument value with its preset zone's added, the longest of them.

namespace peertest {

// Seconds; 0.001 (the shortest attack) where the bank names none for the key.
double bankAttackSeconds(bool drums, int program, int key);

}  // namespace peertest
