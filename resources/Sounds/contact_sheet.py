#!/usr/bin/env python3
"""Draws a contact sheet of sound clips for a person to look at: contact_sheet.py OUT.png CLIP.wav...

One row a clip: its name, length and peak level; its waveform (minimum and maximum of each column,
with the -1 dBFS line in red); its average spectrum (Hann-windowed 2048-point FFTs, 50 Hz to 20 kHz
on a log axis, 0 to -90 dB). Standard library only.
"""
import cmath
import math
import os
import struct
import sys
import wave
import zlib

ROW_H, LABEL_W, WAVE_W, SPEC_W, PAD = 120, 170, 560, 400, 10
WIDTH = LABEL_W + WAVE_W + SPEC_W + 4 * PAD
BG, PANEL, GRID, WAVE_C, SPEC_C, TEXT, RED = (
    (24, 20, 28), (8, 8, 12), (48, 48, 60), (90, 220, 255), (255, 200, 60), (235, 235, 235), (220, 60, 60))

# A 5 x 7 pixel font for the sheet's labels; each glyph is 7 rows of 5 bits.
FONT = {
    "A": "0E11111F111111", "B": "1E11111E11111E", "C": "0E11101010110E", "D": "1E11111111111E",
    "E": "1F10101E10101F", "F": "1F10101E101010", "G": "0E11101711110F", "H": "1111111F111111",
    "I": "0E04040404040E", "K": "11121418141211", "L": "1010101010101F", "M": "111B1515111111",
    "N": "11191513111111", "O": "0E11111111110E", "P": "1E11111E101010", "R": "1E11111E141211",
    "S": "0F10100E01011E", "T": "1F040404040404", "U": "1111111111110E", "W": "11111115151B11",
    "Z": "1F01020408101F", "0": "0E13151911110E", "1": "040C040404040E", "2": "0E11010204081F",
    "3": "1E01010E01011E", "4": "02060A121F0202", "5": "1F10101E01011E", "6": "0E10101E11110E",
    "7": "1F010204080808", "8": "0E11110E11110E", "9": "0E11110F01010E", "_": "0000000000001F",
    "V": "1111111111 0A04".replace(" ", ""), "Y": "11110A04040404",
    "-": "0000001F000000", ".": "00000000000C0C", " ": "00000000000000", ":": "000C0C000C0C00",
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(bytes(BG) * (w * h))

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = 3 * (y * self.w + x)
            self.px[i:i + 3] = bytes(c)

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def vline(self, x, y0, y1, c):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            self.set(x, y, c)

    def text(self, x, y, s, c, scale=2):
        for ch in s.upper():
            rows = FONT.get(ch, FONT[" "])
            for r in range(7):
                bits = int(rows[2 * r:2 * r + 2], 16)
                for b in range(5):
                    if bits & (1 << (4 - b)):
                        for dy in range(scale):
                            for dx in range(scale):
                                self.set(x + b * scale + dx, y + r * scale + dy, c)
            x += 6 * scale

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(self.px[3 * y * self.w:3 * (y + 1) * self.w]) for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def read_wav(path):
    with wave.open(path, "rb") as w:
        n, ch, rate = w.getnframes(), w.getnchannels(), w.getframerate()
        data = struct.unpack("<%dh" % (n * ch), w.readframes(n))
    return [v / 32768.0 for v in data[::ch]], rate


def fft(x):
    n = len(x)
    if n == 1:
        return list(x)
    even, odd = fft(x[0::2]), fft(x[1::2])
    out = [0j] * n
    for k in range(n // 2):
        t = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k], out[k + n // 2] = even[k] + t, even[k] - t
    return out


def spectrum(samples, size=2048):
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * i / size) for i in range(size)]
    padded = samples + [0.0] * max(0, size - len(samples))
    power = [0.0] * (size // 2)
    frames = 0
    for start in range(0, len(padded) - size + 1, size // 2):
        bins = fft([padded[start + i] * hann[i] for i in range(size)])
        for k in range(size // 2):
            power[k] += abs(bins[k]) ** 2
        frames += 1
    norm = (sum(hann) / 2) ** 2 * max(frames, 1)
    return [p / norm for p in power]


def draw_row(cv, top, name, samples, rate):
    peak = max(abs(v) for v in samples) or 1e-9
    cv.text(PAD, top + 14, name, TEXT)
    cv.text(PAD, top + 44, "%d MS" % round(1000 * len(samples) / rate), TEXT)
    cv.text(PAD, top + 70, "%.1f DB" % (20 * math.log10(peak)), TEXT)

    # Waveform.
    x0, h = LABEL_W + 2 * PAD, ROW_H - 2 * PAD
    cv.rect(x0, top + PAD, WAVE_W, h, PANEL)
    mid = top + PAD + h // 2
    for y in (mid, ):
        for x in range(x0, x0 + WAVE_W):
            cv.set(x, y, GRID)
    ceiling = 10 ** (-1 / 20)
    for x in range(x0, x0 + WAVE_W, 4):
        cv.set(x, mid - int(ceiling * h / 2), RED)
        cv.set(x, mid + int(ceiling * h / 2), RED)
    per = len(samples) / WAVE_W
    for c in range(WAVE_W):
        chunk = samples[int(c * per):max(int((c + 1) * per), int(c * per) + 1)]
        lo, hi = min(chunk), max(chunk)
        cv.vline(x0 + c, mid - int(hi * h / 2), mid - int(lo * h / 2), WAVE_C)

    # Spectrum.
    x0 = LABEL_W + WAVE_W + 3 * PAD
    cv.rect(x0, top + PAD, SPEC_W, h, PANEL)
    power = spectrum(samples)
    size = 2 * len(power)
    f_lo, f_hi, db_lo = 50.0, 20000.0, -90.0
    for f in (100, 1000, 10000):
        gx = x0 + int(SPEC_W * math.log(f / f_lo) / math.log(f_hi / f_lo))
        cv.vline(gx, top + PAD, top + PAD + h - 1, GRID)
    for db in (-30, -60):
        gy = top + PAD + int(h * db / db_lo)
        for x in range(x0, x0 + SPEC_W):
            cv.set(x, gy, GRID)
    prev = None
    for c in range(SPEC_W):
        fa = f_lo * (f_hi / f_lo) ** (c / SPEC_W)
        fb = f_lo * (f_hi / f_lo) ** ((c + 1) / SPEC_W)
        ka, kb = int(fa * size / rate), max(int(fb * size / rate), int(fa * size / rate) + 1)
        p = max(power[ka:kb] or [0.0])
        db = 10 * math.log10(p) if p > 0 else db_lo
        y = top + PAD + int(h * min(max(db, db_lo), 0.0) / db_lo)
        cv.vline(x0 + c, y, top + PAD + h - 1, (80, 60, 20))
        cv.vline(x0 + c, y, prev if prev is not None else y, SPEC_C)
        prev = y


def main():
    out, clips = sys.argv[1], sys.argv[2:]
    header = 40
    cv = Canvas(WIDTH, header + ROW_H * len(clips) + 30)
    cv.text(PAD, 12, "SOUND CLIPS: WAVEFORM  -1 DBFS LINE RED", TEXT)
    cv.text(LABEL_W + WAVE_W + 3 * PAD, 12, "SPECTRUM 50 HZ - 20 KHZ", TEXT)
    for i, path in enumerate(clips):
        samples, rate = read_wav(path)
        draw_row(cv, header + i * ROW_H, os.path.splitext(os.path.basename(path))[0], samples, rate)
    foot = header + ROW_H * len(clips) + 6
    x0 = LABEL_W + WAVE_W + 3 * PAD
    for f, label in ((100, "100"), (1000, "1K"), (10000, "10K")):
        gx = x0 + int(SPEC_W * math.log(f / 50.0) / math.log(400.0))
        cv.text(gx - 6, foot, label, TEXT, 1)
    cv.png(out)


if __name__ == "__main__":
    main()
