#!/usr/bin/env python3
"""An LZW encoder of the variant the notebook settings use, written apart
from the decoder it checks: codes packed most significant bit first, clear
code 256, end code 257, first free code 258, 9 to 12 bits, the width growing
one code early (the decoder reads a wider code once its next free code
reaches 511, 1023, 2047), and a clear code when the table is full.

Writes NAME.bin (the plain bytes) and NAME.lzw (the code stream) for a few
inputs into the folder given, and a stamp file."""
import os
import random
import sys


def width_for(dec_next):
    """Code width the decoder reads with while its next free code is dec_next."""
    if dec_next < 511:
        return 9
    if dec_next < 1023:
        return 10
    if dec_next < 2047:
        return 11
    return 12


class BitWriter:
    def __init__(self):
        self.acc = 0
        self.nbits = 0
        self.out = bytearray()

    def put(self, code, width):
        self.acc = (self.acc << width) | code
        self.nbits += width
        while self.nbits >= 8:
            self.nbits -= 8
            self.out.append((self.acc >> self.nbits) & 0xFF)
        self.acc &= (1 << self.nbits) - 1

    def flush(self):
        if self.nbits:
            self.out.append((self.acc << (8 - self.nbits)) & 0xFF)
            self.acc = 0
            self.nbits = 0
        return bytes(self.out)


def encode(data, clear_every=None):
    w = BitWriter()
    table = {}
    enc_next = 258
    emitted = 0  # codes emitted since the last clear

    def reset():
        nonlocal table, enc_next, emitted
        table = {bytes([i]): i for i in range(256)}
        enc_next = 258
        emitted = 0

    def dec_next():
        # The decoder adds one entry for every code after the first since
        # the last clear, whether the encoder added one or not.
        return 258 + max(0, emitted - 1)

    def emit(code):
        nonlocal emitted
        w.put(code, width_for(dec_next()))
        emitted += 1

    reset()
    w.put(256, 9)
    omega = b""
    for k in data:
        wk = omega + bytes([k])
        if wk in table:
            omega = wk
            continue
        emit(table[omega])
        if enc_next <= 4093:
            table[wk] = enc_next
            enc_next += 1
        omega = bytes([k])
        if enc_next == 4094 or (clear_every and enc_next - 258 >= clear_every):
            # Table full (or a clear for the test): the clear goes out at
            # the current width and the decoder starts again at 9 bits.
            emit(table[omega])
            w.put(256, width_for(dec_next()))
            reset()
            omega = b""
    if omega:
        emit(table[omega])
    w.put(257, width_for(dec_next()))
    return w.flush()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rnd = random.Random(1995)
    cases = {
        "abab": b"ABAB",
        "repeat": b"A" * 3000,  # long chains: the KwKwK case again and again
        "text": (b"Die Einstellungen des Notizbuchs " * 60)[:4000],
        "random": bytes(rnd.randrange(256) for _ in range(4600)),  # widths 9 to 12
        "small_alphabet": bytes(rnd.choice(b"\x00\x01\x02\x10") for _ in range(4700)),
        "cleared": (b"0123456789" * 400)[:4000],
    }
    for name, data in cases.items():
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(data)
        with open(os.path.join(out, name + ".lzw"), "wb") as f:
            f.write(encode(data, clear_every=300 if name == "cleared" else None))
    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("\n".join(sorted(cases)) + "\n")


if __name__ == "__main__":
    main()
