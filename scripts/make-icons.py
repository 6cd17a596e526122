#!/usr/bin/env python3
"""Draws the small GIF icons that stand for objects without a visible form
of their own on an edited page (pageview/icons/*.gif). Each is a framed
18 x 18 tile in its own colour with a short label; run it again after a
change and commit the pictures."""
import os
import sys

FONT = {  # 3 x 5 letters, rows top to bottom
    'A': ['010', '101', '111', '101', '101'], 'B': ['110', '101', '110', '101', '110'],
    'D': ['110', '101', '101', '101', '110'], 'F': ['111', '100', '110', '100', '100'],
    'G': ['011', '100', '101', '101', '011'], 'H': ['101', '101', '111', '101', '101'],
    'I': ['111', '010', '010', '010', '111'], 'L': ['100', '100', '100', '100', '111'],
    'M': ['101', '111', '111', '101', '101'], 'N': ['101', '111', '111', '111', '101'],
    'O': ['010', '101', '101', '101', '010'], 'P': ['110', '101', '110', '100', '100'],
    'S': ['011', '100', '010', '001', '110'], 'W': ['101', '101', '111', '111', '101'],
    'X': ['101', '101', '010', '101', '101'], 'Y': ['101', '101', '010', '010', '010'],
    '0': ['010', '101', '101', '101', '010'], '1': ['010', '110', '010', '010', '111'],
    '!': ['010', '010', '010', '000', '010'], '>': ['100', '110', '111', '110', '100'],
    '<': ['001', '011', '111', '011', '001'], '/': ['001', '001', '010', '100', '100'],
}

ICONS = [  # name, tile colour, label
    ('notepad', (255, 235, 120), 'N'), ('html', (255, 170, 80), '<>'), ('binary', (190, 190, 190), '01'),
    ('lancia', (120, 210, 120), '>'), ('ancora', (120, 170, 255), 'A'), ('imagelk', (255, 200, 220), 'IM'),
    ('fogliolk', (220, 200, 255), 'FL'), ('foglio', (230, 230, 255), 'F'), ('fond', (200, 240, 240), 'BG'),
    ('xcoord', (240, 240, 200), 'X'), ('ycoord', (240, 240, 200), 'Y'), ('par', (255, 220, 180), 'P'),
    ('dinlist', (200, 255, 200), 'DL'), ('dinhtml', (200, 255, 200), 'DH'), ('hidden', (210, 210, 210), 'HI'),
    ('iniziof', (255, 255, 255), 'FO'), ('ann', (255, 255, 160), '!'), ('nota', (180, 220, 255), 'M'),
    ('flashlo', (255, 120, 120), 'SW'),
]

SIZE = 18


def pixels(colour_index_label):
    label = colour_index_label
    img = [[2] * SIZE for _ in range(SIZE)]
    for i in range(SIZE):  # frame
        img[0][i] = img[SIZE - 1][i] = img[i][0] = img[i][SIZE - 1] = 0
    width = len(label) * 4 - 1
    x0 = (SIZE - width) // 2
    y0 = (SIZE - 5) // 2
    for n, ch in enumerate(label):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == '1':
                    img[y0 + row][x0 + n * 4 + col] = 0
    return [p for row in img for p in row]


def lzw(data, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, nbits = bytearray(), 0, 0
    width = min_size + 1

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    nxt = end + 1
    emit(clear)
    w = ()
    for k in data:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w])
        if nxt < 4096:
            table[wk] = nxt
            nxt += 1
            if nxt > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            nxt, width = end + 1, min_size + 1
        w = (k,)
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(colour, label):
    palette = [(0, 0, 0), (255, 255, 255), colour, (128, 128, 128)]
    head = b'GIF89a' + SIZE.to_bytes(2, 'little') * 2 + bytes([0x81, 0, 0])
    head += b''.join(bytes(c) for c in palette)
    image = b',' + bytes(4) + SIZE.to_bytes(2, 'little') * 2 + b'\x00'
    data = lzw(pixels(label), 2)
    blocks = b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return head + image + bytes([2]) + blocks + b'\x00;'


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'pageview', 'icons')
    os.makedirs(folder, exist_ok=True)
    for name, colour, label in ICONS:
        with open(os.path.join(folder, name + '.gif'), 'wb') as f:
            f.write(gif(colour, label))


main()
