#pragma once
// What the bank every road and the peer play gives a note, read from the bank file itself over the zones that sound
// the key in the program's preset (the standard kit's for the drum channel), each zone's instrument value with its
// preset zone's added: how long its attack is and how much it sends to the chorus, the most of any such zone.

namespace peertest {

// Seconds; 0.001 (the shortest attack) where the bank names none for the key.
double bankAttackSeconds(bool drums, int program, int key);

// The chorus send the bank writes for the note, in thousandths of the voice (0 where it writes none).
double bankChorusSendThousandths(bool drums, int program, int key);

}  // namespace peertest
