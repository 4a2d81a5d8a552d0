#!/usr/bin/env python3
"""Draws the gallery's pictures: the faces' images as 24-bit BMP files and the hover
cursor as a 32 x 32 CUR file. Run it in this folder; the results are committed."""
import math
import struct

SILVER = (192, 192, 192)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (128, 128, 128)
DARK = (64, 64, 64)


def bmp(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y counted from the top."""
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes(reversed(pixel(x, y))) for x in range(width))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(name, "wb") as out:
        out.write(struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(rows), 0, 0, 54))
        out.write(header + rows)


def check_box(checked):
    tick = {(3, 5), (3, 6), (3, 7), (4, 6), (4, 7), (4, 8), (5, 7), (5, 8), (5, 9), (6, 6), (6, 7),
            (6, 8), (7, 5), (7, 6), (7, 7), (8, 4), (8, 5), (8, 6), (9, 3), (9, 4), (9, 5)}

    def pixel(x, y):
        if x == 0 or y == 0:
            return GREY
        if x == 12 or y == 12:
            return WHITE
        if x == 1 or y == 1:
            return DARK
        if x == 11 or y == 11:
            return SILVER
        return BLACK if checked and (x, y) in tick else WHITE
    return pixel


def radio(checked):
    def pixel(x, y):
        distance = math.hypot(x - 5.5, y - 5.5)
        if distance > 6.0:
            return SILVER
        if distance > 5.0:
            return GREY if x + y < 11 else WHITE
        if distance > 4.2:
            return DARK if x + y < 11 else SILVER
        return BLACK if checked and distance < 2.0 else WHITE
    return pixel


def gem(light):
    def pixel(x, y):
        reach = abs(x - 7.5) + abs(y - 7.5)
        if reach > 7.5:
            return SILVER
        shade = int(255 * (1 - reach / 9)) if light else int(160 * (1 - reach / 9))
        return (shade // 4, shade // 2 + 60, 255 if light else 160)
    return pixel


def landscape(x, y):
    hill = 30 + 6 * math.sin(x / 9.0)
    if (x - 72) ** 2 + (y - 12) ** 2 < 49:
        return (255, 220, 40)
    if y > hill:
        return (40, 130 + int(y - hill) * 2, 50)
    return (90 + y * 2, 150 + y, 235)


def bricks(pressed):
    def pixel(x, y):
        offset = 0 if (y // 4) % 2 == 0 else 4
        if y % 4 == 3 or (x + offset) % 8 == 7:
            return (150, 150, 140) if not pressed else (110, 110, 100)
        return (170, 70, 40) if not pressed else (120, 45, 25)
    return pixel


def cursor(name):
    """A pointing hand drawn from rows: '#' black, '.' white, anything else transparent."""
    shape = [
        "    ##          ", "   #..#         ", "   #..#         ", "   #..#         ",
        "   #..###       ", "   #..#..###    ", "   #..#..#..##  ", "## #..#..#..#.# ",
        "#..#.........# ", "#...#.........#", " #............#", "  #...........#",
        "  #..........# ", "   #.........# ", "    #.......#  ", "    #########  ",
    ]
    size = 32
    xor = b""
    mask = b""
    for y in reversed(range(size)):
        bits = 0
        for x in range(size):
            row = shape[y] if y < len(shape) else ""
            ch = row[x] if x < len(row) else " "
            colour = {"#": (0, 0, 0, 255), ".": (255, 255, 255, 255)}.get(ch)
            xor += bytes(colour[2::-1] + colour[3:]) if colour else b"\0\0\0\0"
            bits = bits << 1 | (0 if colour else 1)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0,
                         0, 0)
    image = header + xor + mask
    with open(name, "wb") as out:
        out.write(struct.pack("<HHH", 0, 2, 1))
        out.write(struct.pack("<BBBBHHII", size, size, 0, 0, 5, 0, len(image), 22))
        out.write(image)


bmp("check_off.bmp", 13, 13, check_box(False))
bmp("check_on.bmp", 13, 13, check_box(True))
bmp("radio_off.bmp", 12, 12, radio(False))
bmp("radio_on.bmp", 12, 12, radio(True))
bmp("gem.bmp", 16, 16, gem(True))
bmp("gem_down.bmp", 16, 16, gem(False))
bmp("landscape.bmp", 96, 48, landscape)
bmp("bricks.bmp", 8, 8, bricks(False))
bmp("bricks_down.bmp", 8, 8, bricks(True))
cursor("hand.cur")
