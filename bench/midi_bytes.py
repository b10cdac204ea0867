"""Bytes of standard MIDI files, shared by the scripts in the folders of bench/."""


def variable_length(value):
    """A number as a MIDI file writes delta times and lengths: seven bits a byte, the high bit set on all but the last."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)
