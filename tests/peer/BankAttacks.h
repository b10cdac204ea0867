#pragma once
// What the bank every road and the peer play gives a note, read from the bank file itself over the zones that sound
// the key in the program's preset (the standard kit's for the drum channel), each zone's instrument value with its
// preset zone's added: how long its attack is and how much it sends to the effects, the most of any such zone.

namespace peertest {

// How long its attack is: the longest of the zones' volume envelope attacks, in seconds; 0.001 (the shortest
// attack) where the bank names none for the key.
double bankAttackSeconds(bool drums, int program, int key);

// The chorus send the bank writes for the note, in thousandths of the voice (0 where it writes none).
double bankChorusSendThousandths(bool drums, int program, int key);

// Its effect sends, in tenths of a percent of the voice's signal: the largest of the zones' chorus and reverb sends.
struct BankSends {
    double chorusPerMille = 0.0;
    double reverbPerMille = 0.0;
};
BankSends bankSends(bool drums, int program);

}  // namespace peertest
